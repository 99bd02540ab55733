#include "mainframe/mainframe.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/gdicmn.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/logging.h"
#include "mainframe/bitmappanel.h"
#include "mainframe/interfacestate.h"
#include "mainframe/paramslayout.h"
#include "mainframe/statusline.h"
#include "mainframe/stripchartscale.h"
#include "mainframe/windowgeometry.h"
#include "teskprotocol/vemo/actualdata.h"
#include "teskprotocol/vemo/box.h"
#include "teskprotocol/vemo/systemparameters.h"
#include "util/log.h"

namespace {

constexpr int kTimerId = 1;
constexpr int kTickMs = 50;
// The device's host watchdog trips after a few seconds without "WATCHDOG" 1;
// once a second keeps it well clear of that.
constexpr int kWatchdogTicks = 20;

// Room for the static border and GTK's padding around a rate text.
const wxSize kRateTextMargin(8, 4);

const wxColour kStatusOk(0, 128, 0);
const wxColour kStatusAlarm(255, 0, 0);

}  // namespace

MainFrame::MainFrame()
    : ExceptionGuard<MainFrameGUI>(_("Vemo Control")),
      timer_(this, kTimerId),
      stripChartView_(stripChart_) {
    logging_ = std::make_unique<Logging>(wxT("VemoControl"));
    wxLog::EnableLogging(true);
    wxLog::SetLogLevel(wxLOG_Max);
    Logging::WriteLine(LogHeaderText());

    // The rate fields keep the width of ten digits at 20 pt, so the layout
    // does not jump as the rates change.
    SizeRateTexts();
    Fit();
    RestoreGeometry(GetSize());

    counts_.Clear();
    disconnectedPanel_->Hide();
    paramPanel_->Hide();
    ratePanel_->Hide();
    chartPanel_->Hide();
    Layout();
    ResetStripChart();
    BindEvents();
}

MainFrame::~MainFrame() {
    timer_.Stop();
    {
        wxLogNull quiet;
        DropDevice();
        SaveGeometry();
    }
    logging_.reset();
}

