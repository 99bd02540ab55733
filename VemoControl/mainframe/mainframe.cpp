/*
 * Runs the main window's life around the device session it owns. The constructor sizes every text,
 * fits the window, restores its geometry and hides all panels; the first idle event then starts
 * the tick timer and the device search. Each timer tick asks the session for status and rates and
 * routes them to the status line, rate texts, strip chart and lab record. A failing connect or
 * tick drops the device, shows the disconnected view and rethrows. Closing is deferred through
 * closePending_ while a modal loop runs, and closing_ disables the device commands through the
 * update-UI handlers.
 */
#include "mainframe/mainframe.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/gdicmn.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "platform/showfolder.h"
#include "app/logging.h"
#include "connect/commsettings.h"
#include "dialogs/backgroundtaskdlg.h"
#include "help/showhelp.h"
#include "mainframe/bitmappanel.h"
#include "mainframe/interfacestate.h"
#include "mainframe/paramslayout.h"
#include "mainframe/stripchartscale.h"
#include "mainframe/windowgeometry.h"
#include "report/pagesetup.h"
#include "session/searchvemoproc.h"
#include "session/statusline.h"
#include "util/log.h"
#include "util/rootfolder.h"

namespace {

constexpr int kTimerId = 1;

const wxColour kStatusOk(0, 128, 0);
const wxColour kStatusAlarm(255, 0, 0);

}  // namespace

MainFrame::MainFrame()
    : ExceptionGuard<MainFrameGUI>(_("Vemo Control")),
      timer_(this, kTimerId),
      stripChartView_(stripChart_) {
    // The log is opened first, so that its header is the first line written.
    logging_ = std::make_unique<Logging>(wxT("VemoControl"));
    wxLog::EnableLogging(true);
    wxLog::SetLogLevel(wxLOG_Max);
    Logging::WriteLine(LogHeaderText());

    // statusLine_ keeps the status text unwrapped; WrapStatusText always starts again from this
    // text.
    statusLine_ = statusText_->GetLabel();
    // Each text gets its minimum size before Fit, so the fitted window holds every text whole,
    // including the statistics that LoadLabSettings may show.
    SizeRateTexts();
    SizeLabTexts();
    LoadLabSettings();
    SizeValueFields();
    SizeStatusText();
    Fit();
    // RestoreGeometry grows the stored size to GetMinSize, so the minimum size must be set before
    // it runs.
    SetMinSizeFromLayout();
    RestoreGeometry(GetSize());
    CreateHelp();
    PageSetup::LoadPageSetup(kDefaultPageMargins.left, kDefaultPageMargins.top, kDefaultPageMargins.right,
                             kDefaultPageMargins.bottom);

    // The panels are hidden only after Fit, so the fitted size covers the connected view.
    disconnectedPanel_->Hide();
    paramPanel_->Hide();
    ratePanel_->Hide();
    chartPanel_->Hide();
    Layout();
    ResetStripChart();
    // Handlers are bound last: no idle or timer event reaches a window that is only partly built.
    BindEvents();
    BindLabCommands();
}

MainFrame::~MainFrame() {
    // Stopping the timer first keeps a tick from running while the device is being dropped.
    timer_.Stop();
    {
        // wxLogNull silences wx logging for this block only; the teardown steps run without log
        // output or message boxes.
        wxLogNull quiet;
        DropDevice();
        DeleteHelpController();
        PageSetup::SavePageSetup();
        SaveGeometry();
    }
    // The log closes only after every step above has run.
    logging_.reset();
}

void MainFrame::EndSession() {
    timer_.Stop();
    // Set before anything else, so the update-UI handlers disable device commands from here on.
    closing_ = true;
    {
        wxLogNull quiet;
        DropDevice();
        PageSetup::SavePageSetup();
        SaveGeometry();
        // The settings are flushed now, since the process may end as soon as this method returns.
        if (wxConfigBase* config = wxConfigBase::Get(false))
            config->Flush();
    }
    logging_.reset();
    CloseOnRequest();
}

