/*
 * Handles a text field holding a whole number. The base class reaches the bound variable only
 * through the virtual GetValue and SetValue, which the int specialisation overrides to read and
 * write its pointer.
 */
#include "validators/numericvalidator.h"

#include <optional>
#include <wx/event.h>
#include <wx/textctrl.h>

#include "util/numbercheck.h"
#include "validators/validationmessage.h"

NumericValidatorBase::NumericValidatorBase(long minimum, long maximum) : minimum_(minimum), maximum_(maximum) {
    // OnChar is bound on the validator itself, so it sees the character events the validator is
    // given.
    Bind(wxEVT_CHAR, &NumericValidatorBase::OnChar, this);
}

// wxValidator cannot be copied; Copy takes over the window.
NumericValidatorBase::NumericValidatorBase(const NumericValidatorBase& other)
    : wxValidator(), minimum_(other.minimum_), maximum_(other.maximum_) {
    Copy(other);
    // The copy is a separate handler, so it binds its own OnChar.
    Bind(wxEVT_CHAR, &NumericValidatorBase::OnChar, this);
}

NumericValidatorBase::~NumericValidatorBase() = default;

wxTextCtrl* NumericValidatorBase::Text() const {
    return wxDynamicCast(GetWindow(), wxTextCtrl);
}

bool NumericValidatorBase::Validate(wxWindow* parent) {
    wxTextCtrl* text = Text();
    if (!text)
        return false;
    if (!text->IsEnabled())
        return true;
    return ShowValidationMessage(parent, text, NumberCheck::CheckWhole(text->GetValue(), minimum_, maximum_));
}

bool NumericValidatorBase::TransferToWindow() {
    wxTextCtrl* text = Text();
    if (!text)
        return false;
    // On the base class alone, GetValue returns 0, so the field shows "0".
    text->SetValue(wxString::Format(wxT("%ld"), GetValue()));
    return true;
}

bool NumericValidatorBase::TransferFromWindow() {
    wxTextCtrl* text = Text();
    if (!text)
        return false;
    // Text without a parsable number leaves the variable unchanged, and the result is still true.
    if (const std::optional<long> value = NumberCheck::ParseWhole(text->GetValue(), false))
        SetValue(*value);
    return true;
}

void NumericValidatorBase::OnChar(wxKeyEvent& event) {
    // Unlike DoubleValidator, the separator here is a fixed '.' and the second argument is false.
    if (!GetWindow() || NumberCheck::KeyPasses(event.GetKeyCode(), false, wxT('.'))) {
        event.Skip();
        return;
    }
    if (!wxValidator::IsSilent())
        wxBell();
}

NumericValidator<int>::NumericValidator(long minimum, long maximum, int* value)
    : NumericValidatorBase(minimum, maximum), value_(value) {}

NumericValidator<int>::~NumericValidator() = default;
