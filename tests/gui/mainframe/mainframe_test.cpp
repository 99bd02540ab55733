#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include <wx/button.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "dialogs/backgroundtaskdlg.h"
#include "guiloop.h"
#include "programworld.h"
#include "mainframe/bitmappanel.h"
#include "mainframe/interfacestate.h"
#include "mainframe/mainframe.h"
#include "mainframe/stripchartscale.h"
#include "simprocess.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// Simulated device: dead time 100 us (DEADTIME in ns), so the correction is
// about a third; backgrounds of 200 and 300 cps; one-second rates.
const std::vector<std::string> kSimArgs = {
    "--param", "DEADTIME=100000", "--param", "BKGCHA=20000", "--param", "BKGCHB=30000",
    "--param", "SMOOTHCHA=1",     "--param", "SMOOTHCHB=1"};
constexpr double kBkg[2] = {200.0, 300.0};


// One program world per test: root folder whose settings file has no host
// (so the search takes USB, here the simulator's tunnel), home and settings.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareProgramWorld(tmp_);
        setenv("VEMO_USB_SIM", (tmp_ / "no-usb.sock").c_str(), 1);
    }

    void TearDown() override {
        CloseFrame();
        delete wxConfigBase::Set(nullptr);
    }

    void StartSim(const std::vector<std::string>& args = kSimArgs) {
        sim_ = std::make_unique<SimProcess>(args);
        setenv("VEMO_USB_SIM", sim_->UsbSocket().c_str(), 1);
    }

    void OpenFrame() {
        frame_ = new MainFrame();
        frame_->Show();
        catcher_ = std::make_unique<MessageBoxCatcher>();
    }

    void CloseFrame() {
        if (!frame_)
            return;
        frame_->Close(true);
        EXPECT_TRUE(PumpUntil([&] { return !frame_; }, 10000)) << "main window not destroyed";
        catcher_.reset();
    }

    // Enabled state of the six device commands (order of kDeviceCommandIds:
    // load, save, print, system parameters, energy calibration, background
    // measurement) as the menu bar holds it now. The window updates it only
    // at its own trigger points (no periodic updates), so this reads what the
    // last of them left.
    std::vector<bool> DeviceCommandsEnabled() {
        std::vector<bool> enabled;
        for (int id : kDeviceCommandIds)
            enabled.push_back(frame_->GetMenuBar()->IsEnabled(id));
        return enabled;
    }

    bool Shown(const char* panel) { return Find<wxWindow>(frame_, panel)->IsShown(); }
    wxString Label(const char* name) { return Find<wxStaticText>(frame_, name)->GetLabel(); }

    bool WaitConnected(int timeoutMs) {
        return PumpUntil([&] { return Shown("ratePanel") && !Label("rateA").empty(); }, timeoutMs);
    }
    bool WaitDisconnected(int timeoutMs) {
        return PumpUntil([&] { return Shown("disconnectedPanel"); }, timeoutMs);
    }

    void Click(int id) {
        wxWindow* button = wxWindow::FindWindowById(id, frame_);
        ASSERT_NE(button, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    // True rate of a channel from the simulator ("rates": before dead time).
    double TrueRate(int channel) {
        std::istringstream answer(sim_->Control("rates"));
        const std::string key = channel == 0 ? "cnta=" : "cntb=";
        std::string word;
        while (answer >> word)
            if (word.rfind(key, 0) == 0)
                return std::stod(word.substr(key.size()));
        ADD_FAILURE() << "no " << key << " in the simulator's rates";
        return 0;
    }

    TempDir tmp_;
    std::unique_ptr<SimProcess> sim_;
    wxWeakRef<MainFrame> frame_;
    std::unique_ptr<MessageBoxCatcher> catcher_;
};

// Calls back when the device search's "Please wait" dialog opens; every
// dialog still shows.
class SearchDialogWatcher : public wxModalDialogHook {
public:
    explicit SearchDialogWatcher(std::function<void()> onOpen) : onOpen_(std::move(onOpen)) { Register(); }
    ~SearchDialogWatcher() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        if (dynamic_cast<BackgroundTaskDlg*>(dialog))
            onOpen_();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void()> onOpen_;
};

double ParseRate(const wxString& text) {
    double rate = -1;
    text.BeforeFirst(' ').ToCDouble(&rate);
    return rate;
}

// Rows of column x of the chart bitmap drawn in a colour. The drawing is
// anti-aliased, so a pixel counts when it is much nearer to the colour than
// to the grey background.
std::vector<int> RowsInColour(const wxImage& image, int x, const wxColour& colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.GetHeight(); ++y) {
        const int distance = std::abs(image.GetRed(x, y) - colour.Red()) +
                             std::abs(image.GetGreen(x, y) - colour.Green()) +
                             std::abs(image.GetBlue(x, y) - colour.Blue());
        if (distance < 120)
            rows.push_back(y);
    }
    return rows;
}

