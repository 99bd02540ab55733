#pragma once

// Which device commands of the main window are enabled. Only the six
// commands that need a device have a rule; every other command stays enabled.
struct InterfaceState {
    bool closing = false;
    bool hasDevice = false;
    int detectorType = 0;
};

bool IsCommandEnabled(int commandId, const InterfaceState& state);

// The commands IsCommandEnabled has a rule for.
extern const int kDeviceCommandIds[6];
