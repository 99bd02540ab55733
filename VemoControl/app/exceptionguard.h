#pragma once

#include <wx/event.h>

#include "app/appbase.h"

// Wraps a window's event processing: an exception escaping any handler of the
// window (or of a child whose event propagates to it) is shown in an error box
// owned by the window, and the event counts as handled, so the window stays usable.
template <class Base>
class ExceptionGuard : public Base {
public:
    using Base::Base;

    bool ProcessEvent(wxEvent& event) override {
        try {
            return Base::ProcessEvent(event);
        } catch (...) {
            ShowExceptionMessage("%s", this);
            return true;
        }
    }
};
