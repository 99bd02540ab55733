#pragma once

#include <stdexcept>
#include <wx/string.h>

// A runtime error whose text is meant for the user. The text travels as UTF-8
// inside what(), so any std::exception handler can carry it unchanged;
// FromWhat() turns it back into a wide string for display or logging.
class wruntime_error : public std::runtime_error {
public:
    explicit wruntime_error(const wxString& message);
    explicit wruntime_error(const wchar_t* message);

    static wxString FromWhat(const std::exception& e);
};