TEST_F(MainFrameTest, ConnectedViewShowsCorrectedRatesStatusAndChart) {
    StartSim();
    const auto start = std::chrono::steady_clock::now();
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000)) << "no live rates";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("seconds_to_first_rates", std::to_string(seconds));

    // Parameters from the device.
    EXPECT_FALSE(Shown("disconnectedPanel"));
    EXPECT_TRUE(Shown("paramPanel"));
    EXPECT_TRUE(Shown("chartPanel"));
    EXPECT_EQ(Label("status"), "Device status: OK");
    EXPECT_EQ(Find<wxStaticText>(frame_, "status")->GetForegroundColour(), wxColour(0, 128, 0));
    EXPECT_FALSE(wxWindow::FindWindowById(MainFrameGUI::ID_INIT_DEVICE, frame_)->IsShown());
    // Detector type 2: every device command, the energy calibration too.
    EXPECT_EQ(DeviceCommandsEnabled(), std::vector<bool>(6, true));
    EXPECT_EQ(Find<wxTextCtrl>(frame_, "rangeA")->GetValue(), "1000");

    // The first rates shown are the chart's first column.
    const double first[2] = {ParseRate(Label("rateA")), ParseRate(Label("rateB"))};
    const wxImage image = Find<BitmapPanel>(frame_, "stripChart")->GetBitmap().ConvertToImage();

    const int ranges[2] = {1000, 10000};  // the simulator's RANGECHA/B
    const wxColour colours[2] = {wxColour(0, 192, 0), wxColour(0, 0, 255)};
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(testing::Message() << "channel " << channel << ", first rate " << first[channel]);
        const int y = StripChartScale::Y(first[channel] / ranges[channel], image.GetHeight());
        const std::vector<int> rows = RowsInColour(image, 0, colours[channel]);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NEAR(rows[0], y, 1);
    }

    // Five independent one-second rates per channel against the true rates.
    double sum[2] = {0, 0};
    constexpr int kSamples = 5;
    for (int i = 0; i < kSamples; ++i) {
        const wxString before = Label("rateA");
        ASSERT_TRUE(PumpUntil([&] { return Label("rateA") != before; }, 3000));
        PumpFor(20);
        for (int channel = 0; channel < 2; ++channel)
            sum[channel] += ParseRate(Label(channel == 0 ? "rateA" : "rateB"));
    }
    for (int channel = 0; channel < 2; ++channel) {
        const double trueRate = TrueRate(channel);
        const double shown = sum[channel] / kSamples;
        // Poisson error of the live counts, scaled up by the dead-time
        // correction (about 1.3 here); five standard errors.
        const double tolerance = 5.0 * std::sqrt(trueRate * 1.4 / kSamples) + 1.0;
        EXPECT_NEAR(shown, trueRate - kBkg[channel], tolerance)
            << "channel " << channel << ", true " << trueRate;
    }
    // The window re-armed the watchdog all along (it trips after 5 s).
    const std::string status = sim_->Control("status");
    EXPECT_NE(status.find("status=0x0000"), std::string::npos) << status;
    EXPECT_TRUE(catcher_->Messages().empty());
}

