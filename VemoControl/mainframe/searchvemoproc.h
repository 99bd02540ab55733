#pragma once

#include "dialogs/backgroundtaskdlg.h"

struct CommSettings;

// The device search's probe, run behind the "Please wait" dialog: opens a
// connection from the settings, asks whether a Vemo answers, and closes the
// connection again (also when something throws).
class SearchVemoProc : public TaskFunction {
public:
    explicit SearchVemoProc(const CommSettings& settings) : settings_(settings) {}

    bool operator()() override;

private:
    const CommSettings& settings_;
};
