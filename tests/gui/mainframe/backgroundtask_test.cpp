#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/translation.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/language.h"
#include "dialogs/backgroundtaskdlg.h"
#include "firmwareupdate/updatetaskproc.h"
#include "guiloop.h"
#include "util/platformpaths.h"

namespace {

using Clock = std::chrono::steady_clock;

// A progress value shows on the gauge within this time.
constexpr double kGaugeDeadlineMs = 250;
// What the probe's own 10 ms look and a busy main loop may add.
constexpr double kGaugeSlackMs = 100;

// A task that does what the test tells it, on the worker thread.
class ScriptedTask : public TaskFunction {
public:
    enum class End { Succeed, Fail, Throw };

    ScriptedTask(End end, bool withProgress, bool waitForRelease)
        : end_(end), wait_(waitForRelease) {
        showProgress = withProgress;
    }

    bool operator()() override {
        // Stamped before the store, so the latency measured is never too short.
        progressSet_ = Clock::now().time_since_epoch().count();
        progress = 50;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (wait_ && !released && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (end_ == End::Throw)
            throw std::runtime_error("abc");
        return end_ == End::Succeed;
    }

    std::atomic<bool> released{false};
    Clock::time_point ProgressSet() const { return Clock::time_point(Clock::duration(progressSet_.load())); }

private:
    End end_;
    bool wait_;
    std::atomic<Clock::rep> progressSet_{0};  // written by the worker, read by the probe
};

// Looks at the open "Please wait" dialog from the main thread while the
// task runs, then lets the task end.
class DialogProbe : public wxEvtHandler {
public:
    explicit DialogProbe(ScriptedTask& task) : task_(task), timer_(this) {
        Bind(wxEVT_TIMER, &DialogProbe::OnTimer, this);
        timer_.Start(10);
    }

    bool sawDialog = false;
    bool sawGauge = false;
    int gaugeValue = -1;
    int gaugeRange = -1;
    bool stayedOpenAfterClose = false;
    double gaugeLatencyMs = -1;

private:
    static BackgroundTaskDlg* OpenDialog() {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<BackgroundTaskDlg*>(window); dialog && dialog->IsModal())
                return dialog;
        return nullptr;
    }

    void OnTimer(wxTimerEvent&) {
        BackgroundTaskDlg* dialog = OpenDialog();
        if (!dialog || task_.released)
            return;
        sawDialog = true;
        wxGauge* gauge = nullptr;
        for (wxWindow* child : dialog->GetChildren())
            if (auto* g = dynamic_cast<wxGauge*>(child))
                gauge = g;
        sawGauge = gauge != nullptr;
        if (gauge && gauge->GetValue() != 50)
            return;  // the dialog has not read the progress yet
        if (gauge) {
            gaugeValue = gauge->GetValue();
            gaugeRange = gauge->GetRange();
            gaugeLatencyMs =
                std::chrono::duration<double, std::milli>(Clock::now() - task_.ProgressSet()).count();
        }
        // The user cannot end the dialog: a close request is refused.
        dialog->Close();
        stayedOpenAfterClose = dialog->IsModal();
        task_.released = true;
    }

    ScriptedTask& task_;
    wxTimer timer_;
};

class BackgroundTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent_ = new wxFrame(nullptr, wxID_ANY, "Parent Title");
        parent_->Show();
        catcher_ = std::make_unique<MessageBoxCatcher>();
    }
    void TearDown() override {
        catcher_.reset();
        parent_->Destroy();
        PumpUntil([&] { return !parent_; }, 5000);
    }

    wxWeakRef<wxFrame> parent_;
    std::unique_ptr<MessageBoxCatcher> catcher_;
};

