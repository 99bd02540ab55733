#include "util/usersettings.h"

#include <wx/msw/regconf.h>

#include "util/programnames.h"

// The toolkit's registry store below HKEY_CURRENT_USER\Software, named as
// the window's application object names it.
std::unique_ptr<wxConfigBase> OpenUserSettingsStore() {
    return std::make_unique<wxRegConfig>(kAppName, kVendorName);
}
