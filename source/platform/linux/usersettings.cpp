/*
 * Opens the user's settings as a wxFileConfig kept in the local file that
 * PlatformPaths::UserSettingsFile names.
 */
#include "util/usersettings.h"

#include <wx/fileconf.h>

#include "util/platformpaths.h"
#include "util/programnames.h"

std::unique_ptr<wxConfigBase> OpenUserSettingsStore() {
    return std::make_unique<wxFileConfig>(kAppName, kVendorName, PlatformPaths::UserSettingsFile(kAppName),
                                          wxString(), wxCONFIG_USE_LOCAL_FILE);
}
