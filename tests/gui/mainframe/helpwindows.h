#pragma once

// The program's windows, each with its help page and how a test opens it
// from the main window against vemo-sim. The walk is called while the window
// is shown. One row per window: a new dialog is one more row.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/radiobut.h>

#include "dialogdriver.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/backgroundtaskdlg.h"
#include "dialogs/bkgmeasprogressdlg.h"
#include "dialogs/energycaldlg.h"
#include "dialogs/changelanguagedialog.h"
#include "dialogs/commsetupdlg.h"
#include "dialogs/discoveripresultsdlg.h"
#include "dialogs/vemoopparamsdlg.h"
#include "dialogs/vemosystemparametersdlg.h"
#include "guiloop.h"
#include "mainframe/mainframe.h"
#include "simprocess.h"

namespace helpwindows {

// What an opener works with: the main window, connected to the simulator.
struct World {
    MainFrame* frame;
    SimProcess* sim;
};

using Walk = std::function<void(wxWindow*)>;
using Opener = std::function<void(const World&, const Walk&)>;

struct WindowRow {
    const char* window;
    const char* page;   // topic of the help page, without ".html"
    const char* image;  // its picture in the help: images/<image>.png
    Opener open;
    std::set<std::string> valueNames;  // controls that show values, not labels
};

inline void SendMenu(wxWindow* frame, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(event);
}

inline void PressFrameButton(wxWindow* frame, int id) {
    wxWindow* button = wxWindow::FindWindowById(id, frame);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// The dialog a menu command or button of the main window opens.
template <class D>
Opener ByCommand(int id, bool button = false) {
    return [id, button](const World& world, const Walk& walk) {
        DialogDriver<D> driver([&](D& d) { walk(&d); });
        if (button)
            PressFrameButton(world.frame, id);
        else
            SendMenu(world.frame, id);
        EXPECT_TRUE(driver.Ran()) << "no dialog for command " << id;
    };
}

// The "Please wait" dialog of the device search that follows a confirmed
// communication setup. The simulator answers late meanwhile, so the search
// lasts long enough for a look at the dialog.
inline void OpenPleaseWait(const World& world, const Walk& walk) {
    struct Walker : wxModalDialogHook {
        explicit Walker(const Walk& w) : walk(w) { Register(); }
        ~Walker() override { Unregister(); }
        int Enter(wxDialog* dialog) override {
            if (dynamic_cast<BackgroundTaskDlg*>(dialog))
                dialog->CallAfter([this, dialog] {
                    ran = true;
                    walk(dialog);
                });
            return wxID_NONE;
        }
        void Exit(wxDialog*) override {}
        const Walk& walk;
        bool ran = false;
    } walker(walk);
    world.sim->Control("late 100");
    DialogDriver<Connection::CommSetupDlg> confirm([](Connection::CommSetupDlg& d) {
        // The simulator is reached through its USB tunnel.
        auto* usb = dynamic_cast<wxRadioButton*>(d.FindWindow(Connection::CommSetupDlg::ID_USB));
        ASSERT_NE(usb, nullptr);
        usb->SetValue(true);
        PressOk(d);
    });
    SendMenu(world.frame, MainFrame::ID_COMM_SETUP);
    world.sim->Control("late 0");
    EXPECT_TRUE(walker.ran) << "no \"Please wait\" dialog seen";
}

inline void OpenDiscoveryResults(const World& world, const Walk& walk) {
    DiscoverIPResultsDlg dialog(world.frame, {DiscoverResult{0x1401A8C0, "VEMO-1234", "3E:91:5B:00:01:02"}});
    DialogDriver<DiscoverIPResultsDlg> driver([&](DiscoverIPResultsDlg& d) { walk(&d); });
    dialog.ShowModal();
    EXPECT_TRUE(driver.Ran());
}

inline const std::vector<WindowRow>& Windows() {
    static const std::vector<WindowRow> rows = {
        {"main window", "MainWindow", "mainwindow", [](const World& w, const Walk& walk) { walk(w.frame); },
         {"rateA", "rateB", "status", "legendA", "legendB"}},
        {"please wait", "PleaseWait", "pleasewait", OpenPleaseWait, {}},
        {"about box", "AboutBox", "about", ByCommand<AboutDlg>(wxID_ABOUT), {"aboutInfo", "aboutVersion"}},
        {"language dialog", "ChangeLanguagedialogbox", "changelanguage",
         ByCommand<ChangeLanguageDialog>(MainFrame::ID_CHANGE_LANGUAGE), {}},
        {"communication setup", "CommunicationSetup", "commsetup",
         ByCommand<Connection::CommSetupDlg>(MainFrame::ID_COMM_SETUP), {}},
        {"discovery results", "CommunicationSetup", "discoverresults", OpenDiscoveryResults, {}},
        {"operational parameters", "OperationalParameters", "opparams",
         ByCommand<VemoOpParamsDlg>(MainFrame::ID_CHANGE_PARAMETERS, true), {}},
        {"system parameters", "SystemParameters", "sysparams",
         ByCommand<VemoSystemParametersDlg>(MainFrame::ID_SYSTEM_PARAMETERS), {}},
        {"background measurement", "BackgroundMeasurement", "bkgmeas",
         ByCommand<BkgMeasProgressDlg>(MainFrame::ID_BACKGROUND_MEASUREMENT),
         {"progressStatus", "bkgRateA", "bkgRateB", "bkgUncertaintyA", "bkgUncertaintyB"}},
        {"energy calibration", "EnergyCalibration", "energycal",
         ByCommand<EnergyCalDlg>(MainFrame::ID_ENERGY_CALIBRATION), {}},
    };
    return rows;
}

}  // namespace helpwindows
