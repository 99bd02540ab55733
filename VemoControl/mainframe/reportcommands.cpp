// The main window's report commands: print, preview, save as PDF and page
// setup of the configuration report.
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "device/vemo/box.h"
#include "mainframe/mainframe.h"
#include "report/configurationreport.h"
#include "report/pagesetup.h"
#include "report/pdfwriter.h"
#include "report/printout.h"
#include "report/printreport.h"
#include "util/rootfolder.h"
#include "util/programnames.h"

namespace {

constexpr const wchar_t* kReportFolderKey = L"LastUsed/ReportFolder";

}  // namespace

void MainFrame::BindReportCommands() {
    Bind(wxEVT_MENU, &MainFrame::OnPrint, this, wxID_PRINT);
    Bind(wxEVT_MENU, &MainFrame::OnPrintPreview, this, wxID_PREVIEW);
    Bind(wxEVT_MENU, &MainFrame::OnSaveReportPdf, this, ID_SAVE_PDF);
    Bind(wxEVT_MENU, &MainFrame::OnPageSetup, this, wxID_PRINT_SETUP);
    // Preview and PDF need a device just as printing does.
    Bind(wxEVT_UPDATE_UI, &MainFrame::OnUpdateReportCommand, this, wxID_PREVIEW);
    Bind(wxEVT_UPDATE_UI, &MainFrame::OnUpdateReportCommand, this, ID_SAVE_PDF);
}

std::unique_ptr<Report::Document> MainFrame::BuildReport() const {
    const Vemo::Box* device = session_.Device();
    if (!device || !device->GetSystemParameters())
        return nullptr;
    const Vemo::SystemParameters& system = *device->GetSystemParameters();
    return Report::BuildConfigurationReport(system, session_.ChannelParameters(), system.detectorDescription);
}

void MainFrame::SaveReportPdf(const wxString& path) {
    std::unique_ptr<Report::Document> report = BuildReport();
    if (!report)
        return;
    // Taken before the report moves on: the order in which a call's arguments
    // are made is the compiler's choice.
    const PdfMetadata metadata = ReportPdfMetadata(*report);
    SaveReportPdf(std::move(report), metadata, path);
}

// What the PDF says of the device, taken with the report: the device may be
// gone by the time the file is written (a link lost while the file dialog
// was open).
PdfMetadata MainFrame::ReportPdfMetadata(const Report::Document& report) const {
    const Vemo::Box& device = *session_.Device();
    return PdfMetadata{report.Title(), device.GetSystemParameters()->description,
                       wxString::Format(wxT("Vemo, SN %d"), static_cast<int>(device.GetSerialNumber()))};
}

void MainFrame::SaveReportPdf(std::unique_ptr<Report::Document> report, const PdfMetadata& metadata,
                              const wxString& path) {
    const wxString title = report->Title();
    ServicePrintout printout(title, PageSetup::PageSetupData(), std::move(report));
    WriteReportPdf(printout, PaperSizeMm(PageSetup::PrintData()), metadata, path);
}

wxString MainFrame::ChooseReportPdf(int serial) {
    wxConfigBase* config = wxConfigBase::Get(false);
    const wxString root = GetRootFolder(kAppName);
    const wxString folder = config ? config->Read(kReportFolderKey, root) : root;
    wxFileDialog dialog(this, _("Save as PDF"), folder, wxString::Format(wxT("Vemo-SN%d.pdf"), serial),
                        _("PDF Files (*.pdf)|*.pdf"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    if (config)
        config->Write(kReportFolderKey, dialog.GetDirectory());
    wxFileName name(dialog.GetPath());
    if (name.GetExt().empty())
        name.SetExt(wxT("pdf"));
    return name.GetFullPath();
}

void MainFrame::OnPrint(wxCommandEvent&) {
    if (std::unique_ptr<Report::Document> report = BuildReport())
        PrintReport(std::move(report), this);
}

void MainFrame::OnPrintPreview(wxCommandEvent&) {
    if (std::unique_ptr<Report::Document> report = BuildReport())
        ShowPrintPreview(std::move(report), this);
}

void MainFrame::OnSaveReportPdf(wxCommandEvent&) {
    std::unique_ptr<Report::Document> report = BuildReport();
    if (!report)
        return;
    // A report that cannot be laid out fails before a file name is asked for.
    CheckReportFits(*report);
    const PdfMetadata metadata = ReportPdfMetadata(*report);
    const wxString path = ChooseReportPdf(static_cast<int>(session_.Device()->GetSerialNumber()));
    if (!path.empty())
        SaveReportPdf(std::move(report), metadata, path);
}

void MainFrame::OnPageSetup(wxCommandEvent&) {
    PageSetup::ShowPageSetupDialog(this);
}

void MainFrame::OnUpdateReportCommand(wxUpdateUIEvent& event) {
    event.Enable(InterfaceEnabled(wxID_PRINT));
}
