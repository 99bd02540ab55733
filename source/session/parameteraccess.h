#pragma once

#include <string>
#include <vector>
#include <wx/string.h>

#include "device/opparameters.h"
#include "device/vemo/systemparameters.h"

class DeviceSession;

// The device's parameters by their device names (DETVOLT, BKGCHA, ...), in
// the device model's units and under its rules: a name the model does not
// have, one the firmware does not offer and a read-only one are refused, and
// changes go out through the model's own writes, never as raw commands. For
// scripts and the command-line tool.
class ParameterAccess {
public:
    struct Entry {
        std::string name;
        wxString value;  // in the model's units, "." as decimal separator
        bool text;       // a text value (IP, NETMASK, POLYCORR), not a number
    };

    // Starts from the parameters the session holds for its device, as the
    // program's dialogs do.
    explicit ParameterAccess(DeviceSession& session);

    // Throws wruntime_error for a name the model lacks or the firmware does
    // not offer. Names are taken in any case.
    Entry Get(const std::string& name) const;
    // Takes a new value; nothing is sent yet. Throws wruntime_error for a name
    // Get refuses, a read-only parameter, or a value that is not a number of
    // the parameter's kind or lies outside the range the model allows.
    void Set(const std::string& name, const wxString& value);
    // Sends what Set took through the session, as one change: the system
    // set's changes with their "SAVE", then the channel settings with "SAVE"
    // 2 and 4, as the dialogs do. When part of it fails, what was sent is put
    // back (WriteFailed, see DeviceSession::WriteSettings).
    void Apply();

    // Every system parameter the firmware offers, in the device's order.
    std::vector<Entry> SystemEntries() const;
    // The settings of channel 0 (A) or 1 (B).
    std::vector<Entry> ChannelEntries(int channel) const;

private:
    DeviceSession& session_;
    int32_t version_;
    Vemo::SystemParameters system_;
    OpParameters channels_;
    bool systemChanged_ = false;
    bool channelsChanged_ = false;
};
