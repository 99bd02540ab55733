#pragma once

#include <map>
#include <string>

#include "paramtable.h"

// The values of the device's parameters: the working values the host reads
// and writes, and the stored values that SAVE puts into the state file. A
// restarted simulator starts from the stored values; working values that were
// never saved are lost, as on the device. Not thread-safe: the owner locks.
class ParamStore {
public:
    enum class Result { Ok, Unknown, ReadOnly, OutOfRange, BadValue };

    ParamStore(int version, std::string stateFile);

    // Start values from the command line; read-only names allowed. Throws
    // std::runtime_error for an unknown name or a malformed value.
    void SetInitial(const std::string& name, const std::string& value);
    // Reads the state file; false when it exists but is damaged (the good
    // lines are used anyway).
    bool LoadState();
    // Power-on: the working values become the stored ones again.
    void Revert();
    // Stores the working values of the groups in mask and writes the state
    // file; false when the file cannot be written.
    bool Save(int mask);

    // Host access with the device's checks: names the firmware version lacks
    // are unknown, read-only names refuse writes, values are range-checked.
    Result Read(const std::string& name, std::string& value) const;
    Result Write(const std::string& name, const std::string& value);

    long Number(const std::string& name) const;
    // The stored value: the one a restart brings back.
    std::string Stored(const std::string& name) const;
    std::string Text(const std::string& name) const;
    int Version() const { return version_; }

private:
    bool Valid(const ParamDef& def, const std::string& text, long* number) const;
    void WriteStateFile() const;

    int version_;
    std::string stateFile_;
    std::map<std::string, std::string> values_;  // as the device reports them
    std::map<std::string, std::string> saved_;   // content of the state file
    std::map<std::string, std::string> initial_; // factory values and options
};
