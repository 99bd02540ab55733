/*
 * Keeps the program's single print setting and page setup data as function-local statics, and
 * moves orientation and margins between them and a settings store. LoadPageSetup fills the shared
 * data from the store, and SavePageSetup writes it back. The page setup dialog works on a copy
 * that starts from the print setting; on OK its paper and orientation replace that setting, with
 * paper variants first mapped to their plain size.
 */
#include "report/pagesetup.h"

#include <wx/config.h>
#include <wx/printdlg.h>

namespace PageSetup {

namespace {

constexpr const wchar_t* kLandscapeKey = L"/LastUsed/OrientLandscape";
constexpr const wchar_t* kLeftKey = L"/LastUsed/LeftPaperMargin";
constexpr const wchar_t* kTopKey = L"/LastUsed/TopPaperMargin";
constexpr const wchar_t* kRightKey = L"/LastUsed/RightPaperMargin";
constexpr const wchar_t* kBottomKey = L"/LastUsed/BottomPaperMargin";

// A null argument means the global store. Get(false) does not create one, so the result can still
// be null.
wxConfigBase* Store(wxConfigBase* config) {
    return config ? config : wxConfigBase::Get(false);
}

// Without a store, every margin is its fallback.
int ReadMargin(wxConfigBase* config, const wchar_t* key, int fallback) {
    return config ? static_cast<int>(config->ReadLong(key, fallback)) : fallback;
}

}  // namespace

wxPrintData& PrintData() {
    static wxPrintData data;
    return data;
}

wxPageSetupDialogData& PageSetupData() {
    static wxPageSetupDialogData data;
    return data;
}

Margins DefaultMargins(const Margins& portrait, bool landscape) {
    if (!landscape)
        return portrait;
    // Left and top swap places: portrait {10, 20, 15, 25} gives landscape {20, 10, 15, 25}.
    return Margins{portrait.top, portrait.left, portrait.right, portrait.bottom};
}

wxPaperSize NormalisePaperId(wxPaperSize paper) {
    switch (paper) {
    case wxPAPER_A4SMALL:
        return wxPAPER_A4;
    case wxPAPER_A5_TRANSVERSE:
        return wxPAPER_A5;
    case wxPAPER_A3_TRANSVERSE:
        return wxPAPER_A3;
    default:
        return paper;
    }
}

void NormalisePaper(wxPrintData& data) {
    data.SetPaperId(NormalisePaperId(data.GetPaperId()));
}

void LoadPageSetup(int left, int top, int right, int bottom, wxConfigBase* config) {
    config = Store(config);
    // Without a store the page is portrait.
    const bool landscape = config && config->ReadBool(kLandscapeKey, false);
    const Margins defaults = DefaultMargins(Margins{left, top, right, bottom}, landscape);
    const wxPrintOrientation orientation = landscape ? wxLANDSCAPE : wxPORTRAIT;
    PrintData().SetOrientation(orientation);

    wxPageSetupDialogData& setup = PageSetupData();
    // The orientation is set in both objects so that they agree before the dialog first copies
    // PrintData over the setup's data.
    setup.GetPrintData().SetOrientation(orientation);
    setup.SetMarginTopLeft(wxPoint(ReadMargin(config, kLeftKey, defaults.left), ReadMargin(config, kTopKey, defaults.top)));
    setup.SetMarginBottomRight(
        wxPoint(ReadMargin(config, kRightKey, defaults.right), ReadMargin(config, kBottomKey, defaults.bottom)));
    setup.SetDefaultMinMargins(true);
    setup.EnableMargins(true);
    setup.EnableOrientation(true);
    setup.EnablePaper(true);
}

void SavePageSetup(wxConfigBase* config) {
    config = Store(config);
    if (!config)
        return;
    const wxPageSetupDialogData& setup = PageSetupData();
    // The orientation is read from PrintData, where the dialog's result and the print dialog's
    // choice are both copied.
    config->Write(kLandscapeKey, PrintData().GetOrientation() == wxLANDSCAPE);
    config->Write(kLeftKey, setup.GetMarginTopLeft().x);
    config->Write(kTopKey, setup.GetMarginTopLeft().y);
    config->Write(kRightKey, setup.GetMarginBottomRight().x);
    config->Write(kBottomKey, setup.GetMarginBottomRight().y);
}

void ShowPageSetupDialog(wxWindow* parent) {
    wxPageSetupDialogData& setup = PageSetupData();
    // The dialog starts from the current print setting, so it shows the paper that printing will
    // use.
    setup.SetPrintData(PrintData());
    wxPageSetupDialog dialog(parent, &setup);
    if (dialog.ShowModal() != wxID_OK)
        return;
    setup = dialog.GetPageSetupDialogData();
    // A small or transverse variant is mapped to its plain paper before it becomes the print
    // setting.
    NormalisePaper(setup.GetPrintData());
    PrintData() = setup.GetPrintData();
}

}  // namespace PageSetup
