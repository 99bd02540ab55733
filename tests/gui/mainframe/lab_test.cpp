// The lab record in the main window against vemo-sim: recording to CSV with
// its marker, an alarm shown plainly, the counting statistics beside the
// rates, and the QC history window; screenshots in English and German.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include <wx/fileconf.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/translation.h>

#include "app/language.h"
#include "appprocess.h"
#include "dialogs/qchistorydlg.h"
#include "dialogs/ratealarmsdlg.h"
#include "lab/qchistory.h"
#include "guiloop.h"
#include "mainframetest.h"
#include "util/platformpaths.h"

namespace {

// The whole file is read again on each call, so a PumpUntil poll sees rows as they are written;
// std::getline also returns a last line that has no newline yet, and a trailing newline adds no
// empty line.
std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFileText(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A text shown smaller than it needs is cut.
void ExpectWhole(wxWindow* window) {
    ASSERT_NE(window, nullptr);
    // The best size is cached, so it is recomputed here for the current text and language;
    // otherwise a size from an earlier, shorter label could pass.
    window->InvalidateBestSize();
    const wxSize needed = window->GetBestSize();
    const wxSize shown = window->GetSize();
    EXPECT_GE(shown.x, needed.x) << window->GetName() << " \"" << window->GetLabel() << "\"";
    EXPECT_GE(shown.y, needed.y) << window->GetName() << " \"" << window->GetLabel() << "\"";
}

// Answers the next box with Yes.
class YesHook : public wxModalDialogHook {
public:
    // Registered for the hook's lifetime only: a scoped instance answers just the boxes raised
    // inside its scope.
    YesHook() { Register(); }
    ~YesHook() override { Unregister(); }
    int asked = 0;

protected:
    // Other dialogs get wxID_NONE and show as usual; a message box is not shown at all but ends at
    // once with Yes, and each one is counted in asked.
    int Enter(wxDialog* dialog) override {
        if (!dynamic_cast<wxMessageDialog*>(dialog))
            return wxID_NONE;
        ++asked;
        return wxID_YES;
    }
    void Exit(wxDialog*) override {}
};

// A data row: a timestamp with milliseconds and UTC offset, three decimals, one integer, three
// integers, five decimals, a field of lowercase letters, underscores and bars (maybe empty), and a
// last field that is empty, A, B or A+B.
const std::regex kCsvLine(R"(\d{4}-\d\d-\d\dT[\d:.]+[+-]\d\d:\d\d(,[\d.]+){3},\d+(,\d+){3}(,[\d.]+){5},[a-z_|]*,(A|B|A\+B)?)");

class LabWindowTest : public MainFrameTest {
protected:
    // Settings go to a file under the test's temporary folder, so a value set before CloseFrame is
    // read back by the next OpenFrame within the same test.
    void UseStore() {
        const std::string store = tmp_ / "home/.config/Vemo Control.conf";
        wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, store));
    }
    // The menu check mark is the remembered on/off state of the statistics.
    bool StatisticsChecked() { return frame_->GetMenuBar()->IsChecked(MainFrameGUI::ID_SHOW_STATISTICS); }
};

