/*
 * Holds the fixed table of device parameters and the lookups over it. The table sits in an
 * anonymous namespace and is reached only through ParamTable and FindParam. Its rows live for the
 * whole program, so the references and pointers these return never dangle. ExistsInVersion decides
 * whether a row applies to a firmware version. RangeFor starts from a row's static limits and lets
 * the row's optional adjuster replace them for that version.
 */
#include "paramtable.h"

namespace {

// Each limit has its own version threshold. Version 222 gives 1..10, version 223 gives 1..99, and
// version 224 and later give 0..99.
void SmoothingRange(int version, long& min, long& max) {
    min = version < 224 ? 1 : 0;
    max = version < 223 ? 10 : 99;
}

// The lower limit is left as the caller set it, so the table's 100 stays in force. Only the upper
// limit moves: 1000000 below version 225 and 10000000 from 225 on.
void AnalogRange(int version, long&, long& max) { max = version < 225 ? 1000000 : 10000000; }

// Short aliases for the type column keep each table row on one line.
constexpr ParamType I = ParamType::Int;
constexpr ParamType S = ParamType::Text;

// clang-format off
const std::vector<ParamDef> kTable = {
    // name           type min      max       default   text   minV maxV  ro    group     range
    {"NIC",           I, 0,       0xFFFFFF, 0x003039, "",    0,   0,    true,  kNoSave,  nullptr, "low 24 bits of the MAC (3E:91:5B:xx:xx:xx)"},
    {"IP",            S, 0,       0,        0, "192.168.1.20", 0, 0,    false, kSaveNet, nullptr, "IPv4 address (text)"},
    {"NETMASK",       S, 0,       0,        0, "255.255.255.0",0, 0,    false, kSaveNet, nullptr, "network mask (text)"},
    {"IPPORT",        I, 1,       65535,    4010,     "",    0,   0,    false, kSaveNet, nullptr, "TCP port"},
    {"DHCP",          I, 0,       1,        1,        "",    0,   0,    false, kSaveNet, nullptr, "DHCP on (1) or off (0)"},
    {"DETVOLT",       I, 0,       12000,    7000,     "",    0,   0,    false, kSaveSys, nullptr, "detector high voltage, 0.1 V"},
    {"DEADTIME",      I, 0,       100000,   500,      "",    0,   0,    false, kSaveSys, nullptr, "dead time, ns"},
    {"LLCHI",         I, 0,       3000,     5,        "",    0,   0,    false, kSaveSys, nullptr, "lower level of integral channel 1, keV"},
    {"LLCHI2",        I, 0,       3000,     5,        "",    187, 0,    false, kSaveSys, nullptr, "lower level of integral channel 2, keV"},
    {"DETGAIN",       I, 0,       4095,     100,      "",    188, 0,    false, kSaveSys, nullptr, "detector gain"},
    {"MGAIN",         I, 0,       4095,     512,      "",    189, 0,    false, kSaveSys, nullptr, "M gain"},
    {"GAIN",          I, 0,       4095,     512,      "",    189, 0,    false, kSaveSys, nullptr, "gain"},
    {"TRIGGER",       I, 0,       4095,     100,      "",    0,   0,    false, kSaveSys, nullptr, "pulse trigger (detector type 4)"},
    {"ESCALE",        I, 1,       10000000, 500000,   "",    242, 0,    false, kSaveSys, nullptr, "energy scale, millionths"},
    {"BASELINE",      I, 0,       4095,     200,      "",    198, 199,  false, kSaveSys, nullptr, "baseline"},
    {"ANOUTOFFSET1",  I, -10000,  10000,    0,        "",    228, 0,    false, kSaveSys, nullptr, "analog output 1 offset"},
    {"ANOUTOFFSET2",  I, -10000,  10000,    0,        "",    228, 0,    false, kSaveSys, nullptr, "analog output 2 offset"},
    {"PTTHRESH",      I, 0,       1000,     10,       "",    242, 0,    false, kSaveSys, nullptr, "pile-up threshold"},
    {"POLYCORR",      S, 0,       0,        0, "0.0,1.0,0.0,0.0", 230, 0, true, kNoSave, nullptr, "polynomial correction, four numbers"},
    {"DETTYPE",       I, 0,       255,      2,        "",    210, 0,    true,  kNoSave,  nullptr, "detector type"},
    {"DETID",         I, 0,       0x7FFFFFFF, 1001,   "",    211, 0,    true,  kNoSave,  nullptr, "detector ID"},
    {"DETTYPE2",      I, 0,       255,      129,      "",    211, 0,    true,  kNoSave,  nullptr, "PMT size code"},
    {"DETHWREV",      I, 0,       255,      3,        "",    211, 0,    true,  kNoSave,  nullptr, "head hardware revision"},
    {"DETSCINTI",     I, 0,       255,      2,        "",    0,   0,    true,  kNoSave,  nullptr, "scintillator code"},
    {"DETVER",        I, 0,       9999,     105,      "",    0,   0,    true,  kNoSave,  nullptr, "head version x 100"},
    {"DETSERNO",      I, 0,       0x7FFFFFFF, 4711,   "",    0,   0,    true,  kNoSave,  nullptr, "head serial number"},
    {"LLCHA",         I, 0,       3000,     620,      "",    0,   0,    false, kSaveOp,  nullptr, "channel A lower level, keV"},
    {"ULCHA",         I, 0,       3000,     710,      "",    0,   0,    false, kSaveOp,  nullptr, "channel A upper level, keV"},
    {"LLCHB",         I, 0,       3000,     50,       "",    0,   0,    false, kSaveOp,  nullptr, "channel B lower level, keV"},
    {"ULCHB",         I, 0,       3000,     2000,     "",    0,   0,    false, kSaveOp,  nullptr, "channel B upper level, keV"},
    {"BKGCHA",        I, 0,       10000,    0,        "",    0,   0,    false, kSaveOp,  nullptr, "channel A background, 0.01 cps"},
    {"BKGCHB",        I, 0,       10000,    0,        "",    0,   0,    false, kSaveOp,  nullptr, "channel B background, 0.01 cps"},
    {"SMOOTHCHA",     I, 1,       10,       1,        "",    0,   0,    false, kSaveOp,  SmoothingRange, "channel A smoothing"},
    {"SMOOTHCHB",     I, 1,       10,       1,        "",    0,   0,    false, kSaveOp,  SmoothingRange, "channel B smoothing"},
    {"RANGECHA",      I, 100,     1000000,  1000,     "",    0,   0,    false, kSaveOp,  AnalogRange, "channel A range, cps/V"},
    {"RANGECHB",      I, 100,     1000000,  10000,    "",    0,   0,    false, kSaveOp,  AnalogRange, "channel B range, cps/V"},
    {"ANOUTCHA",      I, 0,       2,        1,        "",    0,   0,    false, kSaveOp,  nullptr, "analog output of channel A"},
    {"ANOUTCHB",      I, 0,       2,        2,        "",    0,   0,    false, kSaveOp,  nullptr, "analog output of channel B"},
};
// clang-format on

}  // namespace

// Returns the table itself, in row order, for the lifetime of the program.
const std::vector<ParamDef>& ParamTable() { return kTable; }

// Linear scan with an exact, case-sensitive comparison, so "nic" finds nothing. The first matching
// row wins. An unknown name yields nullptr, which callers must check.
const ParamDef* FindParam(const std::string& name) {
    for (const auto& def : kTable)
        if (name == def.name)
            return &def;
    return nullptr;
}

// A minVersion of 0 admits every non-negative version, and a maxVersion of 0 removes the upper
// bound. For example, LLCHI2 (187, 0) is absent at version 186 and present from 187. BASELINE
// (198, 199) exists only at versions 198 and 199.
bool ExistsInVersion(const ParamDef& def, int version) {
    return version >= def.minVersion && (def.maxVersion == 0 || version <= def.maxVersion);
}

// Rows without an adjuster return their table limits unchanged; for Text rows both are 0.
// SMOOTHCHA at version 224 yields 0..99 rather than its table limits of 1..10.
void RangeFor(const ParamDef& def, int version, long& min, long& max) {
    min = def.min;
    max = def.max;
    if (def.adjustRange)
        def.adjustRange(version, min, max);
}
