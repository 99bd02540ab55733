#pragma once

// The program's identity: the user settings store, the root folder's name
// below the vendor folder, the log header and the error box caption.
extern const wchar_t* const kVendorName;  // "Brelta-vestrak"
extern const wchar_t* const kAppName;     // "Vemo Control"
extern const wchar_t* const kProgramVersion;  // "1.2.0": log header, about box, reports
extern const int kProgramBuild;                // 310, beside the version
