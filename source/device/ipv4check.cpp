/*
 * Splits text on dots and accepts it only when there are exactly four parts, each parsing as a
 * whole number from 0 to 255.
 */
#include "device/ipv4check.h"

#include <optional>
#include <wx/arrstr.h>
#include <wx/tokenzr.h>

#include "util/numbercheck.h"

bool IsIPv4Address(const wxString& text) {
    // wxTOKEN_RET_EMPTY_ALL keeps the empty parts of "1..2.3" and "1.2.3.".
    const wxArrayString parts = wxStringTokenize(text, wxT("."), wxTOKEN_RET_EMPTY_ALL);
    // A trailing dot makes five parts, so "1.2.3.4." fails here.
    if (parts.size() != 4)
        return false;
    for (const wxString& part : parts) {
        const std::optional<long> value = NumberCheck::ParseWhole(part, true);
        if (!value || *value < 0 || *value > 255)
            return false;
    }
    return true;
}
