#include "util/exceptiontext.h"

#include <exception>
#include <wx/translation.h>

#include "util/wruntimeerror.h"

// Rethrows the exception being handled to sort it by type; called with none active, the bare throw
// ends the program through std::terminate.
wxString CurrentExceptionText(const wxString& format) {
    try {
        throw;
    } catch (const std::exception& e) {
        return wxString::Format(format, wruntime_error::FromWhat(e));
    } catch (...) {
        return wxString::Format(format, _("Unknown C++ exception"));
    }
}
