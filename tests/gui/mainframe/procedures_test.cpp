// The measurement procedures in the main window against the simulated
// device: the progress dialogs while they run and complete, what OK writes,
// and screenshots of both dialogs in English and German.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "app/language.h"
#include "device/fieldlimit.h"
#include "dialogdriver.h"
#include "firmwareupdate/firmwareimage.h"
#include "firmwareupdate/updatetaskproc.h"
#include "session/devicewrite.h"
#include "lab/qchistory.h"
#include "messageboxshooter.h"
#include "dialogs/bkgmeasprogressdlg.h"
#include "dialogs/ecalprogressdlg.h"
#include "dialogs/energycaldlg.h"
#include "dialogs/scanplotpanel.h"
#include "mainframetest.h"
#include "procedures/energycalibration.h"
#include "util/platformpaths.h"

namespace {

// Source removed, a background strong enough on wide windows to end the
// measurement within seconds; no dead time, so the counted rates are true.
const std::vector<std::string> kBackgroundSim = {
    "--seed", "99", "--source", "none", "--bkg-rate", "2500", "--param", "LLCHA=0", "--param", "ULCHA=3000",
    "--param", "LLCHB=300", "--param", "ULCHB=3000", "--param", "DEADTIME=0", "--param", "BKGCHA=0",
    "--param", "BKGCHB=0"};

// The Cs137 source calibrated at 103 V, the device at 100 V: a scan of 90 V
// to 120 V, short enough for a window test; simulated time a little faster
// than the window's tick can still take one record per tick.
const std::vector<std::string> kCalibrationSim = {"--seed", "5", "--speed", "1.5", "--hv-cal", "103",
                                                  "--param", "DETVOLT=1000"};

class ProceduresTest : public MainFrameTest {
protected:
    // The lab's QC history as the window wrote it, oldest first.
    std::vector<Lab::QcEntry> History() {
        std::vector<Lab::QcEntry> entries =
            Lab::QcHistory(wxString::FromUTF8(tmp_ / "root/QC/history.jsonl")).ReadNewestFirst();
        return std::vector<Lab::QcEntry>(entries.rbegin(), entries.rend());
    }
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame_->ProcessWindowEvent(event);
    }
    long Param(const char* name) {
        const std::string answer = sim_->Control(std::string("param ") + name);
        return std::stol(answer.substr(3));
    }
    bool OkShown(wxDialog& dialog) { return dialog.FindWindow(wxID_OK)->IsShown(); }
    // A background measurement from the menu, run to its end; then `answer`
    // ends the dialog. The result the dialog showed.
    BackgroundResult MeasureBackground(int timeoutMs, const std::function<void(BkgMeasProgressDlg&)>& answer) {
        BackgroundResult shown;
        DialogDriver<BkgMeasProgressDlg> driver([&](BkgMeasProgressDlg& dialog) {
            ASSERT_TRUE(PumpUntil([&] { return OkShown(dialog); }, timeoutMs)) << "measurement did not complete";
            shown = dialog.Result();
            answer(dialog);
        });
        Command(MainFrameGUI::ID_BACKGROUND_MEASUREMENT);
        EXPECT_TRUE(driver.Ran());
        return shown;
    }
};

