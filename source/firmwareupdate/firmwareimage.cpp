/*
 * Builds a HEX file's application image before anything reaches the device, turning a damaged
 * record or an image with no application data into a wruntime_error for the user.
 */
#include "firmwareupdate/firmwareimage.h"

#include <stdexcept>
#include <wx/translation.h>

#include "firmwareupdate/hexmanager.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

wxString FirmwareImageEmptyText() {
    return _("The HEX file holds no code for the device's application: none of its data lies in the application "
             "flash (0x9D006000 to 0x9D03FFFF). Nothing was sent to the device.");
}

FirmwareImage CheckFirmwareImage(HexManager& hex) {
    FirmwareImage image;
    try {
        // BuildImage sets start and length through its references and returns the CRC; any record
        // fault lands in the catch below.
        image.crc = hex.BuildImage(image.start, image.length);
    } catch (const std::exception& e) {
        // LineNumber() still names the line that threw, because BuildImage stops at the first
        // fault.
        VEMO_LOG("firmwareupdate", "CheckFirmwareImage")("Error in HEX file, line %d: %s", hex.LineNumber(),
                                                         wxString::FromUTF8(e.what()));
        throw wruntime_error(_("Error loading HEX file"));
    }
    // The message says it all; a log record would only repeat it.
    if (image.length == 0)
        throw wruntime_error(FirmwareImageEmptyText());
    return image;
}

FirmwareImage CheckFirmwareFile(const wxString& path) {
    HexManager hex(path);
    return CheckFirmwareImage(hex);
}
