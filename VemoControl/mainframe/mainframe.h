#pragma once

#include <memory>

#include <wx/timer.h>

#include "app/exceptionguard.h"
#include "mainframe/countring.h"
#include "mainframe/mainframegui.h"
#include "mainframe/modaltracker.h"
#include "mainframe/ratesmoother.h"
#include "mainframe/stripchart.h"
#include "platform/keepawake.h"
#include "teskprotocol/opparameters.h"

class Logging;
struct CommSettings;
namespace Vemo {
class Box;
}

// The program's main window. It owns the device while one is connected, shows
// its operational parameters, live count rates, status and strip chart, and
// offers the program's commands. Everything here runs on the main thread; the
// device's protocol thread is reached only through the device's blocking
// calls and its live-data queue.
class MainFrame : public ExceptionGuard<MainFrameGUI> {
public:
    // Page margins in millimetres the configuration report starts with.
    struct PageMargins {
        int left, top, right, bottom;
    };
    static constexpr PageMargins kDefaultPageMargins{20, 10, 10, 10};

    MainFrame();
    ~MainFrame() override;

    // Device search: probe behind the "Please wait" dialog, then connect and
    // show the connected view, or show the disconnected view. Throws (after
    // switching to the disconnected view) when the found device fails to
    // initialise.
    void InitDevices();
    void ShowDisconnected();
    // Re-reads system and operational parameters of the device, if any.
    void RefreshDeviceState();
    void UpdateParamsDisplay(const OpParameters& parameters);
    void ResetStripChart();
    // Takes at most one live-data record; every tenth updates the rates.
    void UpdateLiveDisplay();
    // counts per second of channel A, B and the input (CNTI1)
    void UpdateRateDisplay(double cntA, double cntB, double cntI1);

    // The connected device, or nullptr.
    Vemo::Box* GetDevice() const { return device_.get(); }

private:
    void BindEvents();
    void SizeRateTexts();
    void RestoreGeometry(const wxSize& defaultSize);
    void SaveGeometry();
    void ConnectDevice(const CommSettings& settings);
    void ShowConnected();
    void DropDevice();
    void ShowStatus(int flags);
    bool InterfaceEnabled(int commandId) const;

    void OnIdle(wxIdleEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnShowLogFiles(wxCommandEvent& event);
    void OnRetryConnection(wxCommandEvent& event);
    void OnInitDevice(wxCommandEvent& event);
    void OnChartSize(wxSizeEvent& event);

    std::unique_ptr<Vemo::Box> device_;
    std::unique_ptr<Logging> logging_;
    wxTimer timer_;
    int tickCount_ = 0;
    double deadTime_ = 0.0;  // seconds
    OpParameters params_;
    int detectorType_ = 0;
    bool initialised_ = false;
    bool closing_ = false;
    bool closePending_ = false;  // close asked for while a modal loop ran
    int lastStatus_ = 0xFFFF;
    CountRing counts_;
    RateSmoother smoothing_[2];
    StripChart stripChartView_;
    KeepAwake keepAwake_;
    ModalTracker modals_;
};