// The device takes backgrounds up to 100 cps only, and a window test cannot
// wait the 100 s such a rate needs for 10000 counts (the simulator-speed
// tests of the core and of vemoctl store one): here the rate is far above,
// so OK must refuse it with a message and write nothing.
TEST_F(ProceduresTest, BackgroundMeasurementEndsPastTenThousandCountsAndOkHandsOnTheResult) {
    StartSim(kBackgroundSim);
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    BackgroundResult shown;
    std::vector<int> gauge;
    DialogDriver<BkgMeasProgressDlg> driver([&](BkgMeasProgressDlg& dialog) {
        wxGauge* bar = Find<wxGauge>(&dialog, "gauge");
        ASSERT_TRUE(PumpUntil(
            [&] {
                gauge.push_back(bar->GetValue());
                return OkShown(dialog);
            },
            20000))
            << "measurement did not complete";
        shown = dialog.Result();
        EXPECT_EQ(Find<wxStaticText>(&dialog, "progressStatus")->GetLabel(), "Complete.");
        EXPECT_EQ(Find<wxStaticText>(&dialog, "bkgRateA")->GetLabel(), wxString::Format("%1.2lf cps", shown.rate[0]));
        EXPECT_EQ(Find<wxStaticText>(&dialog, "bkgUncertaintyA")->GetLabel(), wxString::FromUTF8("\u00B11%"));
        EXPECT_EQ(bar->GetValue(), 100);
        PressOk(dialog);
    });
    Command(MainFrameGUI::ID_BACKGROUND_MEASUREMENT);
    ASSERT_TRUE(driver.Ran());
    ASSERT_EQ(catcher_->Messages().size(), 2u);
    EXPECT_EQ(catcher_->Messages()[0].rfind("Please remove any radiation sources", 0), 0u);
    EXPECT_NE(catcher_->Messages()[1].find("above the largest background"), std::string::npos)
        << catcher_->Messages()[1];
    EXPECT_GT(shown.counts[0], 10000u);
    EXPECT_LT(shown.counts[0], 10000u + 3000u) << "ended in the second that passed 10000";
    const double sigma = std::sqrt(static_cast<double>(shown.counts[0])) / shown.seconds;
    EXPECT_NEAR(shown.rate[0], TrueRate(0), 3 * sigma);
    EXPECT_EQ(Param("BKGCHA"), 0);
    EXPECT_EQ(Param("BKGCHB"), 0);
    // Completed, accepted, refused: in the history as not accepted, with the reason.
    const std::vector<Lab::QcEntry> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].kind, Lab::QcEntry::Kind::Background);
    EXPECT_FALSE(history[0].accepted);
    EXPECT_EQ(history[0].reason, catcher_->Messages()[1]);
    EXPECT_DOUBLE_EQ(history[0].background.aCps, shown.rate[0]);
}

TEST_F(ProceduresTest, ADeclinedBackgroundIsInTheHistoryAndNothingIsWritten) {
    StartSim(kBackgroundSim);
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    const BackgroundResult shown =
        MeasureBackground(20000, [](BkgMeasProgressDlg& dialog) { PressButton(dialog, wxID_CANCEL); });
    ASSERT_FALSE(HasFailure()) << "the measurement did not run to its end";
    EXPECT_EQ(catcher_->Messages().size(), 1u) << "only the question before the measurement";
    EXPECT_EQ(Param("BKGCHA"), 0);
    const std::vector<Lab::QcEntry> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_FALSE(history[0].accepted);
    EXPECT_EQ(history[0].reason, "");
    EXPECT_DOUBLE_EQ(history[0].background.bCps, shown.rate[1]);
}

// A background the device takes, stored through OK: the rates in the device,
// working and stored, on the window's panel and in the QC history. The device
// takes at most 100 cps, so channel A needs about 100 s for its 10000 counts;
// the simulator runs as fast as the window's tick can still take every record.
TEST_F(ProceduresTest, ABackgroundTheDeviceTakesIsStoredThroughOk) {
    // Levels the program itself would write: storing sends every channel value.
    StartSim({"--seed", "99", "--speed", "1.5", "--source", "none", "--bkg-rate", "95", "--param", "LLCHA=0",
              "--param", "ULCHA=2000", "--param", "LLCHB=300", "--param", "ULCHB=2000", "--param", "DEADTIME=0",
              "--param", "BKGCHA=0", "--param", "BKGCHB=0"});
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    const BackgroundResult shown = MeasureBackground(150000, [](BkgMeasProgressDlg& dialog) { PressOk(dialog); });
    ASSERT_FALSE(HasFailure()) << "the measurement did not run to its end";
    EXPECT_EQ(catcher_->Messages().size(), 1u)
        << "only the question before the measurement: " << testing::PrintToString(catcher_->Messages());
    ASSERT_LT(shown.rate[0], 100.0);
    const long a = std::lround(std::floor(shown.rate[0] * 100 + 0.5));
    const long b = std::lround(std::floor(shown.rate[1] * 100 + 0.5));
    EXPECT_GT(a, 0);
    EXPECT_EQ(Param("BKGCHA"), a);
    EXPECT_EQ(Param("BKGCHB"), b);
    EXPECT_EQ(sim_->Control("saved BKGCHA"), "OK " + std::to_string(a));
    EXPECT_EQ(sim_->Control("saved BKGCHB"), "OK " + std::to_string(b));
    EXPECT_EQ(Find<wxTextCtrl>(frame_, "bkgA")->GetValue(), wxString::Format("%1.2lf", a / 100.0))
        << "the panel shows what is stored";
    const std::vector<Lab::QcEntry> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(history[0].accepted);
    EXPECT_EQ(history[0].reason, "");
    EXPECT_DOUBLE_EQ(history[0].background.aCps, shown.rate[0]);
}

