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
#include <wx/timer.h>
#include <wx/weakref.h>

#include "mainframetest.h"
#include "mainframe/bitmappanel.h"
#include "mainframe/interfacestate.h"
#include "mainframe/mainframe.h"
#include "mainframe/stripchartscale.h"
#include "simprocess.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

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

TEST_F(MainFrameTest, FailedSearchShowsDisconnectedViewAndSaysWhy) {
    struct Case {
        const char* fault;
        const char* box;  // what the one box says; empty: any text
    };
    const Case cases[] = {
        // The probe finds no Vemo (identification answered "=ERR="): without
        // an error text of its own the box says that nothing answered.
        {"err-param DEV",
         "No Vemo device answered on USB.\nPlease check the power, the cable and the communication "
         "setup."},
        // The device found fails while it is initialised: the box says why.
        {"err-param DETVOLT", ""},
    };
    StartSim();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(sim_->Control(c.fault).rfind("OK", 0), 0u);
        OpenFrame();
        ASSERT_TRUE(WaitDisconnected(15000));
        EXPECT_FALSE(Shown("ratePanel"));
        EXPECT_EQ(frame_->GetDevice(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !catcher_->Messages().empty(); }, 2000));
        ASSERT_EQ(catcher_->Messages().size(), 1u);
        if (*c.box) {
            EXPECT_EQ(catcher_->Messages()[0], c.box);
        } else {
            EXPECT_FALSE(catcher_->Messages()[0].empty());
            EXPECT_EQ(catcher_->Messages()[0].find("No Vemo device answered"), std::string::npos);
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
    WriteFileText(store, "[LastUsed/Window]\nX=40\nY=30\nWidth=5000\nHeight=700\n");
    wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, store));
    OpenFrame();
    const wxRect shown = frame_->GetRect();
    CloseFrame();  // the window was not moved: it stores what it restored
    EXPECT_EQ(shown.height, 700);
    EXPECT_LT(shown.width, 5000);  // implausible width: the default instead

    wxConfigBase* config = wxConfigBase::Get(false);
    EXPECT_EQ(config->ReadLong("LastUsed/Window/Width", -1), shown.width);
    EXPECT_EQ(config->ReadLong("LastUsed/Window/Height", -1), 700);
    EXPECT_FALSE(config->ReadBool("LastUsed/Window/Maximized", true));
}

TEST_F(MainFrameTest, ShowLogFilesWithoutAnOpenerNamesTheFolderInABox) {
    // No program to open folders: PATH holds only an empty folder.
    fs::create_directories(tmp_ / "empty-bin");
    const std::string path = std::getenv("PATH");
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    ASSERT_TRUE(PumpUntil([&] { return !catcher_->Messages().empty(); }, 2000));
    const size_t before = catcher_->Messages().size();
    setenv("PATH", (tmp_ / "empty-bin").c_str(), 1);
    wxCommandEvent command(wxEVT_MENU, MainFrameGUI::ID_SHOW_LOG_FILES);
    frame_->ProcessWindowEvent(command);
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(catcher_->Messages().size(), before + 1);
    EXPECT_EQ(catcher_->Messages().back(),
              "No program to show folders was found.\nThe log files are in the folder\n" +
                  tmp_ / "root/Logs/");
}

// Nobody answers a box after a signal: the program ends it as cancelled and
// closes as the close box does, with the device's closing sequence.
TEST_F(MainFrameTest, CloseOnRequestEndsAnOpenBoxAndClosesTheDevice) {
    StartSim();
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    catcher_.reset();  // this box really shows
    ASSERT_EQ(sim_->Control("err-param INIT").rfind("OK", 0), 0u);
    wxTimer request;
    std::chrono::steady_clock::time_point asked;
    request.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        asked = std::chrono::steady_clock::now();
        frame_->CloseOnRequest();
    });
    request.StartOnce(500);
    // "Init Device!" fails: the window's guard shows the error box, and the
    // request comes while it waits.
    Click(MainFrameGUI::ID_INIT_DEVICE);
    ASSERT_TRUE(PumpUntil([&] { return !frame_; }, 5000)) << "still open";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    RecordProperty("seconds_to_closed", std::to_string(seconds));
    EXPECT_LT(seconds, 2.0);
    // The closing sequence disarmed the device's watchdog; a program that
    // merely vanished would leave it to trip ("Watchdog Alert", 0x40) after 5 s.
    PumpFor(6500);
    const std::string status = sim_->Control("status");
    EXPECT_NE(status.find("status=0x0000"), std::string::npos) << status;
}

}  // namespace