TEST_F(BackgroundTaskTest, ResultsAndErrorBoxes) {
    struct Case {
        ScriptedTask::End end;
        bool result;
        const char* box;  // nullptr: no box
    };
    const Case cases[] = {
        {ScriptedTask::End::Succeed, true, nullptr},
        {ScriptedTask::End::Fail, false, nullptr},  // its caller explains the failure
        {ScriptedTask::End::Throw, false, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "end " << static_cast<int>(c.end));
        const std::size_t boxes = catcher_->Messages().size();
        ScriptedTask task(c.end, false, false);
        EXPECT_EQ(RunBackgroundTask(parent_, task, "Working..."), c.result);
        if (!c.box) {
            EXPECT_EQ(catcher_->Messages().size(), boxes);
            continue;
        }
        ASSERT_EQ(catcher_->Messages().size(), boxes + 1);
        EXPECT_EQ(catcher_->Messages().back(), c.box);
        EXPECT_EQ(catcher_->Captions().back(), "Parent Title");
    }
}

TEST_F(BackgroundTaskTest, GaugeOnlyWithProgressAndUserCannotClose) {
    for (bool withProgress : {true, false}) {
        SCOPED_TRACE(withProgress ? "with progress" : "without progress");
        ScriptedTask task(ScriptedTask::End::Succeed, withProgress, true);
        DialogProbe probe(task);
        EXPECT_TRUE(RunBackgroundTask(parent_, task, "Working..."));
        EXPECT_TRUE(probe.sawDialog);
        EXPECT_EQ(probe.sawGauge, withProgress);
        if (withProgress) {
            // Half of the gauge: 50 of a range of 100.
            EXPECT_EQ(probe.gaugeRange, 100);
            EXPECT_EQ(probe.gaugeValue, 50);
            // The dialog reads the progress every 250 ms; the probe looks every
            // 10 ms and the main loop may be a little late. A reading period of
            // 400 ms or more would not meet this bound.
            EXPECT_GE(probe.gaugeLatencyMs, 0.0);
            EXPECT_LE(probe.gaugeLatencyMs, kGaugeDeadlineMs + kGaugeSlackMs)
                << "the gauge showed the progress only after " << probe.gaugeLatencyMs << " ms";
            RecordProperty("gauge_latency_ms", std::to_string(probe.gaugeLatencyMs));
        }
        EXPECT_TRUE(probe.stayedOpenAfterClose);
    }
}

}  // namespace

namespace {

// A task that says what it does and waits for the user's Cancel.
class StoppableTask : public TaskFunction {
public:
    explicit StoppableTask(const wxString& text) : text_(text) {
        showProgress = true;
        canStop = true;
    }
    bool operator()() override {
        SetMessage(text_);
        progress = 40;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!StopRequested() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // stopping takes a moment
        throw std::runtime_error("stopped");
    }

private:
    wxString text_;
};

template <class T>
T* Child(wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren())
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    return nullptr;
}

BackgroundTaskDlg* OpenTaskDialog() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<BackgroundTaskDlg*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

// The status line's text, the Cancel button, and what a click on it does.
struct StopProbe {
    wxString status;
    bool sawButton = false;
    bool openAfterCancel = false;
    bool buttonDisabled = false;
};

void ProbeAndCancel(StopProbe& probe, const wxString& expected, const std::string& screenshot) {
    BackgroundTaskDlg* dialog = OpenTaskDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (wxWindow* child : dialog->GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == expected)
                    return true;
            return false;
        },
        2000));
    probe.status = expected;
    SaveScreenshot(dialog, screenshot);
    auto* button = Child<wxButton>(dialog);
    probe.sawButton = button != nullptr;
    if (!button)
        return;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    probe.openAfterCancel = dialog->IsModal();
    probe.buttonDisabled = !button->IsEnabled();
}

}  // namespace

TEST_F(BackgroundTaskTest, CancelAsksTheTaskToStopAndTheDialogWaitsForIt) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        const wxString status = wxString::Format(_("Programming record %d of %d"), 7424, 7424);
        StoppableTask task(status);
        StopProbe probe;
        parent_->CallAfter([&] { ProbeAndCancel(probe, status, std::string("updatetask-") + language); });
        const std::size_t boxes = catcher_->Messages().size();
        EXPECT_FALSE(RunBackgroundTask(parent_, task, _("Updating Firmware")));
        EXPECT_EQ(probe.status, status);
        EXPECT_TRUE(probe.sawButton);
        EXPECT_TRUE(probe.openAfterCancel);  // until the task has ended
        EXPECT_TRUE(probe.buttonDisabled);
        EXPECT_TRUE(task.StopRequested());
        ASSERT_EQ(catcher_->Messages().size(), boxes + 1);
        EXPECT_EQ(catcher_->Messages().back(), "stopped");
    }
}

