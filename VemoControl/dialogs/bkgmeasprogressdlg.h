#pragma once

#include "dialogs/bkgmeasprogressdlggui.h"
#include "dialogs/progressending.h"
#include "procedures/backgroundmeasurement.h"

// The background measurement's progress dialog: shows what the measurement
// reports and lets the user abort, or accept (OK) or decline the result.
class BkgMeasProgressDlg : public BkgMeasProgressDlgGUI, public BackgroundObserver {
public:
    explicit BkgMeasProgressDlg(wxWindow* parent);

    bool AbortRequested() const override { return ending_.AbortRequested(); }
    void ShowProgress(const BackgroundResult& result, int percent) override;
    void Complete(const BackgroundResult& result) override;
    void End() override { ending_.EndCancelled(); }

    void ShowResult(const BackgroundResult& result);
    const BackgroundResult& Result() const { return result_; }

private:
    ProgressEnding ending_;
    BackgroundResult result_;
};
