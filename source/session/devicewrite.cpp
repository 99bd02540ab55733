#include "session/devicewrite.h"

#include <algorithm>
#include <exception>
#include <wx/translation.h>

#include "device/teskdevice.h"
#include "teskprotocol/teskprotocol.h"
#include "util/exceptiontext.h"
#include "util/log.h"

namespace {

using Outcome = WriteReport::Outcome;

#define WRITE_LOG VEMO_LOG("devicewrite", "RunWrite")

wxString Join(const std::vector<std::string>& names) {
    wxString text;
    for (const std::string& name : names)
        text << (text.empty() ? "" : ", ") << wxString::FromUTF8(name);
    return text;
}

wxString Paragraphs(const wxString& first, const wxString& second) {
    if (first.empty())
        return second;
    return second.empty() ? first : first + "\n\n" + second;
}


// A save is left out when every setting it would make permanent was refused.
bool AllRefused(const WritePlan& plan, const WriteReport& report, const WriteStep& save) {
    if (save.makesPermanent.empty())
        return false;
    for (size_t i = 0; i < plan.size(); ++i)
        if (!plan[i].IsSave() && report.outcomes[i] != Outcome::Refused &&
            std::find(save.makesPermanent.begin(), save.makesPermanent.end(), plan[i].name) !=
                save.makesPermanent.end())
            return false;
    return true;
}

// A step that sends what the device holds already changes nothing (the
// channel writes send every value): it needs no putting back, and the user
// hears only of real changes.
bool Changes(const WriteStep& step) {
    return step.kind == WriteStep::Kind::Text ? step.text != step.previousText : step.number != step.previousNumber;
}

std::vector<std::string> Changed(const WritePlan& plan, const WriteReport& report, Outcome outcome) {
    std::vector<std::string> names;
    for (size_t i = 0; i < plan.size(); ++i)
        if (!plan[i].IsSave() && Changes(plan[i]) && report.outcomes[i] == outcome)
            names.push_back(plan[i].name);
    return names;
}

// Only settings that do not stop a change were refused: the rest went through.
bool OnlyKeptGoing(const WriteReport& report) {
    for (size_t i = 0; i < report.plan.size(); ++i) {
        const Outcome outcome = report.outcomes[i];
        if (outcome == Outcome::PutBack || outcome == Outcome::Uncertain ||
            (outcome == Outcome::Refused && !report.plan[i].keepGoing))
            return false;
    }
    return true;
}

// What the device holds after a change that failed part way.
wxString OutcomeText(const WritePlan& plan, const WriteReport& report) {
    const std::vector<std::string> inForce = Changed(plan, report, Outcome::InForce);
    const std::vector<std::string> uncertain = Changed(plan, report, Outcome::Uncertain);
    const std::vector<std::string> putBack = Changed(plan, report, Outcome::PutBack);
    if (inForce.empty() && uncertain.empty())
        return putBack.empty() ? _("Nothing was changed on the device.")
                               : _("The settings sent before were put back: nothing was changed on the device.");
    wxString text;
    if (!inForce.empty())
        text = wxString::Format(_("Changed on the device and not put back: %s."), Join(inForce));
    if (!uncertain.empty())
        text = Paragraphs(text, wxString::Format(_("Perhaps changed on the device (its answer was lost): %s. Check "
                                                   "these settings once the device answers again."),
                                                 Join(uncertain)));
    if (!putBack.empty())
        text = Paragraphs(text, wxString::Format(_("Put back: %s."), Join(putBack)));
    return text;
}

class WriteRun {
public:
    WriteRun(TeskDevice& device, const WritePlan& plan) : device_(device), plan_(plan) {
        report_.plan = plan;
        report_.outcomes.assign(plan.size(), Outcome::NotSent);
    }

