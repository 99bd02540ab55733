/*
 * Opens the given folder in Explorer without waiting for it to close.
 */
#include "platform/showfolder.h"

#include <wx/utils.h>

bool ShowFolder(const wxString& folder) {
    return wxExecute("explorer.exe \"" + folder + "\"", wxEXEC_ASYNC) != 0;
}
