#pragma once

#include <memory>

#include <wx/timer.h>

#include "app/exceptionguard.h"
#include "mainframe/mainframegui.h"
#include "mainframe/modaltracker.h"
#include "mainframe/stripchart.h"
#include "platform/keepawake.h"
#include "lab/csvrecord.h"
#include "lab/ratealarm.h"
#include "session/devicesession.h"
#include "device/opparameters.h"

class Logging;
struct BackgroundResult;
struct CalibrationResult;
struct CommSettings;
namespace Report {
class Document;
}
struct EnergyCalSettings;
struct PdfMetadata;
class QcRecorder;
struct Conclusion;
namespace Vemo {
class Box;
}

// The program's main window: a view of the device session it owns. It runs
// the device search, shows the device's operational parameters, live count
// rates, status and strip chart, and offers the program's commands.
// Everything here runs on the main thread; the session decides what is sent
// to the device and what the rates are.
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
    // Shows what one live tick found: the status line when the status
    // changed, the rates and a chart column once a second.
    void UpdateLiveDisplay(const DeviceSession::TickResult& tick);
    void UpdateRateDisplay(const DeviceSession::Rates& rates);

    // The connected device, or nullptr.
    Vemo::Box* GetDevice() const { return session_.Device(); }
    DeviceSession& GetSession() { return session_; }

    // Parameter files (parametercommands.cpp). Save writes the shown
    // parameters; Load accepts the whole file or throws, then shows the
    // values and sends them; true when a device took them.
    void SaveParameters(const wxString& path);
    bool LoadParameters(const wxString& path);
    // Through the session; the panel shows what the session took.
    void WriteChannelParameters(const OpParameters& parameters);

    // The configuration report of the connected device (reportcommands.cpp);
    // nullptr without one. SaveReportPdf writes it as a PDF file.
    std::unique_ptr<Report::Document> BuildReport() const;
    void SaveReportPdf(const wxString& path);

    // Closes as the close box does when nobody is there to answer (a
    // signal): open boxes and dialogs end as cancelled first.
    void CloseOnRequest();
    // The user's session ends (logoff, shutdown): the system may end the
    // process as soon as this returns, whatever waits below on the stack.
    // What the window's end would do is done now: the device closed
    // properly, page setup and geometry kept, the log closed. The window
    // then closes as on request, should the process live on.
    void EndSession();

    // The lab record (labcommands.cpp). Recording writes every rates record
    // to the file from the next one on; throws when the file cannot be
    // written. Alarm settings are kept in the user settings store.
    void StartRecording(const wxString& path, Lab::LineFile::Start start);
    void StopRecording();
    bool IsRecording() const { return recorder_ != nullptr; }
    void SetAlarmSettings(const Lab::AlarmSettings& settings);
    void ShowStatistics(bool show);

private:
    void BindEvents();
    // Sizing that keeps every text whole in any language (mainframesizing.cpp).
    void SizeRateTexts();
    bool SizeValueFields();  // true when a field had to grow
    void SizeStatusText();
    void SetMinSizeFromLayout();
    void WrapStatusText();
    void RestoreGeometry(const wxSize& defaultSize);
    void SaveGeometry();
    void ConnectDevice(const CommSettings& settings);
    wxString SearchMessage() const;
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

    void BindParameterCommands();
    wxString ChooseParameterFile(bool save);
    void OnSystemParameters(wxCommandEvent& event);
    void OnChangeParameters(wxCommandEvent& event);
    void OnLoadParameters(wxCommandEvent& event);
    void OnSaveParameters(wxCommandEvent& event);

    void BindReportCommands();
    wxString ChooseReportPdf(int serial);
    PdfMetadata ReportPdfMetadata(const Report::Document& report) const;
    void SaveReportPdf(std::unique_ptr<Report::Document> report, const PdfMetadata& metadata, const wxString& path);
    void OnPrint(wxCommandEvent& event);
    void OnPrintPreview(wxCommandEvent& event);
    void OnSaveReportPdf(wxCommandEvent& event);
    void OnPageSetup(wxCommandEvent& event);
    void OnUpdateReportCommand(wxUpdateUIEvent& event);
    void BindHelpCommands();
    void CreateHelp();
    void OnAbout(wxCommandEvent& event);
    void OnHelpContents(wxCommandEvent& event);
    void OnChangeLanguage(wxCommandEvent& event);
    void BindSetupCommands();
    void OnCommSetup(wxCommandEvent& event);
    // The firmware update (firmwarecommands.cpp); true when it completed.
    void BindFirmwareCommands();
    void OnUpdateFirmware(wxCommandEvent& event);
    bool UpdateFirmware();
    void BindLabCommands();
    // Before the window is fitted: the statistics shown take their room.
    void LoadLabSettings();
    void SizeLabTexts();
    void ShowLab(const DeviceSession::Rates& rates);
    void EndLabOnDrop();
    void OfferToResumeRecording();
    void RefitAfterLayoutChange();
    void OnRecordStart(wxCommandEvent& event);
    void OnRecordStop(wxCommandEvent& event);
    void OnRateAlarms(wxCommandEvent& event);
    void OnShowStatistics(wxCommandEvent& event);
    void OnQcHistory(wxCommandEvent& event);
    void OnUpdateLabCommand(wxUpdateUIEvent& event);
    // Measurement procedures (procedurecommands.cpp). The Completed handlers
    // are the one place a finished result is taken, accepted or not.
    void BindProcedureCommands();
    void OnBackgroundMeasurement(wxCommandEvent& event);
    void OnBackgroundCompleted(const QcRecorder& recorder, const BackgroundResult& result, bool accepted);
    void OnEnergyCalibration(wxCommandEvent& event);
    bool AskCalibrationEnergy(int& energy, int& countTime);
    void RunCalibration(const EnergyCalSettings& settings);
    void OnCalibrationCompleted(const QcRecorder& recorder, const CalibrationResult& result, bool accepted);
    // An accepted result the device does not hold, or an unwritten QC entry,
    // is the user's to hear.
    static void ReportConclusion(const Conclusion& conclusion);

    void OnStatusSize(wxSizeEvent& event);
    void OnParamPanelSize(wxSizeEvent& event);

    DeviceSession session_;
    std::unique_ptr<Logging> logging_;
    wxTimer timer_;
    bool initialised_ = false;
    bool closing_ = false;
    bool closePending_ = false;  // close asked for while a modal loop ran
    int lastStatus_ = 0xFFFF;
    wxString statusLine_;  // unwrapped
    StripChart stripChartView_;
    KeepAwake keepAwake_;
    ModalTracker modals_;

    std::unique_ptr<Lab::CsvRecorder> recorder_;
    wxString droppedRecording_;  // the file a dropped device's recording went to
    Lab::RateAlarm alarm_;
    bool alarmSound_ = false;
    bool showStatistics_ = false;
};