// OK after the device has gone: nothing can be stored, and the user hears
// so; the completed measurement is in the history, not accepted, with why.
TEST_F(ProceduresTest, OkAfterTheDeviceHasGoneIsToldAndRecorded) {
    StartSim(kBackgroundSim);
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    const BackgroundResult shown = MeasureBackground(20000, [&](BkgMeasProgressDlg& dialog) {
        sim_->Kill();
        ASSERT_TRUE(WaitDisconnected(15000));
        PressOk(dialog);
    });
    ASSERT_FALSE(HasFailure()) << "the measurement did not run to its end";
    const std::string gone = "The device is no longer connected: the background was not stored.";
    ASSERT_FALSE(catcher_->Messages().empty());
    EXPECT_EQ(catcher_->Messages().back(), gone);
    const std::vector<Lab::QcEntry> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_FALSE(history[0].accepted);
    EXPECT_EQ(history[0].reason, gone);
    EXPECT_DOUBLE_EQ(history[0].background.aCps, shown.rate[0]);
}

// Runs an action on the next dialog of type D a while after it opened, from
// the dialog's own modal loop (as a click comes), and notes when. The
// procedure ends its dialog from the live tick; a test that pumped events
// itself at that moment would hold the dialog's loop.
template <class D>
class WhenOpen : public wxModalDialogHook {
public:
    WhenOpen(int afterMs, std::function<void(D&)> action) : afterMs_(afterMs), action_(std::move(action)) {
        Register();
    }
    ~WhenOpen() override { Unregister(); }
    std::chrono::steady_clock::time_point ranAt;
    bool Ran() const { return ranAt != std::chrono::steady_clock::time_point(); }

protected:
    int Enter(wxDialog* dialog) override {
        D* ours = dynamic_cast<D*>(dialog);
        if (!ours)
            return wxID_NONE;
        timer_.Bind(wxEVT_TIMER, [this, ours](wxTimerEvent&) {
            ranAt = std::chrono::steady_clock::now();
            action_(*ours);
        });
        timer_.StartOnce(afterMs_);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    int afterMs_;
    std::function<void(D&)> action_;
    wxTimer timer_;
};

long MillisecondsSince(std::chrono::steady_clock::time_point then) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - then).count());
}

TEST_F(ProceduresTest, BackgroundAbortEndsAtTheNextRecordWithoutWriting) {
    StartSim(kBackgroundSim);
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    WhenOpen<BkgMeasProgressDlg> abort(1500, [](BkgMeasProgressDlg& dialog) { PressButton(dialog, wxID_CANCEL); });
    Command(MainFrameGUI::ID_BACKGROUND_MEASUREMENT);
    ASSERT_TRUE(abort.Ran());
    EXPECT_LT(MillisecondsSince(abort.ranAt), 1000) << "ends at the next record";
    EXPECT_EQ(Param("BKGCHA"), 0);
    EXPECT_EQ(Param("BKGCHB"), 0);
}

