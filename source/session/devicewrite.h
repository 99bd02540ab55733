#pragma once

#include <string>
#include <vector>
#include <wx/string.h>

#include "device/writeplan.h"
#include "util/wruntimeerror.h"

class TeskDevice;

// What became of each step of a change.
struct WriteReport {
    enum class Outcome {
        NotSent,    // not reached, or a save left out
        Kept,       // a setting the firmware lacks: taken by the program, nothing sent
        InForce,    // sent, and the device holds it now
        Refused,    // the device refused it and holds what it held before
        PutBack,    // sent, then put back: the device holds what it held before
        Uncertain,  // its answer was lost and it could not be put back: either value
    };

    WritePlan plan;                 // the change, step by step
    std::vector<Outcome> outcomes;  // one per step of the plan

    // The names of the value steps (not the saves) with this outcome, in plan order.
    std::vector<std::string> Names(Outcome outcome) const;
    // The steps [from, from + count) with their outcomes.
    WriteReport Part(size_t from, size_t count) const;
    // True when nothing was refused, put back or left uncertain.
    bool WentThrough() const;
};

// A change the device did not take as a whole. The text says why (the
// device's reason for a refusal) and what the device holds now: what was put
// back, what is in force, and what may be.
class WriteFailed : public wruntime_error {
public:
    WriteFailed(const wxString& message, WriteReport report) : wruntime_error(message), report_(std::move(report)) {}
    const WriteReport& Report() const { return report_; }

private:
    WriteReport report_;
};

// What the user is told of a change that failed: the cause (the device's
// refusal, or the failed exchange), then what the device holds now. Where
// only settings that do not stop a change were refused, that the others
// were written and saved.
wxString WriteFailureText(const wxString& cause, const WriteReport& report);
// The cause of a refused step: "The device refused PTTHRESH 20: value out of range."
wxString RefusalText(const WriteStep& step, const wxString& reason);

// Runs the plan on the device. When a value is refused or its exchange
// fails, what was sent is put back, last first, while the device still
// answers, and the saves that had gone out are sent once more, so that the
// device holds (working and saved) what it held before; then WriteFailed is
// thrown. A refused step marked keepGoing does not stop the others: the
// change goes on and WriteFailed names the refusal at the end. Returns the
// report of a change that went through whole.
WriteReport RunWrite(TeskDevice& device, const WritePlan& plan);
