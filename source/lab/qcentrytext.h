#pragma once

#include <wx/string.h>

#include "lab/qchistory.h"

namespace Lab {

// The texts the QC history window and vemoctl history show for an entry,
// translated: its kind ("Background", "Calibration") and its result.
wxString KindText(const QcEntry& entry);
wxString ResultText(const QcEntry& entry);

}  // namespace Lab
