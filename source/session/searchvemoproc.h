#pragma once

#include "connect/commsettings.h"
#include "session/taskfunction.h"

class wxConfigBase;

// The settings the device search uses: the communication setup below
// "/CommSetup/", with the device's own TCP port and USB ids put in (the
// stored ones are never used here), and USB whenever no host is named.
CommSettings LoadSearchSettings(wxConfigBase& config);
// The same, read from the program's settings file in its root folder.
CommSettings ReadSearchSettings();

// What to tell the user when the probe found no Vemo and gave no reason.
wxString NoDeviceAnsweredText(const CommSettings& settings);

// The device search's probe: opens a connection from the settings, asks
// whether a Vemo answers, and closes the connection again (also when
// something throws).
class SearchVemoProc : public TaskFunction {
public:
    explicit SearchVemoProc(const CommSettings& settings) : settings_(settings) {}

    bool operator()() override;

private:
    const CommSettings& settings_;
};