TEST_F(ProceduresTest, CalibrationFindsThePeakDrawsTheScanAndOkAppliesTheOptimum) {
    StartSim(kCalibrationSim);
    // One second per step keeps the window's scan short.
    const std::string store = tmp_ / "home/.config/Vemo Control.conf";
    WriteFileText(store, "[LastUsed/EnergyCalibration]\nEnergy=511\nCountTime=1\n");
    wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, store));
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    DialogDriver<EnergyCalDlg> isotope([&](EnergyCalDlg& dialog) {
        EXPECT_EQ(Find<wxTextCtrl>(&dialog, "energy")->GetValue(), "511");
        wxChoice* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(EnergyCalDlgGUI::ID_ISOTOPE));
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->GetSelection(), 1) << "F18";
        choice->SetSelection(0);
        wxCommandEvent event(wxEVT_CHOICE, EnergyCalDlgGUI::ID_ISOTOPE);
        event.SetInt(0);
        event.SetEventObject(choice);
        choice->GetEventHandler()->ProcessEvent(event);
        PressOk(dialog);
    });
    CalibrationResult result;
    size_t plotted = 0;
    DialogDriver<ECalProgressDlg> progress([&](ECalProgressDlg& dialog) {
        EXPECT_EQ(Param("LLCHA"), 632);
        EXPECT_EQ(Param("ULCHA"), 692);
        ASSERT_TRUE(PumpUntil([&] { return OkShown(dialog); }, 60000)) << "scan did not complete";
        result = dialog.Result();
        plotted = Find<ScanPlotPanel>(&dialog, "scanPlot")->Data().points.size();
        EXPECT_EQ(Param("DETVOLT"), 1000) << "restored before the user decides";
        PressOk(dialog);
    });
    Command(MainFrameGUI::ID_ENERGY_CALIBRATION);
    ASSERT_TRUE(progress.Ran());
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("/LastUsed/EnergyCalibration/Energy", 0), 662);
    EXPECT_NEAR(result.optimum, 103.0, 3.0);
    EXPECT_EQ(result.points.size(), 16u) << "90 V to 120 V";
    EXPECT_EQ(plotted, 16u);
    EXPECT_EQ(Param("LLCHA"), 620);
    EXPECT_EQ(Param("ULCHA"), 710);
    EXPECT_EQ(Param("DETVOLT"), std::lround(result.optimum * 10));
    const std::vector<Lab::QcEntry> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].kind, Lab::QcEntry::Kind::Calibration);
    EXPECT_TRUE(history[0].accepted);
    EXPECT_DOUBLE_EQ(history[0].calibration.optimumV, result.optimum);
    EXPECT_EQ(history[0].calibration.scan.size(), 16u);
}

// The device refuses a voltage step (every DETVOLT from the dialog's opening
// on): the scan ends, the window goes back, and the box says what was
// restored and what was not; the device stays connected.
TEST_F(ProceduresTest, ARefusedStepIsToldWithWhatWasRestored) {
    StartSim(kCalibrationSim);
    const std::string store = tmp_ / "home/.config/Vemo Control.conf";
    WriteFileText(store, "[LastUsed/EnergyCalibration]\nCountTime=1\n");
    wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, store));
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    DialogDriver<EnergyCalDlg> isotope([&](EnergyCalDlg& dialog) { PressOk(dialog); });
    WhenOpen<ECalProgressDlg> refusing(100, [&](ECalProgressDlg&) {
        ASSERT_EQ(sim_->Control("err-param DETVOLT on").rfind("OK", 0), 0u);
    });
    // The question before the scan is answered OK by the catcher; the box
    // after it shows as the user sees it.
    std::unique_ptr<MessageBoxShooter> boxes;
    WhenOpen<ECalProgressDlg> showBoxes(50, [&](ECalProgressDlg&) {
        catcher_.reset();
        boxes = std::make_unique<MessageBoxShooter>("window-calibration-refused-step-en");
    });
    Command(MainFrameGUI::ID_ENERGY_CALIBRATION);
    ASSERT_TRUE(refusing.Ran());
    ASSERT_TRUE(boxes);
    ASSERT_EQ(boxes->Messages().size(), 1u);
    EXPECT_EQ(boxes->Messages().back(),
              "The device refused a step of the energy calibration; the calibration has ended.\n\nError with "
              "command 'DETVOLT 920'\n\nThe energy window from before the calibration was restored, but the "
              "detector voltage could not be restored. Check it in the system parameters.\n\nError with command "
              "'DETVOLT 1000'");
    EXPECT_EQ(Param("LLCHA"), 620);
    EXPECT_EQ(Param("ULCHA"), 710);
    EXPECT_TRUE(Shown("ratePanel")) << "the device stays";
}

// A calibration that ends without a result tells the user why in a box,
// instead of closing silently or leaving a dialog that nothing can close.
struct FailureCase {
    const char* name;
    std::vector<std::string> simArgs;
    const char* duringScan;  // control command sent once the scan runs
    const char* told;
};

class CalibrationFailure : public ProceduresTest, public ::testing::WithParamInterface<FailureCase> {};

const FailureCase kFailures[] = {
    {"NoSource", {"--source", "none"}, nullptr, "The count rate is too low for a calibration."},
    // The device refuses the window's restore: the error is shown and the
    // dialog ends, also after a completed scan.
    {"RestoreRefused", {}, "err-param LLCHA on", "could not be restored"},
};

