#pragma once

#include <string>
#include <vector>

// The device's parameter names, as the firmware knows them. One row per name:
// its type, the permitted range of the device value (already scaled: tenths
// of a volt, nanoseconds, hundredths of a cps, millionths), the default, the
// firmware versions that have it, whether the host may write it and which
// SAVE group keeps it.
enum class ParamType { Int, Text };

enum SaveGroup { kNoSave = 0, kSaveNet = 1, kSaveSys = 2, kSaveOp = 4 };

struct ParamDef {
    const char* name;
    ParamType type;
    long min;
    long max;
    long defaultValue;
    const char* defaultText;
    int minVersion;   // 0: every version
    int maxVersion;   // 0: no upper limit
    bool readOnly;
    int group;
    // Version-dependent ranges (smoothing, analog range); may be null.
    void (*adjustRange)(int version, long& min, long& max);
    const char* meaning;
};

const std::vector<ParamDef>& ParamTable();
const ParamDef* FindParam(const std::string& name);
bool ExistsInVersion(const ParamDef& def, int version);
void RangeFor(const ParamDef& def, int version, long& min, long& max);