// The six device commands follow the window's state at the points where
// the window updates its interface: the first idle event (before the search),
// the end of the search, and closing. Nothing here asks for an update.
TEST_F(MainFrameTest, DeviceCommandsAreUpdatedAtSearchStartSearchEndAndClose) {
    StartSim();
    OpenFrame();
    std::vector<std::vector<bool>> whileSearching;
    SearchDialogWatcher watcher([&] { whileSearching.push_back(DeviceCommandsEnabled()); });
    ASSERT_TRUE(WaitConnected(15000));
    // First idle event: no device yet.
    ASSERT_EQ(whileSearching.size(), 1u);
    EXPECT_EQ(whileSearching[0], std::vector<bool>(6, false));
    // End of the search: a device of type 2, every command.
    EXPECT_EQ(DeviceCommandsEnabled(), std::vector<bool>(6, true));

    // Closing: the device is still owned, but the commands are off.
    frame_->Close(true);
    ASSERT_TRUE(frame_) << "the window is deleted on a later idle event";
    EXPECT_EQ(DeviceCommandsEnabled(), std::vector<bool>(6, false));
    EXPECT_TRUE(frame_->GetMenuBar()->IsEnabled(MainFrameGUI::ID_COMM_SETUP));
    EXPECT_TRUE(frame_->GetMenuBar()->IsEnabled(wxID_EXIT));
    EXPECT_TRUE(PumpUntil([&] { return !frame_; }, 10000));
    EXPECT_TRUE(catcher_->Messages().empty());
}

TEST_F(MainFrameTest, SimulatorKilledGivesErrorAndDisconnectedViewThenRetryConnects) {
    StartSim();
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    sim_->Kill();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitDisconnected(5000));
    RecordProperty("seconds_to_disconnected",
                   std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                                start).count()));
    EXPECT_FALSE(Shown("ratePanel"));
    EXPECT_FALSE(Shown("paramPanel"));
    ASSERT_EQ(catcher_->Messages().size(), 1u);
    EXPECT_FALSE(catcher_->Messages()[0].empty());
    EXPECT_EQ(frame_->GetDevice(), nullptr);
    EXPECT_EQ(DeviceCommandsEnabled(), std::vector<bool>(6, false));
    EXPECT_TRUE(frame_->GetMenuBar()->IsEnabled(MainFrameGUI::ID_COMM_SETUP));

    sim_->Restart();
    Click(MainFrameGUI::ID_RETRY_CONNECTION);
    EXPECT_TRUE(WaitConnected(15000));
    EXPECT_FALSE(Shown("disconnectedPanel"));
    EXPECT_EQ(DeviceCommandsEnabled(), std::vector<bool>(6, true));
}

TEST_F(MainFrameTest, SilentSimulatorEndsInDisconnectedViewThroughTimeouts) {
    StartSim();
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    ASSERT_EQ(sim_->Control("mute all").rfind("OK", 0), 0u);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitDisconnected(20000));
    RecordProperty("seconds_to_disconnected",
                   std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                                start).count()));
    EXPECT_EQ(catcher_->Messages().size(), 1u);
}

