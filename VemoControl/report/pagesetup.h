#pragma once

#include <wx/cmndata.h>

class wxConfigBase;
class wxWindow;

// The one print setting and page setup of the program, created on first use
// and kept until it ends; orientation and margins persist in the user
// settings store between runs.
namespace PageSetup {

wxPrintData& PrintData();
wxPageSetupDialogData& PageSetupData();

struct Margins {
    int left, top, right, bottom;  // millimetres
};

// The margins used for keys not stored: in landscape the left and top
// defaults trade places.
Margins DefaultMargins(const Margins& portrait, bool landscape);

// A4 small becomes A4, A5 and A3 transverse become A5 and A3: what the
// print and page setup dialogs report for the paper the user chose.
wxPaperSize NormalisePaperId(wxPaperSize paper);
void NormalisePaper(wxPrintData& data);

// Reads the orientation and the four margins ("/LastUsed/OrientLandscape",
// "/LastUsed/LeftPaperMargin" ...) from `config` (the user settings store
// when null; defaults only without one) into the shared data.
void LoadPageSetup(int left, int top, int right, int bottom, wxConfigBase* config = nullptr);
// Writes them back; nothing without a store.
void SavePageSetup(wxConfigBase* config = nullptr);

// The page setup dialog on the shared data; on OK the paper chosen there
// becomes the print setting's too.
void ShowPageSetupDialog(wxWindow* parent);

}  // namespace PageSetup