TEST_P(CalibrationFailure, IsToldAndTheDialogEnds) {
    const FailureCase& c = GetParam();
    std::vector<std::string> args = kCalibrationSim;
    args.insert(args.end(), c.simArgs.begin(), c.simArgs.end());
    StartSim(args);
    const std::string store = tmp_ / "home/.config/Vemo Control.conf";
    WriteFileText(store, "[LastUsed/EnergyCalibration]\nCountTime=1\n");
    wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, store));
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    DialogDriver<EnergyCalDlg> isotope([&](EnergyCalDlg& dialog) { PressOk(dialog); });
    WhenOpen<ECalProgressDlg> scanning(100, [&](ECalProgressDlg&) {
        if (c.duringScan) {
            ASSERT_EQ(sim_->Control(c.duringScan).rfind("OK", 0), 0u);
        }
    });
    // Should it wait for nothing, the test ends it rather than hang.
    bool forced = false;
    WhenOpen<ECalProgressDlg> guard(60000, [&](ECalProgressDlg& dialog) {
        if (dialog.IsModal()) {
            forced = true;
            dialog.EndModal(wxID_CANCEL);
        }
    });
    Command(MainFrameGUI::ID_ENERGY_CALIBRATION);
    ASSERT_TRUE(scanning.Ran());
    EXPECT_FALSE(forced) << "the dialog ended by itself";
    ASSERT_FALSE(catcher_->Messages().empty());
    EXPECT_NE(catcher_->Messages().back().find(c.told), std::string::npos) << catcher_->Messages().back();
    EXPECT_EQ(Param("DETVOLT"), 1000) << "the optimum was not applied";
}

INSTANTIATE_TEST_SUITE_P(Cases, CalibrationFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

TEST_F(ProceduresTest, CalibrationRefusesALowDetectorVoltage) {
    StartSim({"--param", "DETVOLT=999"});
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    Command(MainFrameGUI::ID_ENERGY_CALIBRATION);
    ASSERT_EQ(catcher_->Messages().size(), 1u);
    EXPECT_EQ(catcher_->Messages()[0].rfind("Detector voltage too low!", 0), 0u);
    EXPECT_EQ(Param("LLCHA"), 620) << "nothing sent";
}

// The new messages of the calibration, the session's limits and the firmware
// file as the user sees them: native boxes, English and German.
TEST(MessageScreenshots, NewMessagesInEnglishAndGerman) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    std::vector<std::string> english;
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        RestoreReport windowOnly{true, true, false, "Error with command 'DETVOLT 1000'"};
        // A change the device refused part way, put back; one whose put-back
        // could not be finished; one whose refused setting did not stop it.
        WriteReport putBack;
        putBack.plan = {NumberStep("IPPORT", 4011, 4010), SaveStep(1, {"IPPORT"}), NumberStep("DETVOLT", 6500, 7000),
                        NumberStep("DETGAIN", 4000, 100)};
        putBack.outcomes = {WriteReport::Outcome::PutBack, WriteReport::Outcome::InForce,
                            WriteReport::Outcome::PutBack, WriteReport::Outcome::Refused};
        WriteReport lost = putBack;
        lost.outcomes = {WriteReport::Outcome::InForce, WriteReport::Outcome::InForce,
                         WriteReport::Outcome::Uncertain, WriteReport::Outcome::Uncertain};
        WriteReport keptGoing;
        keptGoing.plan = {NumberStep("DETVOLT", 6500, 7000), NumberStep("PTTHRESH", 20, 10), SaveStep(2, {"DETVOLT"})};
        keptGoing.plan[1].keepGoing = true;
        keptGoing.outcomes = {WriteReport::Outcome::InForce, WriteReport::Outcome::Refused,
                              WriteReport::Outcome::InForce};
        const wxString messages[] = {
            CalibrationEndText(CalibrationEnd::DeviceError, "Error with command 'DETVOLT 920'", windowOnly),
            CalibrationEndText(CalibrationEnd::DeviceClosed, "", RestoreReport()),
            CalibrationEndText(CalibrationEnd::RestoreFailed, "timeout for command LLCHA 620",
                               RestoreReport{true, false, false, "timeout for command LLCHA 620"}),
            CheckDeviceValue("LLCHA", FixedLimit(0, 2000), 242, -10),
            FirmwareImageEmptyText(),
            WriteFailureText(RefusalText(putBack.plan[3], "value out of range"), putBack),
            WriteFailureText("Connection receive timeout error on TCP 127.0.0.1:4010, after receiving 0 bytes", lost),
            WriteFailureText(RefusalText(keptGoing.plan[1], "value out of range"), keptGoing),
            CalibrationEndText(CalibrationEnd::StepFailed, "Error with command 'DETVOLT 6320'",
                               RestoreReport{true, true, true, ""}),
            CalibrationEndText(CalibrationEnd::DeviceClosed, "",
                               RestoreReport{true, false, false, "Protocol thread has terminated!"}),
            _("The device is no longer connected: the background was not stored."),
            _("The device is no longer connected: the optimum was not applied."),
            UpdateTaskProc::StopRefusalText(),
        };
        MessageBoxShooter boxes(std::string("messages-") + language);
        for (const wxString& message : messages)
            wxMessageBox(message, "Vemo Control", wxOK | wxICON_ERROR);
        ASSERT_EQ(boxes.Messages().size(), std::size(messages));
        if (std::string(language) == "en")
            english = boxes.Messages();
        else
            for (size_t i = 0; i < english.size(); ++i)
                EXPECT_NE(boxes.Messages()[i], english[i]) << "translated: " << english[i];
    }
}

