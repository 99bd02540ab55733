/*
 * Builds single steps of a write plan and sends them. PutBack copies a step with its previous
 * values, so the same step can restore what the device held, and SendStep routes Text steps to the
 * string write and every other kind to the numeric write.
 */
#include "device/writeplan.h"

#include "device/teskdevice.h"

std::string WriteStep::ValueText() const {
    return kind == Kind::Text ? text : std::to_string(number);
}

WriteStep WriteStep::PutBack() const {
    WriteStep back = *this;
    back.number = previousNumber;
    back.text = previousText;
    return back;
}

WriteStep NumberStep(const std::string& name, int32_t value, int32_t previous) {
    WriteStep step;
    step.name = name;
    step.number = value;
    step.previousNumber = previous;
    return step;
}

// A save goes out through the numeric write as "SAVE" with this number, for example 1 for the
// network settings.
WriteStep SaveStep(int32_t what, std::vector<std::string> makesPermanent) {
    WriteStep step;
    step.kind = WriteStep::Kind::Save;
    step.name = "SAVE";
    step.number = what;
    step.makesPermanent = std::move(makesPermanent);
    return step;
}

void SendStep(TeskDevice& device, const WriteStep& step) {
    if (step.kind == WriteStep::Kind::Text)
        device.SetStringParameter(step.name, step.text);
    else
        device.SetParameter(step.name, step.number);
}
