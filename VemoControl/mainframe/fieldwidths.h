#pragma once

#include <wx/string.h>

struct ChannelField;
class wxWindow;

// The widest text a value field of the parameter panel can show, with '0'
// standing for any digit: every firmware's limits of the field, in the
// format the panel uses ("%d", or "%1.2lf" for scaled values).
wxString WidestValueTemplate(const ChannelField& field);
wxString DigitTemplate(double maximum, int decimals);

// The template with each '0' replaced by the digit that is widest in the
// window's font: digits are not equally wide in every font.
wxString WidestInFont(const wxWindow& window, const wxString& digitTemplate);