TEST_F(MainFrameTest, DeviceFaultShowsRedStatusAndInitDeviceClearsIt) {
    StartSim();
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    ASSERT_EQ(sim_->Control("status-set 0x140").rfind("OK", 0), 0u);
    wxWindow* init = wxWindow::FindWindowById(MainFrameGUI::ID_INIT_DEVICE, frame_);
    ASSERT_TRUE(PumpUntil([&] { return Label("status") == "Detector Error, Watchdog Alert"; }, 3000))
        << Label("status");
    EXPECT_EQ(Find<wxStaticText>(frame_, "status")->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_TRUE(init->IsShown());

    Click(MainFrameGUI::ID_INIT_DEVICE);
    ASSERT_TRUE(PumpUntil([&] { return Label("status") == "Device status: OK"; }, 5000))
        << Label("status");
    EXPECT_FALSE(init->IsShown());
    // Live data runs again after the initialisation.
    const wxString rate = Label("rateA");
    EXPECT_TRUE(PumpUntil([&] { return Label("rateA") != rate; }, 3000));
}

TEST_F(MainFrameTest, PrepProbeShowsOutputRowsAndBothCurves) {
    std::vector<std::string> args = kSimArgs;
    args.insert(args.end(), {"--dettype", "3"});
    StartSim(args);
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    EXPECT_EQ(Label("rowLabelA"), "AnOut 1:");
    EXPECT_EQ(Label("rowLabelB"), "AnOut 2:");
    for (const char* hidden : {"lowerLevelA", "upperLevelB", "rateLabelB", "rateB"})
        EXPECT_FALSE(Find<wxWindow>(frame_, hidden)->IsShown()) << hidden;
    for (const char* shown : {"bkgA", "rangeB", "rateA", "legendA", "legendB"})
        EXPECT_TRUE(Find<wxWindow>(frame_, shown)->IsShown()) << shown;
    EXPECT_EQ(Label("legendB"), "Ch B: 25000 cps");
    // No energy window: no energy calibration; the other commands stay.
    EXPECT_EQ(DeviceCommandsEnabled(), std::vector<bool>({true, true, true, true, false, true}));
}

TEST_F(MainFrameTest, FailedSearchShowsDisconnectedViewAndBoxOnlyWithAReason) {
    struct Case {
        const char* fault;
        bool box;
    };
    const Case cases[] = {
        // The probe finds no Vemo (identification answered "=ERR="): the
        // disconnected view explains it, no empty box.
        {"err-param DEV", false},
        // The device found fails while it is initialised: the box says why.
        {"err-param DETVOLT", true},
    };
    StartSim();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(sim_->Control(c.fault).rfind("OK", 0), 0u);
        OpenFrame();
        ASSERT_TRUE(WaitDisconnected(15000));
        EXPECT_FALSE(Shown("ratePanel"));
        EXPECT_EQ(frame_->GetDevice(), nullptr);
        EXPECT_EQ(catcher_->Messages().size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_FALSE(catcher_->Messages()[0].empty());
        }
        CloseFrame();
        ASSERT_EQ(sim_->Control("err-param off").rfind("OK", 0), 0u);
    }
}

TEST_F(MainFrameTest, NoDeviceGivesErrorBoxAndDisconnectedView) {
    // A device path where nothing listens: the probe fails with an open
    // error, which the box reports.
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    EXPECT_FALSE(Shown("ratePanel"));
    ASSERT_EQ(catcher_->Messages().size(), 1u);
    EXPECT_FALSE(catcher_->Messages()[0].empty());
}

TEST_F(MainFrameTest, ShowLogFilesOpensTheLogFolderWithoutWaiting) {
    // A stand-in for the desktop's opener that records what it was given and
    // takes its time, as a file manager would.
    const std::string bin = tmp_ / "bin";
    fs::create_directories(bin);
    WriteFileText(bin + "/xdg-open", "#!/bin/sh\necho \"$#:$1\" > '" + tmp_ / "opened" + "'\nsleep 5\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    // A blank in the folder name must reach the opener as one argument.
    fs::create_directories(tmp_ / "my root/Config");
    setenv("VEMO_CONTROL_ROOT", (tmp_ / "my root").c_str(), 1);
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    const auto start = std::chrono::steady_clock::now();
    wxCommandEvent command(wxEVT_MENU, MainFrameGUI::ID_SHOW_LOG_FILES);
    frame_->ProcessWindowEvent(command);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(PumpUntil([&] { return !ReadFileText(tmp_ / "opened").empty(); }, 5000));
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(ReadFileText(tmp_ / "opened"), "1:" + tmp_ / "my root/Logs/\n");
}

TEST_F(MainFrameTest, GeometryIsRestoredCheckedAndSaved) {
    const std::string store = tmp_ / "home/.config/Vemo Control.conf";
    WriteFileText(store, "[LastUsed/Window]\nX=40\nY=30\nWidth=5000\nHeight=500\n");
    wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, store));
    OpenFrame();
    const wxRect shown = frame_->GetRect();
    CloseFrame();  // the window was not moved: it stores what it restored
    EXPECT_EQ(shown.height, 500);
    EXPECT_LT(shown.width, 5000);  // implausible width: the default instead

    wxConfigBase* config = wxConfigBase::Get(false);
    EXPECT_EQ(config->ReadLong("LastUsed/Window/Width", -1), shown.width);
    EXPECT_EQ(config->ReadLong("LastUsed/Window/Height", -1), 500);
    EXPECT_FALSE(config->ReadBool("LastUsed/Window/Maximized", true));
}

}  // namespace
