// The main window's measurement procedures: background measurement and
// energy calibration, each counted by the core and shown in its progress
// dialog while the window's live tick feeds it.
#include <algorithm>
#include <wx/config.h>
#include <wx/msgdlg.h>

#include "dialogs/bkgmeasprogressdlg.h"
#include "dialogs/ecalprogressdlg.h"
#include "dialogs/energycaldlg.h"
#include "mainframe/mainframe.h"
#include "procedures/applyresult.h"
#include "procedures/calibrationsettings.h"
#include "procedures/qcrecord.h"
#include "procedures/liveprocedure.h"
#include "procedures/sessioncalibrationdevice.h"
#include "device/vemo/systemparameters.h"
#include "util/exceptiontext.h"
#include "util/wruntimeerror.h"

void MainFrame::BindProcedureCommands() {
    // Both procedures start from the Tools menu.
    Bind(wxEVT_MENU, &MainFrame::OnBackgroundMeasurement, this, ID_BACKGROUND_MEASUREMENT);
    Bind(wxEVT_MENU, &MainFrame::OnEnergyCalibration, this, ID_ENERGY_CALIBRATION);
}

void MainFrame::OnBackgroundMeasurement(wxCommandEvent&) {
    if (!session_.IsConnected())
        return;
    const int answer = wxMessageBox(_("Please remove any radiation sources\n\nAny radiation source might change the "
                                      "background count rate, and thereby cause wrong results in the background "
                                      "measurement."),
                                    GetTitle(), wxOK | wxCANCEL, this);
    // The connection is checked again because the link may drop while the message box is open.
    if (answer != wxOK || !session_.IsConnected())
        return;
    // The device as it is now: its QC entry is written whatever becomes of it.
    const QcRecorder recorder(session_, Lab::QcEntry::Kind::Background);
    BkgMeasProgressDlg dialog(this);
    // Stay "cancelled" and "incomplete" unless the block below sets them.
    int choice = wxID_CANCEL;
    bool complete = false;
    {
        // The handler and the feed live only inside these braces. The feed drives the handler from
        // the live tick while the dialog is modal. Both are gone before the result is concluded,
        // and the handler's state is read while it still exists.
        BackgroundMeasHandler handler(dialog);
        const LiveFeed feed(session_, handler);
        choice = dialog.ShowModal();
        complete = handler.GetState() == BackgroundMeasHandler::State::Complete;
    }
    // Only a finished measurement is concluded. It counts as accepted only if the dialog closed
    // with OK.
    if (complete)
        OnBackgroundCompleted(recorder, dialog.Result(), choice == wxID_OK);
}

void MainFrame::OnBackgroundCompleted(const QcRecorder& recorder, const BackgroundResult& result, bool accepted) {
    const Conclusion conclusion = ConcludeBackground(session_, recorder, result, accepted);
    // The measurement may have changed the channel parameters, so the panel is refreshed from the
    // device when it is still connected.
    if (session_.IsConnected())
        UpdateParamsDisplay(session_.ChannelParameters());
    ReportConclusion(conclusion);
}

void MainFrame::ReportConclusion(const Conclusion& conclusion) {
    // Joins the two failure texts with a blank line between them. With failure "A" and history
    // failure "B" the text is "A\n\nB"; with only "B" it is "B". An empty text means success and
    // nothing is thrown.
    wxString text = conclusion.failure;
    if (!conclusion.historyFailure.empty())
        text += (text.empty() ? "" : "\n\n") + conclusion.historyFailure;
    // Thrown so that failures reach the caller's error handling.
    if (!text.empty())
        throw wruntime_error(text);
}

// The isotope's energy, remembered for the next calibration, and the count
// time per step; false when the user cancels.
bool MainFrame::AskCalibrationEnergy(int& energy, int& countTime) {
    wxConfigBase* config = wxConfigBase::Get(false);
    const CalibrationDefaults defaults = ReadCalibrationDefaults(config);
    EnergyCalDlg dialog(this, defaults.energy);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    energy = dialog.Energy();
    // The count time is not asked for; it always comes from the stored defaults.
    countTime = defaults.countTime;
    // The energy is stored only after OK, so a cancelled dialog keeps the previous default.
    WriteCalibrationEnergy(config, energy);
    return true;
}

void MainFrame::OnEnergyCalibration(wxCommandEvent&) {
    if (!session_.IsConnected())
        return;
    const double voltage = session_.SystemParameters().highVoltage;
    // Checked before any prompt, so a voltage below the limit ends the command with an error box.
    if (voltage < kMinCalibrationVoltage) {
        wxMessageBox(_("Detector voltage too low!\n\nSet the detector voltage above 100V to allow an energy "
                       "calibration."),
                     GetTitle(), wxOK | wxICON_ERROR, this);
        return;
    }
    if (wxMessageBox(_("Please place your calibration standard at the detector\n\nThe energy calibration requires a "
                       "calibration standard with a known isotope. The activity of the standard is not important, "
                       "although it should not be too low."),
                     GetTitle(), wxOK | wxCANCEL, this) != wxOK)
        return;
    int energy = 0;
    int countTime = 0;
    // The connection is checked again after the dialogs, since it may have dropped meanwhile.
    if (!AskCalibrationEnergy(energy, countTime) || !session_.IsConnected())
        return;
    // The calibration steps are built from the current voltage, the chosen energy and the count
    // time.
    RunCalibration(EnergyCalSettings::Around(voltage, energy, countTime));
}

void MainFrame::RunCalibration(const EnergyCalSettings& settings) {
    // The recorder takes the device's state before the run.
    const QcRecorder recorder(session_, Lab::QcEntry::Kind::Calibration);
    ECalProgressDlg dialog(this, _("Energy calibration is running..."), settings);
    SessionCalibrationDevice device(session_);
    int choice = wxID_CANCEL;
    bool complete = false;
    {
        // The handler puts window and voltage back when it goes, before an
        // accepted optimum is applied.
        EnergyCalHandler handler(settings, device, dialog);
        const LiveFeed feed(session_, handler);
        choice = dialog.ShowModal();
        complete = handler.GetState() == EnergyCalHandler::State::Complete;
    }
    if (complete)
        OnCalibrationCompleted(recorder, dialog.Result(), choice == wxID_OK);
    else if (!dialog.EndText().empty())
        wxMessageBox(dialog.EndText(), GetTitle(), wxOK | wxICON_ERROR, this);
}

void MainFrame::OnCalibrationCompleted(const QcRecorder& recorder, const CalibrationResult& result, bool accepted) {
    // Unlike the background measurement, this refreshes no panel; a failure is thrown by
    // ReportConclusion.
    ReportConclusion(ConcludeCalibration(session_, recorder, result, accepted));
}