void MainFrame::BindEvents() {
    Bind(wxEVT_IDLE, &MainFrame::OnIdle, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(wxEVT_TIMER, &MainFrame::OnTimer, this, kTimerId);
    // One update handler serves all six device commands; IsCommandEnabled tells them apart by id.
    for (int id : kDeviceCommandIds)
        Bind(wxEVT_UPDATE_UI, &MainFrame::OnUpdateCommand, this, id);
    Bind(wxEVT_MENU, &MainFrame::OnQuit, this, wxID_EXIT);
    Bind(wxEVT_MENU, &MainFrame::OnShowLogFiles, this, ID_SHOW_LOG_FILES);
    Bind(wxEVT_BUTTON, &MainFrame::OnRetryConnection, this, ID_RETRY_CONNECTION);
    Bind(wxEVT_BUTTON, &MainFrame::OnInitDevice, this, ID_INIT_DEVICE);
    // Bound on the chart window itself: its size, not the frame's, decides whether the chart view
    // has to be resized.
    stripChart_->Bind(wxEVT_SIZE, &MainFrame::OnChartSize, this);
    BindParameterCommands();
    BindReportCommands();
    BindSetupCommands();
    BindFirmwareCommands();
    BindProcedureCommands();
    BindHelpCommands();
    statusText_->Bind(wxEVT_SIZE, &MainFrame::OnStatusSize, this);
    paramPanel_->Bind(wxEVT_SIZE, &MainFrame::OnParamPanelSize, this);
}

void MainFrame::RestoreGeometry(const wxSize& defaultSize) {
    wxConfigBase* config = wxConfigBase::Get(false);
    // Without a settings store the window keeps its fitted size and position.
    if (!config)
        return;
    bool maximized = false;
    const WindowGeometry stored = ReadWindowGeometry(*config, defaultSize.x, defaultSize.y, maximized);
    const wxSize screen = wxGetDisplaySize();
    // The stored geometry is checked against the current display size, with the fitted size as the
    // fallback.
    const WindowGeometry g =
        PlausibleGeometry(stored, defaultSize.x, defaultSize.y, screen.x, screen.y);
    // A size stored by a run in a more compact language would cut texts.
    wxSize size(g.width, g.height);
    size.IncTo(GetMinSize());
    SetSize(g.x, g.y, size.x, size.y);
    // Maximized after the normal rectangle has been set, so that restoring returns to the stored
    // size.
    if (maximized)
        Maximize(true);
}

void MainFrame::SaveGeometry() {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return;
    const wxRect rect = GetRect();
    WriteWindowGeometry(*config, WindowGeometry{rect.x, rect.y, rect.width, rect.height},
                        IsMaximized());
}

void MainFrame::DropDevice() {
    // The lab record ends before the session drops the device; the file's path stays behind for
    // OfferToResumeRecording.
    EndLabOnDrop();
    session_.Drop();
    keepAwake_.Release();
}

void MainFrame::ShowDisconnected() {
    paramPanel_->Hide();
    ratePanel_->Hide();
    chartPanel_->Hide();
    disconnectedPanel_->Show();
    Layout();
    Refresh();
    // Updates the menus at once instead of at the next idle event, so the device commands are
    // disabled as soon as the device is gone.
    UpdateWindowUI();
}

void MainFrame::ShowConnected() {
    // A new connection starts a new measurement: nothing of an earlier
    // device's rates or status may leak into it.
    session_.ResetLive();
    for (wxStaticText* text : rateText_)
        text->SetLabel(wxEmptyString);
    // The start value again: UpdateLiveDisplay then shows the first status of the new device, even
    // when it equals the last one of the earlier device.
    lastStatus_ = 0xFFFF;

    disconnectedPanel_->Hide();
    paramPanel_->Show();
    ratePanel_->Show();
    chartPanel_->Show();
    Layout();
    ResetStripChart();
}

void MainFrame::RefreshDeviceState() {
    if (!session_.IsConnected())
        return;
    session_.RefreshState();
    UpdateParamsDisplay(session_.ChannelParameters());
}

void MainFrame::UpdateParamsDisplay(const OpParameters& parameters) {
    const OpParameters& shown = parameters;
    // The detector type picks which fields the grid shows; the energy levels are written only when
    // the layout shows them.
    const ParamsLayout layout = ParamsLayoutFor(session_.DetectorType());
    paramGrid_.ShowLayout(layout);
    for (int channel = 0; channel < 2; ++channel) {
        const OpParameters::Channel& p = shown[channel];
        ParamRow& row = paramGrid_.row[channel];
        row.bkg->ChangeValue(wxString::Format(wxT("%1.2lf"), p.bkg));
        row.smooth->ChangeValue(wxString::Format(wxT("%d"), p.smooth));
        row.range->ChangeValue(wxString::Format(wxT("%d"), p.range));
        if (layout.showEnergy) {
            row.lowerLevel->ChangeValue(wxString::Format(wxT("%d"), p.lowerLevel));
            row.upperLevel->ChangeValue(wxString::Format(wxT("%d"), p.upperLevel));
        }
        row.output->SetValue(p.enable);
        // The output's label depends on both channels' enable flags, so it is built from shown[0]
        // and shown[1] on each pass.
        row.output->SetLabel(AnalogOutputName(channel, shown[0].enable, shown[1].enable));
        legend_[channel]->Show(p.enable);
        legend_[channel]->SetLabel(StripChartScale::LegendText(channel, p.range));
    }
    // Rate A follows channel A's enable flag, while rate B follows the detector layout only.
    rateLabel_[0]->Show(shown[0].enable);
    rateText_[0]->Show(shown[0].enable);
    rateLabel_[1]->Show(layout.showRateB);
    rateText_[1]->Show(layout.showRateB);
    // The legends may have been shown or hidden, so the chart panel is laid out first, then the
    // frame.
    chartPanel_->Layout();
    Layout();
}

void MainFrame::ResetStripChart() {
    stripChartView_.Reset();
}

void MainFrame::UpdateLiveDisplay(const DeviceSession::TickResult& tick) {
    // Only a changed status is shown; unchanged ticks leave the wrapped status text and the button
    // alone.
    if (tick.status && *tick.status != lastStatus_)
        ShowStatus(*tick.status);
    if (tick.rates)
        UpdateRateDisplay(*tick.rates);
}

void MainFrame::ShowStatus(int flags) {
    const StatusLine::Line line = StatusLine::Build(flags);
    statusText_->SetForegroundColour(line.ok ? kStatusOk : kStatusAlarm);
    // Layout runs only when the button's visibility changes; Keep leaves both alone.
    if (line.initButton != StatusLine::InitButton::Keep) {
        initDeviceButton_->Show(line.initButton == StatusLine::InitButton::Show);
        Layout();
    }
    statusLine_ = line.text;
    WrapStatusText();
    // Recorded last, after the new status has been shown.
    lastStatus_ = flags;
}

void MainFrame::UpdateRateDisplay(const DeviceSession::Rates& rates) {
    const OpParameters& parameters = session_.ChannelParameters();
    double level[2];
    for (int channel = 0; channel < 2; ++channel) {
        const OpParameters::Channel& p = parameters[channel];
        rateText_[channel]->SetLabel(wxString::Format(wxT("%1.1lf cps"), rates.channel[channel]));
        // Each channel's rate is scaled to a chart level using its range and enable flag; both
        // levels go into one chart column.
        level[channel] = StripChartScale::Level(rates.channel[channel], p.enable, p.range);
    }
    stripChartView_.AddColumn(level[0], level[1]);
    // Alarms and recording come after the display has been updated, so a failing write still
    // leaves this tick's rates shown.
    ShowLab(rates);
}

void MainFrame::OnIdle(wxIdleEvent& event) {
    // Skip lets the other idle handlers run too.
    event.Skip();
    if (closePending_ && !modals_.IsModalOpen()) {
        closePending_ = false;
        Close();
        return;
    }
    // A box still open (say, why the firmware command refused a file) runs
    // its own loop with idle events: the search waits until it is closed.
    if (initialised_ || modals_.IsModalOpen())
        return;
    // Set before the search, whose modal task sends idle events back here; without it the search
    // would start again inside itself.
    initialised_ = true;
    UpdateWindowUI();
    // Started before the search, so that a search that ends in an error box
    // still leaves the live display running for a later "Retry Connection".
    timer_.Start(DeviceSession::kTickMs, wxTIMER_CONTINUOUS);
    InitDevices();
}

void MainFrame::OnClose(wxCloseEvent& event) {
    // While a modal dialog runs (the search's dialog, an error box) a handler
    // of this window is still on the stack: close once it has returned.
    if (event.CanVeto() && modals_.IsModalOpen()) {
        event.Veto();
        closePending_ = true;
        return;
    }
    closing_ = true;
    UpdateWindowUI();
    Destroy();
}

void MainFrame::OnTimer(wxTimerEvent&) {
    // Without a device the timer keeps running and does nothing.
    if (!session_.IsConnected())
        return;
    // Held on every tick while a device is connected.
    keepAwake_.Hold();
    DeviceSession::TickResult tick;
    try {
        tick = session_.Tick();
    } catch (...) {
        // A failing tick ends the connection and shows the disconnected view before the exception
        // goes on up.
        DropDevice();
        ShowDisconnected();
        throw;
    }
    UpdateLiveDisplay(tick);
}

bool MainFrame::InterfaceEnabled(int commandId) const {
    // A snapshot taken per update event, so a change of connection or detector type shows in the
    // menus at the next update.
    return IsCommandEnabled(commandId, InterfaceState{closing_, session_.IsConnected(), session_.DetectorType()});
}

void MainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
    event.Enable(InterfaceEnabled(event.GetId()));
}

