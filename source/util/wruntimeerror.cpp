#include "util/wruntimeerror.h"

namespace {
std::string ToUtf8(const wxString& text) {
    const wxScopedCharBuffer buf = text.utf8_str();
    return std::string(buf.data(), buf.length());
}
}  // namespace

wruntime_error::wruntime_error(const wxString& message) : std::runtime_error(ToUtf8(message)) {}

wruntime_error::wruntime_error(const wchar_t* message)
    : std::runtime_error(ToUtf8(message ? wxString(message) : wxString())) {}

wxString wruntime_error::FromWhat(const std::exception& e) {
    const char* text = e.what();
    wxString result = wxString::FromUTF8(text);
    // A technical error from a library may not be UTF-8; keep its bytes readable.
    if (result.empty() && text && *text)
        result = wxString(text, wxConvLibc);
    return result;
}
