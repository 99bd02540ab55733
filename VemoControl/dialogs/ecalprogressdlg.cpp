#include "dialogs/ecalprogressdlg.h"

#include <algorithm>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "dialogs/scanplotpanel.h"

ECalProgressDlg::ECalProgressDlg(wxWindow* parent, const wxString& message, const EnergyCalSettings& settings)
    : ECalProgressDlgGUI(parent, _("Please wait..."), message), ending_(this, okButton_, abortButton_) {
    // The scan never goes above the supply's limit, so neither does the axis.
    plot_->SetRange(settings.startVoltage, std::min(settings.stopVoltage, kMaxCalibrationVoltage));
    Fit();
}

void ECalProgressDlg::SetProgress(int percent) {
    if (percent >= 0)
        gauge_->SetValue(percent);
    else
        gauge_->Pulse();
}

void ECalProgressDlg::AddPoint(const ScanPoint& point) {
    plot_->AddPoint(point);
}

void ECalProgressDlg::Complete(const CalibrationResult& result) {
    result_ = result;
    plot_->ShowResult(result.optimum, result.centroidFirst, result.centroidEnd);
    statusText_->SetLabel(wxString::Format(_("Complete. Optimum HV found at %1.1lfV."), result.optimum));
    gauge_->SetValue(100);
    ending_.ShowComplete();
}

void ECalProgressDlg::End(CalibrationEnd why, const wxString& detail) {
    // The user pressed Abort and everything is back as it was: nothing to tell.
    if (why != CalibrationEnd::Aborted || !restore_.Complete())
        endText_ = CalibrationEndText(why, detail, restore_);
    ending_.EndCancelled();
}