TEST_F(BackgroundTaskTest, NoCancelForATaskThatCannotStop) {
    ScriptedTask task(ScriptedTask::End::Succeed, true, true);
    bool sawButton = true;
    parent_->CallAfter([&] {
        PumpUntil([] { return OpenTaskDialog() != nullptr; }, 2000);
        sawButton = OpenTaskDialog() && Child<wxButton>(OpenTaskDialog());
        task.released = true;
    });
    EXPECT_TRUE(RunBackgroundTask(parent_, task, "Working..."));
    EXPECT_FALSE(sawButton);
}

namespace {

// A task past the point of no return: it refuses a stop, and goes on to its
// end a while after it was asked.
class RefusingTask : public TaskFunction {
public:
    explicit RefusingTask(const wxString& text) : text_(text) {
        showProgress = true;
        canStop = true;
    }
    bool operator()() override {
        SetMessage(text_);
        progress = 40;
        RefuseStops(UpdateTaskProc::StopRefusalText());
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!released && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    }
    std::atomic<bool> released{false};

private:
    wxString text_;
};

struct RefusalProbe {
    wxString note;
    bool openAfterCancel = false;
    bool buttonDisabled = false;
    bool fits = false;  // the note and the button lie inside the dialog
};

void ProbeRefusal(RefusalProbe& probe, RefusingTask& task, const wxString& status, const std::string& screenshot) {
    BackgroundTaskDlg* dialog = OpenTaskDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (wxWindow* child : dialog->GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == status)
                    return true;
            return false;
        },
        2000));
    auto* button = Child<wxButton>(dialog);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    // The note wraps its text: its line breaks stand where blanks were.
    auto unwrapped = [](wxString text) {
        text.Replace("\n", " ");
        return text;
    };
    wxStaticText* note = nullptr;
    PumpUntil(
        [&] {
            for (wxWindow* child : dialog->GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(child);
                    text && text->IsShown() && unwrapped(text->GetLabel()) == UpdateTaskProc::StopRefusalText())
                    note = text;
            return note != nullptr;
        },
        2000);
    ASSERT_NE(note, nullptr) << "no note with the task's answer";
    probe.note = unwrapped(note->GetLabel());
    const wxRect client(dialog->GetClientSize());
    probe.fits = client.Contains(note->GetRect()) && client.Contains(button->GetRect()) &&
                 !note->GetRect().Intersects(button->GetRect());
    SaveScreenshot(dialog, screenshot);
    probe.openAfterCancel = dialog->IsModal();
    probe.buttonDisabled = !button->IsEnabled();
    task.released = true;
}

}  // namespace

// Once the update has erased the flash, Cancel is answered in the dialog:
// the update cannot be stopped now; it goes on and ends as it would have.
TEST_F(BackgroundTaskTest, ACancelTheTaskRefusesIsAnsweredAndTheTaskGoesOn) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        const wxString status = wxString::Format(_("Programming record %d of %d"), 12, 7424);
        RefusingTask task(status);
        RefusalProbe probe;
        parent_->CallAfter(
            [&] { ProbeRefusal(probe, task, status, std::string("updatetask-refused-") + language); });
        const std::size_t boxes = catcher_->Messages().size();
        EXPECT_TRUE(RunBackgroundTask(parent_, task, _("Updating Firmware")));
        EXPECT_EQ(catcher_->Messages().size(), boxes) << "no error: the task ended as it would have";
        wxString expected = UpdateTaskProc::StopRefusalText();
        EXPECT_EQ(probe.note, expected);
        if (std::string(language) == "de") {
            EXPECT_NE(probe.note.find("kann jetzt nicht abgebrochen werden"), wxString::npos) << probe.note;
        }
        EXPECT_TRUE(probe.fits) << "note or button cut off or overlapping";
        EXPECT_TRUE(probe.openAfterCancel);
        EXPECT_TRUE(probe.buttonDisabled);
    }
}
