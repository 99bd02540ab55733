#pragma once

#include <wx/string.h>
#include <wx/validate.h>

class wxKeyEvent;
class wxTextCtrl;

// Binds a text control to a real number in [minimum, maximum], shown with a
// printf format such as "%1.1lf". Without a variable the transfers do nothing.
class DoubleValidator : public wxValidator {
public:
    // value (may be null) must outlive the control.
    DoubleValidator(double minimum, double maximum, double* value, const wchar_t* format);
    DoubleValidator(const DoubleValidator& other);
    ~DoubleValidator() override;

    wxObject* Clone() const override { return new DoubleValidator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

private:
    wxTextCtrl* Text() const;
    void OnChar(wxKeyEvent& event);

    double* value_;
    double minimum_;
    double maximum_;
    wxString format_;
};
