#pragma once

// The main window in this process against vemo-sim: one program world per
// test, the window, a catcher for its message boxes, and readings of its
// controls and chart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

#include <wx/config.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/translation.h>
#include <wx/weakref.h>

#include "dialogs/backgroundtaskdlg.h"
#include "guiloop.h"
#include "mainframe/interfacestate.h"
#include "mainframe/mainframe.h"
#include "programworld.h"
#include "simprocess.h"
#include "tempdir.h"

// Simulated device: dead time 100 us (DEADTIME in ns), so the correction is
// about a third; backgrounds of 200 and 300 cps; one-second rates.
inline const std::vector<std::string> kSimArgs = {
    "--param", "DEADTIME=100000", "--param", "BKGCHA=20000", "--param", "BKGCHB=30000",
    "--param", "SMOOTHCHA=1",     "--param", "SMOOTHCHB=1"};
inline constexpr double kBkg[2] = {200.0, 300.0};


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
        if (dynamic_cast<BackgroundTaskDlg*>(dialog) && !IsNetworkSearch(dialog))
            onOpen_();
        return wxID_NONE;
    }
    // "Detect!" waits for the network discovery in the same kind of window.
    static bool IsNetworkSearch(wxDialog* dialog) {
        for (wxWindow* child : dialog->GetChildren())
            if (child->GetLabel() == wxGetTranslation("Searching the local networks..."))
                return true;
        return false;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void()> onOpen_;
};

inline double ParseRate(const wxString& text) {
    double rate = -1;
    text.BeforeFirst(' ').ToCDouble(&rate);
    return rate;
}

// Rows of column x of the chart bitmap drawn in a colour. The drawing is
// anti-aliased, so a pixel counts when it is much nearer to the colour than
// to the grey background.
inline std::vector<int> RowsInColour(const wxImage& image, int x, const wxColour& colour) {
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
