// The parameter dialogs opened from the main window against a simulated
// device: which controls each detector head gets, what goes on the wire when
// they are confirmed, and parameter files saved and loaded back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/translation.h>
#include <wx/weakref.h>

#include "app/language.h"
#include "dialogdriver.h"
#include "dialogs/vemoopparamsdlg.h"
#include "dialogs/vemosystemparametersdlg.h"
#include "guiloop.h"
#include "mainframe/mainframe.h"
#include "programworld.h"
#include "simprocess.h"
#include "tempdir.h"
#include "toolprocess.h"
#include "util/platformpaths.h"

namespace {

wxTextCtrl* Field(wxWindow* window, const char* name) {
    return Find<wxTextCtrl>(window, name);
}

// A control that is missing counts as not shown, just like a hidden one, so both pass the same
// check.
bool Shown(wxWindow* window, const char* name) {
    wxWindow* control = Find<wxWindow>(window, name);
    return control && control->IsShown();
}

// The device set every case starts from (device units).
const std::vector<std::string> kChannelSet = {
    "--param", "LLCHA=100", "--param", "ULCHA=300",   "--param", "BKGCHA=150", "--param", "SMOOTHCHA=2",
    "--param", "RANGECHA=5000", "--param", "ANOUTCHA=1", "--param", "LLCHB=30", "--param", "ULCHB=2000",
    "--param", "BKGCHB=0", "--param", "SMOOTHCHB=1", "--param", "RANGECHB=1000", "--param", "ANOUTCHB=0",
    "--param", "IPPORT=2000"};

// The widest value of every field, for the screenshots (device units).
const std::vector<std::string> kWidestSet = {
    "--param", "LLCHA=2000",     "--param", "ULCHA=2000",        "--param", "BKGCHA=10000",   "--param",
    "SMOOTHCHA=99",  "--param",   "RANGECHA=10000000", "--param",   "LLCHB=2000",     "--param", "ULCHB=2000",
    "--param", "BKGCHB=10000",   "--param", "SMOOTHCHB=99",      "--param", "RANGECHB=10000000", "--param",
    "IP=255.255.255.255", "--param", "NETMASK=255.255.255.255", "--param", "IPPORT=65535", "--param",
    "DETVOLT=12000", "--param",  "DEADTIME=100000",   "--param",   "LLCHI=3000"};

// Each test starts a simulator for one detector head with Start and opens a main window on it;
// TearDown closes the window and drops the global config.
class ParamDialogTest : public ::testing::Test {
protected:
    // Extra simulator arguments come after the channel set; the firmware number defaults to 242.
    void Start(int dettype, int firmware = 242, const std::vector<std::string>& extra = {}) {
        PrepareProgramWorld(tmp_);
        std::vector<std::string> args = {"--fw", std::to_string(firmware), "--dettype", std::to_string(dettype)};
        args.insert(args.end(), kChannelSet.begin(), kChannelSet.end());
        args.insert(args.end(), extra.begin(), extra.end());
        sim_ = std::make_unique<SimProcess>(args);
        // Set before the main window is made, and overwritten on every call, so each Start in a
        // loop points at its own simulator.
        setenv("VEMO_USB_SIM", sim_->UsbSocket().c_str(), 1);
        frame_ = new MainFrame();
        frame_->Show();
        // The window counts as ready once the rate panel shows and channel A's rate label has
        // text, within 15 s.
        ASSERT_TRUE(PumpUntil([&] { return Shown(frame_, "ratePanel") && !frame_->FindWindow("rateA")->GetLabel().empty(); },
                              15000))
            << "no live rates";
    }

    // Looping tests call this themselves between heads. frame_ is a weak reference that is null
    // once the window is gone, so the final call from gtest skips the close.
    void TearDown() override {
        if (frame_) {
            frame_->Close(true);
            EXPECT_TRUE(PumpUntil([&] { return !frame_; }, 10000)) << "main window not destroyed";
        }
        // Set(nullptr) hands back the current global config, which is deleted here, so no test
        // inherits another's store.
        delete wxConfigBase::Set(nullptr);
    }