void MainFrame::BindEvents() {
    Bind(wxEVT_IDLE, &MainFrame::OnIdle, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(wxEVT_TIMER, &MainFrame::OnTimer, this, kTimerId);
    for (int id : kDeviceCommandIds)
        Bind(wxEVT_UPDATE_UI, &MainFrame::OnUpdateCommand, this, id);
    Bind(wxEVT_MENU, &MainFrame::OnQuit, this, wxID_EXIT);
    Bind(wxEVT_MENU, &MainFrame::OnShowLogFiles, this, ID_SHOW_LOG_FILES);
    Bind(wxEVT_BUTTON, &MainFrame::OnRetryConnection, this, ID_RETRY_CONNECTION);
    Bind(wxEVT_BUTTON, &MainFrame::OnInitDevice, this, ID_INIT_DEVICE);
    stripChart_->Bind(wxEVT_SIZE, &MainFrame::OnChartSize, this);
}

void MainFrame::SizeRateTexts() {
    wxFont font = rateText_[0]->GetFont();
    font.SetPointSize(20);
    for (wxStaticText* text : rateText_) {
        text->SetFont(font);
        // Measured with the font itself: GTK reports the preferred size of
        // the old font until the new style has been applied.
        text->SetMinSize(text->GetTextExtent(wxT("12345678.9")) + kRateTextMargin);
        text->SetLabel(wxEmptyString);
    }
}

void MainFrame::RestoreGeometry(const wxSize& defaultSize) {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return;
    bool maximized = false;
    const WindowGeometry stored = ReadWindowGeometry(*config, defaultSize.x, defaultSize.y, maximized);
    const wxSize screen = wxGetDisplaySize();
    const WindowGeometry g =
        PlausibleGeometry(stored, defaultSize.x, defaultSize.y, screen.x, screen.y);
    SetSize(g.x, g.y, g.width, g.height);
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
    device_.reset();
    keepAwake_.Release();
}

void MainFrame::ShowDisconnected() {
    paramPanel_->Hide();
    ratePanel_->Hide();
    chartPanel_->Hide();
    disconnectedPanel_->Show();
    Layout();
    Refresh();
    UpdateWindowUI();
}

void MainFrame::ShowConnected() {
    // A new connection starts a new measurement: nothing of an earlier
    // device's rates or status may leak into it.
    counts_.Clear();
    for (RateSmoother& smoothing : smoothing_)
        smoothing.Clear();
    for (wxStaticText* text : rateText_)
        text->SetLabel(wxEmptyString);
    lastStatus_ = 0xFFFF;
    tickCount_ = 0;

    disconnectedPanel_->Hide();
    paramPanel_->Show();
    ratePanel_->Show();
    chartPanel_->Show();
    Layout();
    ResetStripChart();
}

void MainFrame::RefreshDeviceState() {
    if (!device_)
        return;
    device_->ReadSystemParameters();
    detectorType_ = device_->GetDetectorType();
    const auto* parameters = dynamic_cast<const Vemo::SystemParameters*>(device_->GetParameters());
    deadTime_ = parameters ? parameters->deadTime * 1e-6 : 0.0;
    UpdateParamsDisplay(device_->ReadOpParameters());
}

void MainFrame::UpdateParamsDisplay(const OpParameters& parameters) {
    params_ = parameters;
    const ParamsLayout layout = ParamsLayoutFor(detectorType_);
    if (!layout.channelRows)
        params_[0].enable = params_[1].enable = true;

    energyHeader_->Show(layout.showEnergy);
    dotsHeader_->Show(layout.showEnergy);
    keVHeader_->Show(layout.showEnergy);
    outputHeader_->Show(layout.channelRows);
    for (int channel = 0; channel < 2; ++channel) {
        const OpParameters::Channel& p = params_[channel];
        ParamRow& row = paramRow_[channel];
        row.bkg->ChangeValue(wxString::Format(wxT("%1.2lf"), p.bkg));
        row.smooth->ChangeValue(wxString::Format(wxT("%d"), p.smooth));
        row.range->ChangeValue(wxString::Format(wxT("%d"), p.range));
        row.lowerLevel->Show(layout.showEnergy);
        row.dots->Show(layout.showEnergy);
        row.upperLevel->Show(layout.showEnergy);
        if (layout.showEnergy) {
            row.lowerLevel->ChangeValue(wxString::Format(wxT("%d"), p.lowerLevel));
            row.upperLevel->ChangeValue(wxString::Format(wxT("%d"), p.upperLevel));
        }
        row.label->SetLabel(ParamsRowLabel(layout, channel));
        row.output->Show(layout.channelRows);
        row.output->SetValue(p.enable);
        row.output->SetLabel(AnalogOutputName(channel, params_[0].enable, params_[1].enable));
        legend_[channel]->Show(p.enable);
        legend_[channel]->SetLabel(StripChartScale::LegendText(channel, p.range));
    }
    rateLabel_[0]->Show(params_[0].enable);
    rateText_[0]->Show(params_[0].enable);
    rateLabel_[1]->Show(layout.showRateB);
    rateText_[1]->Show(layout.showRateB);
    chartPanel_->Layout();
    Layout();
}

void MainFrame::ResetStripChart() {
    stripChartView_.Reset();
}

void MainFrame::UpdateLiveDisplay() {
    Vemo::ActualData record;
    if (!device_->PollActualData(record))
        return;
    if (record.status != lastStatus_)
        ShowStatus(record.status);
    CountRing::Sums perSecond;
    if (counts_.Add(record.countA, record.countB, record.countI1, perSecond))
        UpdateRateDisplay(perSecond.cntA, perSecond.cntB, perSecond.cntI1);
}

void MainFrame::ShowStatus(int flags) {
    const StatusLine::Line line = StatusLine::Build(flags);
    statusText_->SetForegroundColour(line.ok ? kStatusOk : kStatusAlarm);
    if (line.initButton != StatusLine::InitButton::Keep) {
        initDeviceButton_->Show(line.initButton == StatusLine::InitButton::Show);
        Layout();
    }
    statusText_->SetLabel(line.text);
    lastStatus_ = flags;
}

void MainFrame::UpdateRateDisplay(double cntA, double cntB, double cntI1) {
    const double factor = DeadTimeFactor(cntI1, deadTime_);
    const double counts[2] = {cntA, cntB};
    double level[2];
    for (int channel = 0; channel < 2; ++channel) {
        const OpParameters::Channel& p = params_[channel];
        const double rate = smoothing_[channel].Add(factor * counts[channel], p.smooth, p.bkg);
        rateText_[channel]->SetLabel(wxString::Format(wxT("%1.1lf cps"), rate));
        level[channel] = StripChartScale::Level(rate, p.enable, p.range);
    }
    stripChartView_.AddColumn(level[0], level[1]);
}

void MainFrame::OnIdle(wxIdleEvent& event) {
    event.Skip();
    if (closePending_ && !modals_.IsModalOpen()) {
        closePending_ = false;
        Close();
        return;
    }
    if (initialised_)
        return;
    initialised_ = true;
    UpdateWindowUI();
    // Started before the search, so that a search that ends in an error box
    // still leaves the live display running for a later "Retry Connection".
    timer_.Start(kTickMs, wxTIMER_CONTINUOUS);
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
    if (!device_)
        return;
    keepAwake_.Hold();
    try {
        if (++tickCount_ >= kWatchdogTicks) {
            device_->KickWatchdog();
            tickCount_ = 0;
        }
        UpdateLiveDisplay();
    } catch (...) {
        DropDevice();
        ShowDisconnected();
        throw;
    }
}

bool MainFrame::InterfaceEnabled(int commandId) const {
    return IsCommandEnabled(commandId, InterfaceState{closing_, device_ != nullptr, detectorType_});
}

void MainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
    event.Enable(InterfaceEnabled(event.GetId()));
}

void MainFrame::OnQuit(wxCommandEvent&) {
    Close(false);
}

void MainFrame::OnShowLogFiles(wxCommandEvent&) {
    // The desktop's file manager, started without waiting and without a shell.
    const wxString folder = Logging::GetLogFolder();
    if (!wxLaunchDefaultApplication(folder))
        VEMO_LOG("mainframe", "MainFrame::OnShowLogFiles")("Cannot open the log folder %s", folder);
}

void MainFrame::OnRetryConnection(wxCommandEvent&) {
    InitDevices();
}

void MainFrame::OnInitDevice(wxCommandEvent&) {
    if (!device_)
        return;
    device_->Init();
    device_->SetSR(10);
    RefreshDeviceState();
}

void MainFrame::OnChartSize(wxSizeEvent& event) {
    event.Skip();
    // A chart resized with the window starts over at its new size rather
    // than drawing outside its bitmap.
    if (chartPanel_->IsShown() && stripChartView_.NeedsReset())
        ResetStripChart();
}
