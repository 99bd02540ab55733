#pragma once

// What the device may hold after one command, setting by setting, as the
// properties of the model-based test allow it: the values before, and the
// ones the program reported as (perhaps) in force.

#include <map>
#include <set>
#include <string>

#include "modelharness.h"
#include "session/devicewrite.h"

namespace model {

class Expectation {
public:
    explicit Expectation(const DeviceState& before);

    // The setting holds exactly this value now, working and stored.
    void Written(const std::string& name, const std::string& value);
    // The setting holds exactly this working value; its stored one is one of before.
    void Working(const std::string& name, const std::string& value);
    // Any of these values more, working and stored.
    void Allow(const std::string& name, const std::string& value);
    // Any value at all: the program said it could not tell.
    void Unknown(const std::string& name);
    // A save may have stored working values that were not stored before.
    void MayHaveSaved();
    // A restart: the working values are the stored ones.
    void MayHaveRestarted();

    // What a failed change reports: in force, perhaps in force, or as before.
    // The message must name every setting it leaves changed or uncertain.
    // While the device answers (it refused a value, or garbled one answer),
    // a failed change leaves nothing changed, but where a refused setting
    // did not stop it (PTTHRESH, ESCALE): the others are then written and
    // saved.
    void FailedWrite(const WriteReport& report, const std::string& message, const Fault& fault);

    void Check(const DeviceState& after, const std::string& command) const;

private:
    const DeviceState& before_;
    std::map<std::string, std::set<std::string>> working_;
    std::map<std::string, std::set<std::string>> saved_;
    std::set<std::string> unknown_;
};

}  // namespace model