// Both progress dialogs fed by their procedures with synthetic records,
// running and complete, in English and German.
class ProgressScreenshots : public ::testing::Test {};

Vemo::ActualData Record(uint32_t a, uint32_t b) {
    Vemo::ActualData record;
    record.countA = a;
    record.countB = b;
    return record;
}

class NoDevice : public CalibrationDevice {
public:
    double HighVoltage() override { return 700.0; }
    void ReadWindow(int32_t& lower, int32_t& upper) override {
        lower = 620;
        upper = 710;
    }
    void SetWindow(int32_t, int32_t) override {}
    void SetHighVoltage(double) override {}
};

// Counts of a photo peak at 700 V over a flat floor, per record.
uint32_t PeakCounts(double voltage) {
    return static_cast<uint32_t>(3 + 90 * std::exp(-(voltage - 700.0) * (voltage - 700.0) / 18.0));
}

void FeedScan(EnergyCalHandler& handler, size_t points) {
    while (handler.Points().size() < points && handler.GetState() != EnergyCalHandler::State::Complete) {
        const double voltage = 630.0 + 2.0 * handler.Points().size();
        handler.Feed(Record(handler.GetState() == EnergyCalHandler::State::Settling ? 0 : PeakCounts(voltage), 0));
    }
}

TEST_F(ProgressScreenshots, IsotopeDialogAndBothProgressDialogsInEnglishAndGerman) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        {
            EnergyCalDlg dialog(nullptr, 511);
            dialog.Show();
            EXPECT_FALSE(Find<wxTextCtrl>(&dialog, "energy")->IsEnabled()) << "F18 fixes the energy";
            Screenshot(&dialog, std::string("isotope-") + language);
        }
        {
            BkgMeasProgressDlg dialog(nullptr);
            BackgroundMeasHandler handler(dialog);
            dialog.Show();
            for (int i = 0; i < 300; ++i)
                handler.Feed(Record(3, 2));
            Screenshot(&dialog, std::string("bkgmeas-running-") + language);
            while (handler.GetState() == BackgroundMeasHandler::State::Counting)
                handler.Feed(Record(3, 2));
            EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsShown());
            Screenshot(&dialog, std::string("bkgmeas-complete-") + language);
        }
        {
            const EnergyCalSettings settings = EnergyCalSettings::Around(700.0, 662, 2);
            ECalProgressDlg dialog(nullptr, _("Energy calibration is running..."), settings);
            NoDevice device;
            EnergyCalHandler handler(settings, device, dialog);
            dialog.Show();
            FeedScan(handler, 45);
            Screenshot(&dialog, std::string("ecal-running-") + language);
            FeedScan(handler, 200);
            ASSERT_EQ(handler.GetState(), EnergyCalHandler::State::Complete);
            EXPECT_NEAR(dialog.Result().optimum, 700.0, 0.5);
            Screenshot(&dialog, std::string("ecal-complete-") + language);
        }
    }
}

}  // namespace
