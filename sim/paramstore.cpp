/*
 * Keeps three maps of parameter text by name: working values, values stored by SAVE, and initial
 * values made of factory defaults plus command-line values. The constructor fills the working map
 * from ParamTable, SetInitial overrides entries, and LoadState then freezes them as initial before
 * applying the state file. Revert rebuilds the working values from initial plus stored. Read and
 * Write apply the device's checks for the firmware version. Save copies groups into the stored map
 * and rewrites the file.
 */
#include "paramstore.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

// Accepts only a full base-10 integer. It refuses empty text, trailing characters, a value beyond
// long's range (ERANGE), and leading whitespace that strtol would skip. So " 5" fails while "-5"
// and "+5" pass.
bool ParseInt(const std::string& text, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && !std::isspace(static_cast<unsigned char>(text[0]));
}

bool IsIpv4(const std::string& text) {
    int parts[4];
    char tail;
    if (std::sscanf(text.c_str(), "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4)
        return false;
    for (int p : parts)
        if (p < 0 || p > 255)
            return false;
    return text.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

ParamStore::ParamStore(int version, std::string stateFile)
    : version_(version), stateFile_(std::move(stateFile)) {
    // Every table entry starts with a value, with integer defaults kept as decimal text.
    for (const auto& def : ParamTable())
        values_[def.name] = def.type == ParamType::Int ? std::to_string(def.defaultValue) : def.defaultText;
}

bool ParamStore::Valid(const ParamDef& def, const std::string& text, long* number) const {
    if (def.type == ParamType::Text) {
        // Read-only text needs to be non-empty and on one line. Writable text must be a dotted
        // IPv4 address. For integers only the form is checked here; Write checks the range.
        if (def.readOnly)
            return !text.empty() && text.find('\n') == std::string::npos;
        return IsIpv4(text);
    }
    long v = 0;
    if (!ParseInt(text, v))
        return false;
    if (number)
        *number = v;
    return true;
}

// Neither the range nor read-only status is checked. A value set here becomes part of initial_
// only when set before LoadState, which copies values_.
void ParamStore::SetInitial(const std::string& name, const std::string& value) {
    const ParamDef* def = FindParam(name);
    if (!def)
        throw std::runtime_error("unknown parameter " + name);
    if (!Valid(*def, value, nullptr))
        throw std::runtime_error("bad value for " + name + ": " + value);
    values_[name] = value;
}

// Stored names that are no longer in the table are skipped.
void ParamStore::Revert() {
    values_ = initial_;
    for (const auto& [name, value] : saved_)
        if (FindParam(name))
            values_[name] = value;
}

// A line without '=', or with an unknown or read-only name or an invalid value, is skipped and
// makes the result false. Every other line is still applied. A missing file counts as intact.
bool ParamStore::LoadState() {
    initial_ = values_;
    if (stateFile_.empty())
        return true;
    std::ifstream in(stateFile_);
    if (!in)
        return true;  // never saved: factory defaults
    bool intact = true;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        auto eq = line.find('=');
        const ParamDef* def = eq == std::string::npos ? nullptr : FindParam(line.substr(0, eq));
        std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (!def || def->readOnly || !Valid(*def, value, nullptr)) {
            intact = false;
            continue;
        }
        saved_[def->name] = value;
        values_[def->name] = value;
    }
    return intact;
}

// mask is tested bit by bit against each parameter's group. saved_ is updated even when the file
// write then fails, so Stored reports the new value in that case.
bool ParamStore::Save(int mask) {
    for (const auto& def : ParamTable())
        if (def.group & mask)
            saved_[def.name] = values_[def.name];
    if (stateFile_.empty())
        return true;
    try {
        WriteStateFile();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void ParamStore::WriteStateFile() const {
    // Written beside and renamed, so that a crash never leaves half a file.
    std::string tmp = stateFile_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << "# vemo-sim stored parameters\n";
        for (const auto& [name, value] : saved_)
            out << name << '=' << value << '\n';
        if (!out.flush())
            throw std::runtime_error("write failed");
    }
    // rename replaces the old file in one step, so a reader sees either the old content or the new
    // content.
    if (std::rename(tmp.c_str(), stateFile_.c_str()) != 0)
        throw std::runtime_error("rename failed");
}

ParamStore::Result ParamStore::Read(const std::string& name, std::string& value) const {
    const ParamDef* def = FindParam(name);
    if (!def || !ExistsInVersion(*def, version_))
        return Result::Unknown;
    value = values_.at(name);
    return Result::Ok;
}

// The checks run in a fixed order: unknown, read-only, malformed, out of range. An integer is
// stored re-formatted, so writing "007" makes it read back as "7".
ParamStore::Result ParamStore::Write(const std::string& name, const std::string& value) {
    const ParamDef* def = FindParam(name);
    if (!def || !ExistsInVersion(*def, version_))
        return Result::Unknown;
    if (def->readOnly)
        return Result::ReadOnly;
    long number = 0;
    if (!Valid(*def, value, &number))
        return Result::BadValue;
    if (def->type == ParamType::Int) {
        long min, max;
        RangeFor(*def, version_, min, max);
        if (number < min || number > max)
            return Result::OutOfRange;
        values_[name] = std::to_string(number);
    } else {
        values_[name] = value;
    }
    return Result::Ok;
}

// An unknown name gives 0, just as Text gives an empty string.
long ParamStore::Number(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? 0 : std::strtol(it->second.c_str(), nullptr, 10);
}

std::string ParamStore::Text(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
}

// Falls back from the saved value to the initial value, then to the working value.
std::string ParamStore::Stored(const std::string& name) const {
    if (auto it = saved_.find(name); it != saved_.end())
        return it->second;
    auto it = initial_.find(name);
    return it == initial_.end() ? Text(name) : it->second;
}
