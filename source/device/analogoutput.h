#pragma once

#include <wx/string.h>

// Name of the analog output a channel (0 = A, 1 = B) drives: A is "AnOut 1"
// when enabled; B is "AnOut 2" when A is enabled too, else "AnOut 1"; a
// disabled channel is "Off". The output names are device labels and not
// translated. The main window and the configuration report both show it.
wxString AnalogOutputName(int channel, bool enableA, bool enableB);
