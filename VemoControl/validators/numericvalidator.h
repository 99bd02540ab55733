#pragma once

#include <wx/validate.h>

class wxKeyEvent;
class wxTextCtrl;

// Binds a text control to a whole number in [minimum, maximum]. The checks
// themselves are in numbercheck.h; this class is the toolkit's side of them.
class NumericValidatorBase : public wxValidator {
public:
    NumericValidatorBase(long minimum, long maximum);
    NumericValidatorBase(const NumericValidatorBase& other);
    ~NumericValidatorBase() override;

    // A disabled field is not checked: its channel is off.
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    // Stores the leading number of the text, if there is one; true whenever
    // the validator sits on a text control.
    bool TransferFromWindow() override;

    virtual void SetValue(long) {}
    virtual long GetValue() const { return 0; }

protected:
    wxTextCtrl* Text() const;

private:
    void OnChar(wxKeyEvent& event);

    long minimum_;
    long maximum_;
};

template <class T>
class NumericValidator;

template <>
class NumericValidator<int> : public NumericValidatorBase {
public:
    // value must outlive the control.
    NumericValidator(long minimum, long maximum, int* value);
    NumericValidator(const NumericValidator& other) = default;
    ~NumericValidator() override;

    wxObject* Clone() const override { return new NumericValidator<int>(*this); }
    void SetValue(long value) override { *value_ = static_cast<int>(value); }
    long GetValue() const override { return *value_; }

private:
    int* value_;
};