TEST_F(LabWindowTest, RecordsEveryRatesRecordAndGoesOnAfterRetryOnlyWhenAsked) {
    StartSim();
    UseStore();
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    const std::string path = tmp_ / "rec.csv";
    EXPECT_FALSE(Find<wxWindow>(frame_, "recording")->IsShown());
    frame_->StartRecording(path, Lab::LineFile::Start::Truncate);
    EXPECT_TRUE(Find<wxWindow>(frame_, "recording")->IsShown());
    // Four lines are the header plus at least three records.
    ASSERT_TRUE(PumpUntil([&] { return FileLines(path).size() >= 4; }, 6000));

    // The device drops: the file is closed whole, the marker goes.
    sim_->Kill();
    ASSERT_TRUE(WaitDisconnected(5000));
    EXPECT_FALSE(frame_->IsRecording());
    EXPECT_FALSE(Find<wxWindow>(frame_, "recording")->IsShown());
    const std::vector<std::string> before = FileLines(path);
    // rfind at position 0 tests whether the line starts with the header.
    ASSERT_EQ(before[0].rfind("time,rate_a_cps,", 0), 0u);
    // Starts at 1 to skip the header; every written record must match the row pattern.
    for (size_t i = 1; i < before.size(); ++i)
        EXPECT_TRUE(std::regex_match(before[i], kCsvLine)) << before[i];

    // Retry: the user says yes, the same file goes on without a new header.
    sim_->Restart();
    {
        // The hook lives only for this retry, so just the question raised by it is answered Yes;
        // asked == 1 proves exactly one box came.
        YesHook yes;
        Click(MainFrameGUI::ID_RETRY_CONNECTION);
        ASSERT_TRUE(WaitConnected(15000));
        EXPECT_EQ(yes.asked, 1);
    }
    EXPECT_TRUE(frame_->IsRecording());
    // At least two more records after the retry show that writing really went on in the same file.
    ASSERT_TRUE(PumpUntil([&] { return FileLines(path).size() >= before.size() + 2; }, 6000));
    frame_->StopRecording();
    const std::vector<std::string> after = FileLines(path);
    // Exactly one line starts with "time,": the continued file got no second header.
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::string& l) { return l.rfind("time,", 0) == 0; }),
              1);

    // Dropped again, and this time the box is not answered with yes.
    frame_->StartRecording(path, Lab::LineFile::Start::Append);
    sim_->Kill();
    ASSERT_TRUE(WaitDisconnected(5000));
    sim_->Restart();
    Click(MainFrameGUI::ID_RETRY_CONNECTION);
    ASSERT_TRUE(WaitConnected(15000));
    EXPECT_FALSE(frame_->IsRecording());
}

TEST_F(LabWindowTest, StatisticsAreOffByDefaultAndRemembered) {
    StartSim();
    UseStore();
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    EXPECT_FALSE(StatisticsChecked());
    EXPECT_FALSE(Find<wxWindow>(frame_, "statsA")->IsShown());
    frame_->ShowStatistics(true);
    // "raw" appears once the statistics have been filled from received rates.
    ASSERT_TRUE(PumpUntil([&] { return Label("statsA").Contains("raw"); }, 3000));
    CloseFrame();
    // Reopening with the same store shows that the on state was saved.
    OpenFrame();
    EXPECT_TRUE(StatisticsChecked());
    EXPECT_TRUE(Find<wxWindow>(frame_, "statsA")->IsShown());
    // The window was fitted with them: everything below keeps its room.
    EXPECT_GE(frame_->GetClientSize().y, frame_->GetSizer()->GetMinSize().y);
    EXPECT_GE(frame_->GetMinClientSize().y, frame_->GetSizer()->GetMinSize().y);
    ASSERT_TRUE(WaitConnected(15000));
    ASSERT_TRUE(PumpUntil([&] { return Label("statsA").Contains("raw"); }, 3000));
    ExpectWhole(Find<wxWindow>(frame_, "statsA"));
}

