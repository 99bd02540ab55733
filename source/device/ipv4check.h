#pragma once

#include <wx/string.h>

// Four decimal numbers 0..255 separated by "." (strtol rules per part, the
// whole part consumed). Masks need not be contiguous.
bool IsIPv4Address(const wxString& text);
