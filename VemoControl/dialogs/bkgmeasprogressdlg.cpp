/*
 * Acts as the background measurement's observer: it writes both channels' rate and uncertainty
 * texts and moves the gauge. ProgressEnding, built over the OK and Abort buttons, answers abort
 * requests and ends the dialog.
 */
#include "dialogs/bkgmeasprogressdlg.h"

#include <wx/gauge.h>
#include <wx/stattext.h>

BkgMeasProgressDlg::BkgMeasProgressDlg(wxWindow* parent)
    : BkgMeasProgressDlgGUI(parent, _("Background Measurement")), ending_(this, okButton_, abortButton_) {
    Fit();
}

void BkgMeasProgressDlg::ShowResult(const BackgroundResult& result) {
    result_ = result;
    for (int channel = 0; channel < 2; ++channel) {
        rateText_[channel]->SetLabel(BackgroundRateText(result.rate[channel]));
        uncertaintyText_[channel]->SetLabel(BackgroundUncertaintyText(result.uncertainty[channel]));
    }
}

void BkgMeasProgressDlg::ShowProgress(const BackgroundResult& result, int percent) {
    ShowResult(result);
    // A negative percent means progress is unknown, so the gauge pulses instead of showing a
    // value.
    if (percent >= 0)
        gauge_->SetValue(percent);
    else
        gauge_->Pulse();
}

void BkgMeasProgressDlg::Complete(const BackgroundResult& result) {
    ShowResult(result);
    statusText_->SetLabel(_("Complete."));
    gauge_->SetValue(100);
    ending_.ShowComplete();
}
