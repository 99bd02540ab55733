// The main window's lab record: recording the live rates to a CSV file, rate
// alarms, counting statistics beside the rates, and the QC history window.
// The core decides (Lab::CsvRecorder, Lab::RateAlarm, the session's rates);
// this file only shows and asks.
#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "dialogs/qchistorydlg.h"
#include "dialogs/ratealarmsdlg.h"
#include "lab/isotime.h"
#include "mainframe/fieldwidths.h"
#include "mainframe/mainframe.h"
#include "util/log.h"

namespace {

constexpr const wchar_t* kRecordFolderKey = L"LastUsed/RecordFolder";
constexpr const wchar_t* kStatisticsKey = L"LastUsed/View/Statistics";

const wxColour kAlarmColour(255, 0, 0);

// Raw rate, dead-time factor and uncertainty of the shown rate, one a line;
// the numbers come formatted, so that the widest can be measured.
wxString StatisticsLines(const wxString& raw, const wxString& factor, const wxString& sigma) {
    return wxString::Format(_("raw %s cps"), raw) + wxT("\n") + wxString::Format(_("dead-time factor %s"), factor) +
           wxT("\n") + wxString::Format(wxT("\u00B1 %s cps"), sigma);
}

wxString StatisticsText(double raw, double factor, double sigma) {
    return StatisticsLines(wxString::Format(wxT("%1.1lf"), raw), wxString::Format(wxT("%1.4lf"), factor),
                           wxString::Format(wxT("%1.1lf"), sigma));
}

}  // namespace

void MainFrame::BindLabCommands() {
    Bind(wxEVT_MENU, &MainFrame::OnRecordStart, this, ID_RECORD_START);
    Bind(wxEVT_MENU, &MainFrame::OnRecordStop, this, ID_RECORD_STOP);
    Bind(wxEVT_MENU, &MainFrame::OnRateAlarms, this, ID_RATE_ALARMS);
    Bind(wxEVT_MENU, &MainFrame::OnShowStatistics, this, ID_SHOW_STATISTICS);
    Bind(wxEVT_MENU, &MainFrame::OnQcHistory, this, ID_QC_HISTORY);
    Bind(wxEVT_UPDATE_UI, &MainFrame::OnUpdateLabCommand, this, ID_RECORD_START);
    Bind(wxEVT_UPDATE_UI, &MainFrame::OnUpdateLabCommand, this, ID_RECORD_STOP);
}

void MainFrame::LoadLabSettings() {
    Lab::AlarmSettings alarms;
    bool statistics = false;
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        alarms = Lab::ReadAlarmSettings(*config);
        config->Read(kStatisticsKey, &statistics, false);
    }
    alarm_.SetLevels(alarms.levels);
    alarmSound_ = alarms.sound;
    showStatistics_ = statistics;
    GetMenuBar()->Check(ID_SHOW_STATISTICS, statistics);
    for (wxStaticText* text : statsText_)
        text->Show(statistics);
}

void MainFrame::SizeLabTexts() {
    // The widest statistics a rate text's width of digits can show, in this
    // font and language: a change of the values moves nothing.
    const wxString digits = WidestInFont(*statsText_[0], wxT("00000000.0"));
    const wxString widest = StatisticsLines(digits, WidestInFont(*statsText_[0], wxT("00.0000")), digits);
    wxClientDC dc(statsText_[0]);
    dc.SetFont(statsText_[0]->GetFont());
    const wxSize size = dc.GetMultiLineTextExtent(widest) + wxSize(4, 0);
    for (wxStaticText* text : statsText_)
        text->SetMinSize(size);
    // The bold word measured with its own font: GTK reports the plain
    // font's size until the new style has been applied.
    for (wxStaticText* text : alarmText_) {
        wxClientDC alarmDc(text);
        alarmDc.SetFont(text->GetFont());
        text->SetMinSize(alarmDc.GetTextExtent(text->GetLabel()) + wxSize(2, 0));
    }
}

void MainFrame::ShowLab(const DeviceSession::Rates& rates) {
    const std::string time = Lab::IsoLocalTimeNow();
    for (const Lab::RateAlarm::Change& change : alarm_.Update(rates.channel, time))
        if (change.started && alarmSound_)
            wxBell();
    for (int channel = 0; channel < 2; ++channel) {
        const bool alarm = alarm_.InAlarm(channel);
        rateText_[channel]->SetForegroundColour(alarm ? kAlarmColour : wxNullColour);
        rateText_[channel]->Refresh();
        alarmText_[channel]->Show(alarm && rateText_[channel]->IsShown());
        if (showStatistics_)
            statsText_[channel]->SetLabel(
                StatisticsText(rates.counts[channel], rates.deadTimeFactor, rates.sigma[channel]));
    }
    if (!recorder_)
        return;
    try {
        recorder_->Write(rates, alarm_.Channels());
    } catch (...) {
        // One box for a full disk, not one a second: the recording ends.
        StopRecording();
        throw;
    }
}