    // Runs a main-window command as its menu or button would.
    void Command(wxEventType type, int id) {
        wxCommandEvent event(type, id);
        frame_->ProcessWindowEvent(event);
        // Lets the events queued by the command run before the test checks their effects.
        PumpFor(200);
    }

    // From now on the device answers these names with an error, so a write
    // of any of them ends in an error box: how a test sees that the program
    // did not send them.
    void Forbid(std::initializer_list<const char*> names) {
        // rfind("OK", 0) == 0 checks that the answer starts with OK, meaning the simulator
        // accepted the switch.
        for (const char* name : names)
            ASSERT_EQ(sim_->Control(std::string("err-param ") + name + " on").rfind("OK", 0), 0u) << name;
    }

    // Returns the raw control answer, e.g. "OK 400", which is compared as a string.
    std::string Param(const char* name) { return sim_->Control(std::string("param ") + name); }

    TempDir tmp_;
    std::unique_ptr<SimProcess> sim_;
    // Becomes null when the window is destroyed, which TearDown waits for.
    wxWeakRef<MainFrame> frame_;
};

struct Held {
    const char* name;
    const char* value;  // the control socket's answer
};

// energy says whether the level fields are shown, rowA is channel A's row label, outputs says
// whether the output check boxes are shown, and held lists the answers expected after OK.
struct OpCase {
    const char* title;
    int dettype;
    bool energy;
    const char* rowA;
    bool outputs;
    std::vector<Held> held;  // what the device holds afterwards
};

class OpDialogTest : public ParamDialogTest, public ::testing::WithParamInterface<OpCase> {};

// The device starts with A's window 100..300, background 150 (1.50 cps) and
// B's output off; the dialog sets A's background to 12.5 cps and, where the
// window is shown, A's window to 400..600.
const OpCase kOpCases[] = {
    {"Unnamed", 0, true, "Channel A:", true,
     {{"LLCHA", "OK 400"}, {"ULCHA", "OK 600"}, {"BKGCHA", "OK 1250"}, {"ANOUTCHA", "OK 1"}, {"ANOUTCHB", "OK 0"}}},
    {"SiPM", 1, true, "AnOut 1:", false,
     {{"LLCHA", "OK 400"}, {"ULCHA", "OK 600"}, {"BKGCHA", "OK 1250"}, {"ANOUTCHA", "OK 1"}, {"ANOUTCHB", "OK 2"}}},
    {"PrepProbe", 3, false, "AnOut 1:", false,
     {{"LLCHA", "OK 100"}, {"ULCHA", "OK 300"}, {"BKGCHA", "OK 1250"}, {"ANOUTCHB", "OK 2"}}},
    {"SiPM4", 4, false, "AnOut 1:", false,
     {{"LLCHA", "OK 100"}, {"ULCHA", "OK 300"}, {"BKGCHA", "OK 1250"}, {"ANOUTCHB", "OK 2"}}},
};

TEST_P(OpDialogTest, ShowsTheHeadsControlsAndSendsWhatWasConfirmed) {
    const OpCase& c = GetParam();
    Start(c.dettype);
    MessageBoxCatcher boxes;
    // The driver runs the lambda on the dialog once it opens, so it must exist before the command
    // at the end.
    DialogDriver<VemoOpParamsDlg> driver([&](VemoOpParamsDlg& dialog) {
        EXPECT_EQ(Shown(&dialog, "lowerLevelA"), c.energy);
        EXPECT_EQ(Shown(&dialog, "upperLevelB"), c.energy);
        EXPECT_EQ(Find<wxWindow>(&dialog, "rowLabelA")->GetLabel(), c.rowA);
        EXPECT_EQ(Shown(&dialog, "outputA"), c.outputs);
        EXPECT_EQ(Shown(&dialog, "outputB"), c.outputs);
        EXPECT_EQ(Field(&dialog, "bkgA")->GetValue(), "1.50");
        if (c.outputs) {
            EXPECT_EQ(Find<wxCheckBox>(&dialog, "outputA")->GetLabel(), "AnOut 1");
            EXPECT_EQ(Find<wxCheckBox>(&dialog, "outputB")->GetLabel(), "Off");
            EXPECT_FALSE(Field(&dialog, "smoothB")->IsEnabled());
        }
        if (c.energy) {
            Field(&dialog, "lowerLevelA")->ChangeValue("400");
            Field(&dialog, "upperLevelA")->ChangeValue("600");
        }
        Field(&dialog, "bkgA")->ChangeValue("12.5");
        PressOk(dialog);
        // A dialog still modal after OK means its validation refused a field.
        EXPECT_FALSE(dialog.IsModal()) << "dialog did not accept its fields";
    });
    Command(wxEVT_BUTTON, MainFrameGUI::ID_CHANGE_PARAMETERS);
    ASSERT_TRUE(driver.Ran());
    // Any box here would be an error from a write, so none may appear.
    EXPECT_TRUE(boxes.Messages().empty()) << (boxes.Messages().empty() ? "" : boxes.Messages().front());
    // For heads without level fields, e.g. PrepProbe, LLCHA and ULCHA stay at their starting 100
    // and 300.
    for (const Held& held : c.held)
        EXPECT_EQ(Param(held.name), held.value) << held.name;
    // The panel reformats the stored 1250 with two decimals.
    EXPECT_EQ(Field(frame_, "bkgA")->GetValue(), "12.50");
    if (c.energy) {
        EXPECT_EQ(Field(frame_, "lowerLevelA")->GetValue(), "400");
    }
}

// The case title becomes the test name's suffix.
std::string OpName(const testing::TestParamInfo<OpCase>& info) {
    return info.param.title;
}

INSTANTIATE_TEST_SUITE_P(Heads, OpDialogTest, ::testing::ValuesIn(kOpCases), OpName);

// voltage says whether the voltage and integral level fields are shown.
struct SystemCase {
    const char* title;
    int dettype;
    bool voltage;
};

class SystemDialogTest : public ParamDialogTest, public ::testing::WithParamInterface<SystemCase> {};

const SystemCase kSystemCases[] = {
    {"Unnamed", 0, true},
    {"SiPM", 1, true},
    {"PrepProbe", 3, false},
    {"SiPM4", 4, true},
};

// Only IPPORT is edited; every other network and detector name is forbidden first, so sending any
// unchanged value raises an error box.
TEST_P(SystemDialogTest, SendsOnlyWhatChanged) {
    const SystemCase& c = GetParam();
    Start(c.dettype);
    DialogDriver<VemoSystemParametersDlg> driver([&](VemoSystemParametersDlg& dialog) {
        EXPECT_EQ(Shown(&dialog, "voltage"), c.voltage);
        EXPECT_EQ(Shown(&dialog, "integralLevel"), c.voltage);
        EXPECT_TRUE(Shown(&dialog, "deadTime"));
        EXPECT_EQ(Field(&dialog, "ipPort")->GetValue(), "2000");
        Field(&dialog, "ipPort")->ChangeValue("2001");
        PressOk(dialog);
        EXPECT_FALSE(dialog.IsModal());
    });
    Forbid({"IP", "NETMASK", "DHCP", "DETVOLT", "DEADTIME", "LLCHI"});
    // Created after Forbid, so the catcher only sees boxes from the dialog's command.
    MessageBoxCatcher boxes;
    Command(wxEVT_MENU, MainFrameGUI::ID_SYSTEM_PARAMETERS);
    ASSERT_TRUE(driver.Ran());
    // gtest evaluates the streamed message only when the expectation fails, so front() runs only
    // on a non-empty list.
    EXPECT_TRUE(boxes.Messages().empty()) << "an unchanged value was sent: " << boxes.Messages().front();
    EXPECT_EQ(Param("IPPORT"), "OK 2001");
}

std::string SystemName(const testing::TestParamInfo<SystemCase>& info) {
    return info.param.title;
}

INSTANTIATE_TEST_SUITE_P(Heads, SystemDialogTest, ::testing::ValuesIn(kSystemCases), SystemName);

// Every name either dialog could write is forbidden. Any write would add an error box, so the
// count of three holds only if all three boxes are validation refusals.
TEST_F(ParamDialogTest, RefusedInputKeepsTheDialogOpenAndSendsNothing) {
    Start(2);
    Forbid({"IP", "NETMASK", "IPPORT", "DHCP", "DETVOLT", "DEADTIME", "LLCHI", "LLCHA", "BKGCHA", "ANOUTCHA"});
    MessageBoxCatcher boxes;
    DialogDriver<VemoSystemParametersDlg> system([&](VemoSystemParametersDlg& dialog) {
        // Three groups is not a valid address; DHCP is ticked as well, and the refusal is still
        // expected.
        Field(&dialog, "ipAddress")->ChangeValue("192.168.1");
        Find<wxCheckBox>(&dialog, "dhcp")->SetValue(true);
        PressOk(dialog);
        EXPECT_TRUE(dialog.IsModal());
        Field(&dialog, "ipAddress")->ChangeValue("192.168.1.10");
        // One tenth of a volt above the 1200.0 limit.
        Field(&dialog, "voltage")->ChangeValue("1200.1");
        PressOk(dialog);
        EXPECT_TRUE(dialog.IsModal());
    });
    Command(wxEVT_MENU, MainFrameGUI::ID_SYSTEM_PARAMETERS);
    DialogDriver<VemoOpParamsDlg> op([&](VemoOpParamsDlg& dialog) {
        auto* outputA = Find<wxCheckBox>(&dialog, "outputA");
        outputA->SetValue(false);
        // SetValue on a check box sends no event, so a hand-made one runs the handler that
        // relabels the box and disables the range field.
        wxCommandEvent tick(wxEVT_CHECKBOX, VemoOpParamsDlgGUI::ID_OUTPUT_A);
        tick.SetEventObject(outputA);
        tick.SetInt(0);
        outputA->GetEventHandler()->ProcessEvent(tick);
        EXPECT_EQ(outputA->GetLabel(), "Off");
        EXPECT_FALSE(Field(&dialog, "rangeA")->IsEnabled());
        // The device started with B's output off, so with A unticked no counting channel is left
        // and OK is refused.
        PressOk(dialog);
        EXPECT_TRUE(dialog.IsModal());
    });
    Command(wxEVT_BUTTON, MainFrameGUI::ID_CHANGE_PARAMETERS);
    // Three refusals and no error of a write.
    ASSERT_EQ(boxes.Messages().size(), 3u) << testing::PrintToString(boxes.Messages());
    EXPECT_EQ(boxes.Messages()[0],
              "Invalid IP address\n\nPlease enter an address in the form bbb.bbb.bbb.bbb, where bbb must be in range "
              "0..255");
    EXPECT_EQ(boxes.Messages()[1], "Number must be in range 0.0..1200.0");
    EXPECT_EQ(boxes.Captions()[1], "Validation conflict");
    EXPECT_EQ(boxes.Messages()[2],
              "At least one counting channel must be enabled!\n\nSet a checkmark at Channel A and/or Channel B.");
}

// The file is saved from the starting set (LLCHA 100, BKGCHA 150). Loading it after a change must
// put both the device and the panel back.
TEST_F(ParamDialogTest, SavedFileBringsTheSetBack) {
    Start(2);
    const wxString path = wxString::FromUTF8(tmp_ / "setup.par");
    frame_->SaveParameters(path);
    DialogDriver<VemoOpParamsDlg> change([&](VemoOpParamsDlg& dialog) {
        Field(&dialog, "lowerLevelA")->ChangeValue("250");
        Field(&dialog, "bkgA")->ChangeValue("7.25");
        PressOk(dialog);
    });
    Command(wxEVT_BUTTON, MainFrameGUI::ID_CHANGE_PARAMETERS);
    // ASSERT so the load below is checked against a set that really differs.
    ASSERT_EQ(Param("LLCHA"), "OK 250");
    ASSERT_EQ(Field(frame_, "bkgA")->GetValue(), "7.25");

    EXPECT_TRUE(frame_->LoadParameters(path));
    EXPECT_EQ(Param("LLCHA"), "OK 100");
    EXPECT_EQ(Param("BKGCHA"), "OK 150");
    EXPECT_EQ(Field(frame_, "lowerLevelA")->GetValue(), "100");
    EXPECT_EQ(Field(frame_, "bkgA")->GetValue(), "1.50");
}

// Both dialogs for each head in English and German, with the widest value of
// every field, for a look at them.
// The command line saves the file the main window saves for the same
// device: the head's rules (outputs always on, channel B's output on the
// probe) hold in both.
TEST_F(ParamDialogTest, CommandLineSavesTheMainWindowsFile) {
    // The window is closed before the tool runs while the simulator stays up, and the tool saves
    // over the simulator's TCP port.
    for (int dettype : {1, 3, 4}) {
        SCOPED_TRACE(dettype);
        Start(dettype);
        const std::string window = tmp_ / ("window" + std::to_string(dettype) + ".par");
        const std::string tool = tmp_ / ("tool" + std::to_string(dettype) + ".par");
        frame_->SaveParameters(wxString::FromUTF8(window));
        TearDown();
        const ToolResult save = RunTool(VEMOCTL_PATH, {"--host", "127.0.0.1", "--port",
                                                       std::to_string(sim_->TcpPort()), "params", "save", tool});
        ASSERT_EQ(save.code, 0) << save.err;
        // Files are compared byte for byte, CRLF line ends included.
        EXPECT_EQ(ReadFileText(tool), ReadFileText(window));
        // The device started with ANOUTCHB=0, yet the last channel of the saved file must carry an
        // enabled output.
        EXPECT_NE(ReadFileText(window).find("<enable value=\"1\"/>\r\n    </channel>\r\n</TeskParameters>"),
                  std::string::npos)
            << "channel B's output counts as on: " << ReadFileText(window);
        // Ends this head's simulator before the next Start makes another.
        sim_.reset();
    }
}

// Each head type 1 to 4 is shown in each language with the widest values appended to the channel
// set; files are named like opparams-type3-de.
TEST_F(ParamDialogTest, Screenshots) {
    if (!std::getenv("VEMO_SCREENSHOT_DIR"))
        GTEST_SKIP() << "VEMO_SCREENSHOT_DIR not set";
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    for (const char* language : {"en", "de"}) {
        bool loaded = false;
        // The locale object is held for the whole iteration so the translations stay in force
        // while the dialogs are built.
        const auto locale = MakeLocale(language, &loaded);
        for (int dettype : {1, 2, 3, 4}) {
            Start(dettype, 242, kWidestSet);
            const std::string name = std::to_string(dettype) + "-" + language;
            DialogDriver<VemoOpParamsDlg> op([&](VemoOpParamsDlg& d) { Screenshot(&d, "opparams-type" + name); });
            Command(wxEVT_BUTTON, MainFrameGUI::ID_CHANGE_PARAMETERS);
            DialogDriver<VemoSystemParametersDlg> sys(
                [&](VemoSystemParametersDlg& d) { Screenshot(&d, "sysparams-type" + name); });
            Command(wxEVT_MENU, MainFrameGUI::ID_SYSTEM_PARAMETERS);
            // Each head and language gets its own window and simulator, so the dialogs show that
            // head's controls.
            TearDown();
            sim_.reset();
        }
    }
}

}  // namespace
