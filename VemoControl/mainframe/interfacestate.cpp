/*
 * Decides from a snapshot of the window's state whether a main-window command is enabled;
 * kDeviceCommandIds lists exactly the commands the switch has a rule for.
 */
#include "mainframe/interfacestate.h"

#include <wx/defs.h>

#include "mainframe/mainframegui.h"
#include "device/vemo/detectorkind.h"

const int kDeviceCommandIds[6] = {
    wxID_OPEN, wxID_SAVEAS, wxID_PRINT, MainFrameGUI::ID_SYSTEM_PARAMETERS,
    MainFrameGUI::ID_ENERGY_CALIBRATION, MainFrameGUI::ID_BACKGROUND_MEASUREMENT,
};

bool IsCommandEnabled(int commandId, const InterfaceState& state) {
    switch (commandId) {
    case wxID_OPEN:
    case wxID_SAVEAS:
    case wxID_PRINT:
    case MainFrameGUI::ID_SYSTEM_PARAMETERS:
    case MainFrameGUI::ID_BACKGROUND_MEASUREMENT:
        return !state.closing && state.hasDevice;
    case MainFrameGUI::ID_ENERGY_CALIBRATION:
        // Energy calibration also needs the detector kind of the connected type to offer it; the
        // other five need only a device and no close under way.
        return !state.closing && state.hasDevice && Vemo::DetectorKindOf(state.detectorType).energyCalibration;
    default:
        return true;
    }
}