void MainFrame::OnQuit(wxCommandEvent&) {
    // A close that can be vetoed, so OnClose may defer it behind an open modal dialog.
    Close(false);
}

void MainFrame::OnShowLogFiles(wxCommandEvent&) {
    // The system's file manager, started without waiting and without a shell.
    const wxString folder = GetLogFolder();
    // ShowFolder reports whether a program could be started; only on failure is the folder named
    // in a message box.
    if (ShowFolder(folder))
        return;
    VEMO_LOG("mainframe", "MainFrame::OnShowLogFiles")("Cannot open the log folder %s", folder);
    wxMessageBox(wxString::Format(_("No program to show folders was found.\n"
                                    "The log files are in the folder\n%s"),
                                  folder),
                 GetTitle(), wxOK | wxICON_INFORMATION, this);
}

void MainFrame::OnRetryConnection(wxCommandEvent&) {
    InitDevices();
}

void MainFrame::OnInitDevice(wxCommandEvent&) {
    // Without a device the button's click does nothing.
    if (!session_.IsConnected())
        return;
    session_.InitDevice();
    // The panel shows the parameters the session holds after the init.
    UpdateParamsDisplay(session_.ChannelParameters());
}

void MainFrame::OnChartSize(wxSizeEvent& event) {
    // Skip lets the sizer machinery handle the resize as well.
    event.Skip();
    // The history on screen is what the user is watching: a resize keeps it.
    if (chartPanel_->IsShown() && stripChartView_.NeedsReset())
        stripChartView_.Resize();
}

