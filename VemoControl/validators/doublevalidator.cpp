/*
 * Connects a wxTextCtrl to an optional double. OnChar filters the keys, Validate checks the text
 * against the range and format and reports through ShowValidationMessage, and the two transfers
 * format or parse the bound variable. Key filtering uses a decimal separator that is fixed at the
 * first key press. Validate and TransferFromWindow read the locale's separator again on every
 * call.
 */
#include "validators/doublevalidator.h"

#include <optional>
#include <wx/event.h>
#include <wx/textctrl.h>

#include "util/numbercheck.h"
#include "validators/validationmessage.h"

namespace {

// Taken from the locale at the first key of the run and kept: a language
// switched later does not change what the fields accept.
wxChar KeySeparator() {
    // A function-local static is initialised only on the first call, so later calls return that
    // same character.
    static const wxChar separator = NumberCheck::CurrentDecimalSeparator();
    return separator;
}

}  // namespace

DoubleValidator::DoubleValidator(double minimum, double maximum, double* value, const wchar_t* format)
    : value_(value), minimum_(minimum), maximum_(maximum), format_(format ? format : L"") {
    Bind(wxEVT_CHAR, &DoubleValidator::OnChar, this);
}

DoubleValidator::DoubleValidator(const DoubleValidator& other)
    : wxValidator(), value_(other.value_), minimum_(other.minimum_), maximum_(other.maximum_),
      format_(other.format_) {
    // Copy gives the copy the original's window. Bind is repeated because the copy is a separate
    // event handler.
    Copy(other);
    Bind(wxEVT_CHAR, &DoubleValidator::OnChar, this);
}

DoubleValidator::~DoubleValidator() = default;

wxTextCtrl* DoubleValidator::Text() const {
    return wxDynamicCast(GetWindow(), wxTextCtrl);
}

bool DoubleValidator::Validate(wxWindow* parent) {
    wxTextCtrl* text = Text();
    if (!text)
        return false;
    // A disabled field passes without being checked.
    if (!text->IsEnabled())
        return true;
    return ShowValidationMessage(parent, text,
                                 NumberCheck::CheckReal(text->GetValue(), minimum_, maximum_, format_,
                                                        NumberCheck::CurrentDecimalSeparator()));
}

bool DoubleValidator::TransferToWindow() {
    wxTextCtrl* text = Text();
    if (!text)
        return false;
    if (value_)
        text->SetValue(NumberCheck::FormatReal(format_, *value_));
    return true;
}

bool DoubleValidator::TransferFromWindow() {
    wxTextCtrl* text = Text();
    if (!text)
        return false;
    const std::optional<double> value =
        NumberCheck::ParseReal(text->GetValue(), false, NumberCheck::CurrentDecimalSeparator());
    // Text that does not parse leaves the variable unchanged, and the transfer still reports
    // success.
    if (value && value_)
        *value_ = *value;
    return true;
}

void DoubleValidator::OnChar(wxKeyEvent& event) {
    // With no window every key goes through. A key that KeyPasses refuses is swallowed by not
    // calling Skip, with a bell unless the validator is silent.
    if (!GetWindow() || NumberCheck::KeyPasses(event.GetKeyCode(), true, KeySeparator())) {
        event.Skip();
        return;
    }
    if (!wxValidator::IsSilent())
        wxBell();
}
