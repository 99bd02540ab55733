/*
 * Opens the folder with the desktop's default application.
 */
#include "platform/showfolder.h"

#include <wx/utils.h>

bool ShowFolder(const wxString& folder) {
    return wxLaunchDefaultApplication(folder);
}