void MainFrame::OnStatusSize(wxSizeEvent& event) {
    event.Skip();
    WrapStatusText();
}

void MainFrame::CloseOnRequest() {
    // Nobody is there to answer the open boxes: they end as cancelled, and
    // the close deferred behind them follows on the next idle event.
    modals_.CancelAll();
    Close();
}

void MainFrame::InitDevices() {
    const CommSettings settings = ReadSearchSettings();
    // With a device already connected only the menus are refreshed; no new search runs.
    if (!session_.IsConnected()) {
        // The search object lives past the task, so that its error text can be read afterwards.
        SearchVemoProc search(settings);
        if (RunBackgroundTask(this, search, SearchMessage())) {
            // May throw; ConnectDevice switches to the disconnected view first.
            ConnectDevice(settings);
        } else {
            ShowDisconnected();
            // A probe error has had its box; silence would leave the user
            // guessing whether anything was tried at all.
            if (search.ErrorText().empty())
                wxMessageBox(NoDeviceAnsweredText(settings), GetTitle(), wxOK | wxICON_ERROR, this);
        }
        Layout();
        Refresh();
    }
    UpdateWindowUI();
}

wxString MainFrame::SearchMessage() const {
    return _("Searching device...") + wxT("\n") + _("This process may need some seconds.");
}

void MainFrame::ConnectDevice(const CommSettings& settings) {
    try {
        session_.Connect(settings);
    } catch (...) {
        DropDevice();
        ShowDisconnected();
        throw;
    }
    // The parameters are shown before the panels appear, so the view never shows an earlier
    // device's values.
    UpdateParamsDisplay(session_.ChannelParameters());
    ShowConnected();
    // Only after the connected view is showing; a recording cut off by a lost device can then
    // continue into the same file.
    OfferToResumeRecording();
}
