#pragma once

#include "dialogs/ecalprogressdlggui.h"
#include "dialogs/progressending.h"
#include "procedures/energycalibration.h"

// The calibration's progress dialog: draws the scan as it goes, shows the
// optimum when the scan is complete and lets the user accept it (OK) or
// decline it; Abort stops the scan.
class ECalProgressDlg : public ECalProgressDlgGUI, public EnergyCalObserver {
public:
    ECalProgressDlg(wxWindow* parent, const wxString& message, const EnergyCalSettings& settings);

    bool AbortRequested() const override { return ending_.AbortRequested(); }
    void SetProgress(int percent) override;
    void AddPoint(const ScanPoint& point) override;
    void Complete(const CalibrationResult& result) override;
    void Restored(const RestoreReport& restore) override { restore_ = restore; }
    void End(CalibrationEnd why, const wxString& detail) override;

    // After wxID_OK: the result the user accepted.
    const CalibrationResult& Result() const { return result_; }
    // After wxID_CANCEL: what the user must be told (why the scan ended and
    // what was restored); empty after an abort that put everything back.
    const wxString& EndText() const { return endText_; }

private:
    ProgressEnding ending_;
    CalibrationResult result_;
    RestoreReport restore_;
    wxString endText_;
};