TEST_F(LabWindowTest, AlarmShowsPlainlyWithinTwoSecondsAndClears) {
    StartSim(kSimArgs);
    UseStore();
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    Lab::AlarmSettings settings;
    // The shown rate is the true rate minus background, so a level 300 above it is never reached
    // and no alarm may appear within 2.5 s.
    settings.levels.level[0] = TrueRate(0) - kBkg[0] + 300.0;  // above the shown rate
    frame_->SetAlarmSettings(settings);
    PumpFor(2500);
    EXPECT_FALSE(Find<wxWindow>(frame_, "alarmA")->IsShown());
    // Half the shown rate, e.g. 500 for a shown 1000, is crossed by the next rates.
    settings.levels.level[0] = (TrueRate(0) - kBkg[0]) / 2;   // below it
    frame_->SetAlarmSettings(settings);
    // The next rates show it: at most a second and a half later.
    ASSERT_TRUE(PumpUntil([&] { return Find<wxWindow>(frame_, "alarmA")->IsShown(); }, 2000));
    EXPECT_EQ(Find<wxWindow>(frame_, "rateA")->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_EQ(Label("alarmA"), "ALARM");
    // Kept in the user settings.
    EXPECT_TRUE(wxConfigBase::Get()->HasEntry("LastUsed/Alarm/LevelA"));
    // Default settings set no level, so the alarm mark and the red rate must go.
    frame_->SetAlarmSettings(Lab::AlarmSettings{});
    ASSERT_TRUE(PumpUntil([&] { return !Find<wxWindow>(frame_, "alarmA")->IsShown(); }, 2000));
    EXPECT_NE(Find<wxWindow>(frame_, "rateA")->GetForegroundColour(), wxColour(255, 0, 0));
}

// The dialog asks the core's rule; a refused level leaves the settings as they were.
TEST_F(LabWindowTest, AlarmDialogTakesValidLevelsOnly) {
    UseStore();
    OpenFrame();
    struct Case {
        bool onA;
        const char* textA;
        bool onB;
        const char* textB;
        bool valid;
        // Expected results after a valid case; value_or(0) below maps an unset level to 0.
        double levelA;  // 0: off
        double levelB;
    };
    // Worked cases: "2.5e3" gives 2500 and " 20 " gives 20; zero, negative, non-numeric and 2e9
    // are refused.
    const Case cases[] = {
        {true, "1500", false, "", true, 1500.0, 0},
        {true, "1500", true, "2.5e3", true, 1500.0, 2500.0},
        {false, "garbage", true, " 20 ", true, 0, 20.0},  // a switched-off field is not read
        {true, "0", false, "", false, 0, 0},
        {true, "-5", false, "", false, 0, 0},
        {false, "", true, "abc", false, 0, 0},
        {true, "2e9", false, "", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.textA << " / " << c.textB);
        Lab::AlarmSettings settings;
        // Channel B starts at 7, so a refused case can show that nothing was written.
        settings.levels.level[1] = 7.0;
        auto* dialog = new RateAlarmsDlg(frame_, &settings);
        // Fields are filled from the settings first, then overwritten; ChangeValue sets text
        // without sending a text event.
        dialog->TransferDataToWindow();
        Find<wxCheckBox>(dialog, "alarmOnA")->SetValue(c.onA);
        Find<wxTextCtrl>(dialog, "alarmLevelA")->ChangeValue(c.textA);
        Find<wxCheckBox>(dialog, "alarmOnB")->SetValue(c.onB);
        Find<wxTextCtrl>(dialog, "alarmLevelB")->ChangeValue(c.textB);
        // Validate only checks the fields; the settings change only in TransferDataFromWindow.
        const bool valid = dialog->Validate();
        EXPECT_EQ(valid, c.valid);
        if (valid) {
            dialog->TransferDataFromWindow();
            EXPECT_EQ(settings.levels.level[0].value_or(0), c.levelA);
            EXPECT_EQ(settings.levels.level[1].value_or(0), c.levelB);
        } else {
            EXPECT_EQ(settings.levels.level[1].value_or(0), 7.0);
        }
        // Never shown modally, so each case destroys its own dialog before the next one is built.
        dialog->Destroy();
    }
}

// accepted is false only for a == 15.0, so the last background (15.0) is the refused one; the
// calibration goes from volts - 5 to volts, e.g. 716.0 gives 711.0 -> 716.0.
Lab::QcEntry Entry(Lab::QcEntry::Kind kind, const std::string& time, double a, double volts) {
    Lab::QcEntry entry;
    entry.time = time;
    entry.kind = kind;
    entry.serial = 12345;
    entry.firmware = "2.42";
    entry.detector = "MCA (1\"-PMT+NaI), Rev 1.05, HW Rev 3, SN 4711";
    entry.accepted = a != 15.0;
    entry.background = Lab::BackgroundResult{a, a * 2.2, 1.1, 0.8, 300};
    entry.calibration = Lab::CalibrationResult{661.7, volts - 5, volts, {{volts - 10, 100}, {volts, 300}}};
    return entry;
}

// Screenshots of the main window with an alarm and the statistics, and of
// the history window, in English and German; every new text whole.
TEST_F(LabWindowTest, ScreenshotsInEnglishAndGerman) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    // The history file is written before any window opens, so the dialog reads all five entries.
    std::filesystem::create_directories(tmp_ / "root/QC");
    const Lab::QcHistory history(tmp_ / "root/QC/history.jsonl");
    history.Append(Entry(Lab::QcEntry::Kind::Background, "2026-11-02T09:00:00.000+01:00", 12.5, 0));
    history.Append(Entry(Lab::QcEntry::Kind::Calibration, "2026-11-09T09:10:00.000+01:00", 0, 712.5));
    history.Append(Entry(Lab::QcEntry::Kind::Background, "2026-11-16T09:00:00.000+01:00", 13.1, 0));
    history.Append(Entry(Lab::QcEntry::Kind::Calibration, "2026-11-23T09:10:00.000+01:00", 0, 716.0));
    history.Append(Entry(Lab::QcEntry::Kind::Background, "2026-11-30T09:00:00.000+01:00", 15.0, 0));
    StartSim();
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        ASSERT_TRUE(loaded || std::string(language) == "en");
        UseStore();
        OpenFrame();
        ASSERT_TRUE(WaitConnected(15000));
        frame_->ShowStatistics(true);
        Lab::AlarmSettings settings;
        // A level of 1 cps on channel B is crossed by almost any rate, so the alarm shows for the
        // screenshot.
        settings.levels.level[1] = 1.0;
        frame_->SetAlarmSettings(settings);
        frame_->StartRecording(tmp_ / "shot.csv", Lab::LineFile::Start::Truncate);
        ASSERT_TRUE(PumpUntil([&] { return Find<wxWindow>(frame_, "alarmB")->IsShown(); }, 3000));
        ASSERT_TRUE(PumpUntil([&] { return !Label("statsA").empty(); }, 3000));
        // Every text this record added is checked for being shown whole in the current language.
        for (const char* name : {"alarmB", "statsA", "statsB", "recording", "rateA", "rateB", "status"})
            ExpectWhole(Find<wxWindow>(frame_, name));
        SaveScreenshot(frame_, std::string("lab-main-") + language);

        // Modeless here, so that the test goes on while it shows.
        auto* dialog = new QcHistoryDlg(frame_, tmp_ / "root/QC/history.jsonl");
        dialog->Show();
        PumpFor(300);
        auto* list = Find<wxListCtrl>(dialog, "qcList");
        // Newest first: row 0 is the last entry appended (30 Nov), row 4 the first one (2 Nov).
        ASSERT_EQ(list->GetItemCount(), 5);
        EXPECT_EQ(list->GetItemText(0, 0), "2026-11-30T09:00:00.000+01:00");
        EXPECT_EQ(list->GetItemText(4, 0), "2026-11-02T09:00:00.000+01:00");
        // Row 1 is the 23 Nov calibration with volts 716.0; column 6 shows its peak energy and
        // voltage change.
        EXPECT_EQ(list->GetItemText(1, 6), "661.7 keV: 711.0 V -> 716.0 V");
        SaveScreenshot(dialog, std::string("lab-history-") + language);
        dialog->Destroy();

        Lab::AlarmSettings alarms;
        alarms.levels.level[0] = 1500.0;
        auto* alarmsDialog = new RateAlarmsDlg(frame_, &alarms);
        alarmsDialog->TransferDataToWindow();
        alarmsDialog->Show();
        PumpFor(300);
        for (const char* name : {"alarmOnA", "alarmOnB", "alarmSound"})
            ExpectWhole(Find<wxWindow>(alarmsDialog, name));
        SaveScreenshot(alarmsDialog, std::string("lab-alarms-") + language);
        alarmsDialog->Destroy();

        frame_->StopRecording();
        CloseFrame();
        // Set(nullptr) hands back the file config and it is deleted, so the next language's
        // UseStore installs a fresh one on the same file.
        delete wxConfigBase::Set(nullptr);
    }
}

}  // namespace