    WriteReport Run() {
        for (size_t i = 0; i < plan_.size(); ++i)
            Step(i);
        if (!refusals_.empty())
            Fail(refusals_);
        return report_;
    }

private:
    void Step(size_t i) {
        const WriteStep& step = plan_[i];
        if (!step.IsSave() && !step.send) {
            report_.outcomes[i] = Outcome::Kept;
            return;
        }
        if (step.IsSave() && AllRefused(plan_, report_, step))
            return;
        try {
            SendStep(device_, step);
            report_.outcomes[i] = Outcome::InForce;
        } catch (const DeviceRefusal& refusal) {
            report_.outcomes[i] = Outcome::Refused;
            WRITE_LOG("%s %s refused: %s", wxString::FromUTF8(step.name), wxString::FromUTF8(step.ValueText()),
                      refusal.Reason());
            if (step.keepGoing) {
                refusals_ = Paragraphs(refusals_, RefusalText(step, refusal.Reason()));
                return;
            }
            RollBack();
            Fail(Paragraphs(refusals_, RefusalText(step, refusal.Reason())));
        } catch (...) {
            // The device may have carried it out before its answer was lost.
            report_.outcomes[i] = Outcome::Uncertain;
            const wxString cause = CurrentExceptionText("%s");
            WRITE_LOG("%s %s failed: %s", wxString::FromUTF8(step.name), wxString::FromUTF8(step.ValueText()), cause);
            RollBack();
            Fail(Paragraphs(refusals_, cause));
        }
    }

    // Values last first, so that a head's order of its levels holds going
    // back too; then the saves again, so the saved values are the old ones.
    // Every step is tried, whatever became of the one before: a garbled
    // answer leaves the link working, and on a link that has gone each try
    // fails at once (or after its time-out while the link still hangs).
    void RollBack() {
        for (size_t i = plan_.size(); i-- > 0;) {
            if (plan_[i].IsSave() || !Sent(i))
                continue;
            if (!Changes(plan_[i]))
                report_.outcomes[i] = Outcome::PutBack;
            else
                Try(plan_[i].PutBack(), i, Outcome::PutBack);
        }
        for (size_t i = 0; i < plan_.size(); ++i)
            if (plan_[i].IsSave() && Sent(i))
                Try(plan_[i], i, report_.outcomes[i]);
    }

    bool Sent(size_t i) const {
        return report_.outcomes[i] == Outcome::InForce || report_.outcomes[i] == Outcome::Uncertain;
    }

    // A refusal leaves the outcome as it was (the device kept the value it
    // had); any other failure leaves it open whether the device took it.
    void Try(const WriteStep& step, size_t i, Outcome success) {
        try {
            SendStep(device_, step);
            report_.outcomes[i] = success;
        } catch (const DeviceRefusal&) {
            WRITE_LOG("Putting back %s refused", wxString::FromUTF8(step.name));
        } catch (...) {
            WRITE_LOG("Putting back %s failed: %s", wxString::FromUTF8(step.name), CurrentExceptionText("%s"));
            if (!step.IsSave())
                report_.outcomes[i] = Outcome::Uncertain;
        }
    }

    [[noreturn]] void Fail(const wxString& cause) { throw WriteFailed(WriteFailureText(cause, report_), report_); }

    TeskDevice& device_;
    const WritePlan& plan_;
    WriteReport report_;
    wxString refusals_;
};

}  // namespace

std::vector<std::string> WriteReport::Names(Outcome outcome) const {
    std::vector<std::string> names;
    for (size_t i = 0; i < plan.size() && i < outcomes.size(); ++i)
        if (!plan[i].IsSave() && outcomes[i] == outcome)
            names.push_back(plan[i].name);
    return names;
}

WriteReport WriteReport::Part(size_t from, size_t count) const {
    WriteReport part;
    const auto first = static_cast<std::ptrdiff_t>(from);
    const auto last = static_cast<std::ptrdiff_t>(from + count);
    part.plan.assign(plan.begin() + first, plan.begin() + last);
    part.outcomes.assign(outcomes.begin() + first, outcomes.begin() + last);
    return part;
}

bool WriteReport::WentThrough() const {
    for (const Outcome outcome : outcomes)
        if (outcome == Outcome::Refused || outcome == Outcome::PutBack || outcome == Outcome::Uncertain)
            return false;
    return true;
}

wxString RefusalText(const WriteStep& step, const wxString& reason) {
    const wxString command = wxString::FromUTF8(step.name + " " + step.ValueText());
    if (reason.empty())
        return wxString::Format(_("The device refused %s."), command);
    return wxString::Format(_("The device refused %s: %s."), command, reason);
}

wxString WriteFailureText(const wxString& cause, const WriteReport& report) {
    if (!OnlyKeptGoing(report))
        return Paragraphs(cause, OutcomeText(report.plan, report));
    const std::vector<std::string> written = Changed(report.plan, report, Outcome::InForce);
    return Paragraphs(cause, written.empty()
                                 ? _("Nothing else was changed on the device.")
                                 : wxString::Format(_("The other settings were written and saved: %s."), Join(written)));
}

WriteReport RunWrite(TeskDevice& device, const WritePlan& plan) {
    return WriteRun(device, plan).Run();
}