void MainFrame::EndLabOnDrop() {
    // The file is closed with the device; whether it goes on after a new
    // connection is the user's choice (OfferToResumeRecording).
    if (recorder_) {
        droppedRecording_ = recorder_->Path();
        VEMO_LOG("mainframe", "MainFrame::StopRecording")("Recording to %s ended: the device was dropped",
                                                          droppedRecording_);
    }
    recorder_.reset();
    alarm_.Reset();
    for (int channel = 0; channel < 2; ++channel) {
        alarmText_[channel]->Hide();
        rateText_[channel]->SetForegroundColour(wxNullColour);
    }
    recordingText_->Hide();
}

void MainFrame::OfferToResumeRecording() {
    if (droppedRecording_.empty())
        return;
    const wxString path = droppedRecording_;
    droppedRecording_.clear();
    const int answer = wxMessageBox(
        wxString::Format(_("The recording into %s ended when the device was lost.\nContinue recording into this file?"),
                         path),
        GetTitle(), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this);
    if (answer == wxYES)
        StartRecording(path, Lab::LineFile::Start::Append);
}

void MainFrame::StartRecording(const wxString& path, Lab::LineFile::Start start) {
    recorder_ = std::make_unique<Lab::CsvRecorder>(path, start);
    droppedRecording_.clear();
    recordingText_->Show();
    VEMO_LOG("mainframe", "MainFrame::StartRecording")("Recording live data to %s", path);
}

void MainFrame::StopRecording() {
    if (!recorder_)
        return;
    VEMO_LOG("mainframe", "MainFrame::StopRecording")("Recording to %s stopped", recorder_->Path());
    recorder_.reset();
    recordingText_->Hide();
}

void MainFrame::SetAlarmSettings(const Lab::AlarmSettings& settings) {
    alarm_.SetLevels(settings.levels);
    alarmSound_ = settings.sound;
    if (wxConfigBase* config = wxConfigBase::Get(false))
        Lab::WriteAlarmSettings(*config, settings);
}

void MainFrame::ShowStatistics(bool show) {
    showStatistics_ = show;
    GetMenuBar()->Check(ID_SHOW_STATISTICS, show);
    for (int channel = 0; channel < 2; ++channel)
        statsText_[channel]->Show(show && rateText_[channel]->IsShown());
    if (wxConfigBase* config = wxConfigBase::Get(false))
        config->Write(kStatisticsKey, show);
    RefitAfterLayoutChange();
}

void MainFrame::RefitAfterLayoutChange() {
    SetMinSizeFromLayout();
    wxSize size = GetSize();
    size.IncTo(GetMinSize());
    SetSize(size);
    Layout();
}

void MainFrame::OnRecordStart(wxCommandEvent&) {
    wxConfigBase* config = wxConfigBase::Get(false);
    const wxString folder = config ? config->Read(kRecordFolderKey, wxEmptyString) : wxString();
    wxFileDialog dialog(this, _("Record Live Data"), folder, wxEmptyString, _("CSV files (*.csv)|*.csv"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (config)
        config->Write(kRecordFolderKey, dialog.GetDirectory());
    StartRecording(dialog.GetPath(), Lab::LineFile::Start::Truncate);
}

void MainFrame::OnRecordStop(wxCommandEvent&) {
    StopRecording();
}

void MainFrame::OnRateAlarms(wxCommandEvent&) {
    Lab::AlarmSettings settings;
    settings.levels = alarm_.Levels();
    settings.sound = alarmSound_;
    RateAlarmsDlg dialog(this, &settings);
    if (dialog.ShowModal() == wxID_OK)
        SetAlarmSettings(settings);
}

void MainFrame::OnShowStatistics(wxCommandEvent& event) {
    ShowStatistics(event.IsChecked());
}

void MainFrame::OnQcHistory(wxCommandEvent&) {
    QcHistoryDlg dialog(this, Lab::QcHistory::DefaultPath());
    dialog.ShowModal();
}

void MainFrame::OnUpdateLabCommand(wxUpdateUIEvent& event) {
    // Recording needs a device to take the records from.
    if (event.GetId() == ID_RECORD_START)
        event.Enable(!closing_ && session_.IsConnected() && !recorder_);
    else
        event.Enable(recorder_ != nullptr);
}
