/*
 * Gathers, for one command, the values each watched setting may hold afterwards, both working and
 * stored, starting from the single value it held before. A command's checks pin or widen these
 * sets from what the program reported, and FailedWrite turns a write report into such calls. Check
 * then compares the device afterwards against the sets, skipping settings given up as unknown.
 * before_ is a reference, so the DeviceState passed to the constructor must outlive the
 * Expectation.
 */
#include "expectation.h"

#include <rapidcheck.h>

namespace model {

Expectation::Expectation(const DeviceState& before) : before_(before) {
    for (const std::string& name : WatchedNames()) {
        working_[name] = {before.working.at(name)};
        saved_[name] = {before.saved.at(name)};
    }
}

// Replaces both sets, pinning the value; Working replaces only the working set, and Allow only
// adds.
void Expectation::Written(const std::string& name, const std::string& value) {
    working_[name] = {value};
    saved_[name] = {value};
}

void Expectation::Working(const std::string& name, const std::string& value) {
    working_[name] = {value};
}

void Expectation::Allow(const std::string& name, const std::string& value) {
    working_[name].insert(value);
    saved_[name].insert(value);
}

void Expectation::Unknown(const std::string& name) {
    unknown_.insert(name);
}

// A save may have copied any working value from before into the stored one.
void Expectation::MayHaveSaved() {
    for (const std::string& name : WatchedNames())
        saved_[name].insert(before_.working.at(name));
}

void Expectation::MayHaveRestarted() {
    for (const std::string& name : WatchedNames())
        working_[name].insert(before_.saved.at(name));
}

namespace {

// A refusal stopped the write when its step was not marked keepGoing.
bool RefusedPartWay(const WriteReport& report) {
    for (size_t i = 0; i < report.plan.size(); ++i)
        if (report.outcomes[i] == WriteReport::Outcome::Refused && !report.plan[i].keepGoing)
            return true;
    return false;
}

}  // namespace

void Expectation::FailedWrite(const WriteReport& report, const std::string& message, const Fault& fault) {
    MayHaveSaved();
    // The device still answers under a refusal, under a garbled answer, or with no fault armed.
    const bool answering = fault.kind == Fault::Kind::RefuseWrite || fault.kind == Fault::Kind::Garbage ||
                           !fault.Armed();
    // The whole change failed if a refusal stopped it, or any step ended uncertain or put back.
    const bool wholeChangeFailed = RefusedPartWay(report) || report.Names(WriteReport::Outcome::Uncertain).size() +
                                                                     report.Names(WriteReport::Outcome::PutBack).size() >
                                                                 0;
    for (size_t i = 0; i < report.plan.size(); ++i) {
        const WriteStep& step = report.plan[i];
        if (step.IsSave() || !working_.count(step.name))
            continue;
        const bool changes = step.ValueText() != before_.working.at(step.name);
        switch (report.outcomes[i]) {
        case WriteReport::Outcome::InForce:
            if (changes) {
                RC_ASSERT(message.find(step.name) != std::string::npos);
                // Left changed although the device answered: not put back.
                RC_ASSERT(!(answering && wholeChangeFailed));
            }
            // Written and saved only when the device answered and the change as a whole went
            // through. Otherwise the working value is pinned, and the stored value may be the new
            // one or the old.
            if (answering && !wholeChangeFailed)
                Written(step.name, step.ValueText());  // "written and saved"
            else {
                Working(step.name, step.ValueText());
                saved_[step.name].insert(step.ValueText());
            }
            break;
        case WriteReport::Outcome::Uncertain:
            RC_ASSERT(fault.kind != Fault::Kind::RefuseWrite);
            Allow(step.name, step.ValueText());
            if (changes)
                RC_ASSERT(message.find(step.name) != std::string::npos);
            break;
        default:
            break;  // as before
        }
    }
}

void Expectation::Check(const DeviceState& after, const std::string& command) const {
    for (const std::string& name : WatchedNames()) {
        if (unknown_.count(name))
            continue;
        const std::string& working = after.working.at(name);
        const std::string& saved = after.saved.at(name);
        // Both the working and the stored value must lie in their sets. The log names the command
        // and the value before.
        if (!working_.at(name).count(working)) {
            RC_LOG() << command << ": " << name << " is " << working << ", before " << before_.working.at(name)
                     << std::endl;
            RC_FAIL("a working value the program did not report");
        }
        if (!saved_.at(name).count(saved)) {
            RC_LOG() << command << ": " << name << " stored " << saved << ", before " << before_.saved.at(name)
                     << std::endl;
            RC_FAIL("a stored value the program did not report");
        }
    }
}

}  // namespace model
