// What the user is told when the configuration report cannot be made: a
// report that does not fit on its page, from each of the three report
// commands and inside a running print job, and a PDF that cannot be written.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <wx/fileconf.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/prntbase.h>
#include <wx/translation.h>
#include <wx/gtk/print.h>

#include "app/language.h"
#include "mainframetest.h"
#include "report/pagesetup.h"
#include "report/pdfwriter.h"
#include "report/printout.h"
#include "report/printreport.h"
#include "toolprocess.h"
#include "util/atomicfile.h"
#include "util/platformpaths.h"
#include "util/wruntimeerror.h"

namespace {

// The last shown top-level GTK window that is() accepts, or null.
GtkWidget* ShownToplevel(bool (*is)(gpointer)) {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (is(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

// The program's texts as each language's catalogue words them: written out
// here, so that a catalogue that did not load cannot pass as English twice.
constexpr const char* kNoRoom = "Not enough room on page to create printout";
constexpr const char* kNoRoomDe = "Nicht genug Platz auf der Seite f\xC3\xBCr den Ausdruck";
constexpr const char* kPdfNotWritten = "The PDF file could not be written:\n";
constexpr const char* kPdfNotWrittenDe = "Die PDF-Datei konnte nicht geschrieben werden:\n";

std::string Said(const std::string& language, const char* english, const char* german) {
    return language == "de" ? german : english;
}

// The program's language for a part of a test; German must load.
std::unique_ptr<wxLocale> LanguageOfTest(const std::string& language) {
    bool loaded = false;
    auto locale = MakeLocale(language, &loaded);
    EXPECT_TRUE(loaded || language == "en") << "the catalogue for " << language << " did not load";
    return locale;
}

// Top and bottom margins that leave about 24 mm for the sections of an A4
// page: the report's first section (eight lines) does not fit there.
constexpr int kTallMargin = 130;

// Message boxes as the user gets them: with VEMO_SCREENSHOT_DIR set each one
// is shown, photographed (name-<n>.png) and closed with OK; otherwise it is
// answered with OK at once. Every other dialog (the print dialog, the file
// dialog) is recorded, and cancelled before it shows unless asked otherwise.
class BoxWatcher : public wxModalDialogHook {
public:
    // answer: what every other dialog answers (wxID_NONE: it shows).
    explicit BoxWatcher(std::string name, int answer = wxID_CANCEL) : name_(std::move(name)), answer_(answer) {
        Register();
    }
    ~BoxWatcher() override { Unregister(); }

    const std::vector<std::string>& Messages() const { return messages_; }
    const std::vector<std::string>& Captions() const { return captions_; }
    const std::vector<long>& Styles() const { return styles_; }
    const std::vector<std::string>& OtherDialogs() const { return others_; }
    bool Photographing() const { return std::getenv("VEMO_SCREENSHOT_DIR") != nullptr; }
    bool BoxOpen() const { return open_; }

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box) {
            others_.push_back(wxString(dialog->GetClassInfo()->GetClassName()).utf8_string());
            return answer_;
        }
        messages_.push_back(box->GetMessage().utf8_string());
        captions_.push_back(box->GetCaption().utf8_string());
        styles_.push_back(box->GetMessageDialogStyle());
        if (!Photographing())
            return wxID_OK;
        open_ = true;
        polls_ = 0;
        g_timeout_add(100, &BoxWatcher::PhotographAndClose, this);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { open_ = false; }

private:
    // Runs in GTK's own loop of the native message box.
    static gboolean PhotographAndClose(gpointer data) {
        auto* self = static_cast<BoxWatcher*>(data);
        GtkWidget* box = ShownToplevel([](gpointer w) -> bool { return GTK_IS_MESSAGE_DIALOG(w); });
        // A few ticks after it is mapped, so that it is drawn.
        if (!box || ++self->polls_ < 5)
            return self->polls_ < 100 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        GdkRectangle r;
        gdk_window_get_frame_extents(gtk_widget_get_window(box), &r);
        const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                    std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                                    std::to_string(r.y) + " '" + std::getenv("VEMO_SCREENSHOT_DIR") + "/" +
                                    self->name_ + "-" + std::to_string(self->messages_.size()) + ".png'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
    }

    std::string name_;
    int answer_;
    std::vector<std::string> messages_;
    std::vector<std::string> captions_;
    std::vector<long> styles_;
    std::vector<std::string> others_;
    bool open_ = false;
    int polls_ = 0;
};

// Asserts of the toolkit, each of which would show its own dialog to a user.
std::vector<std::string> g_asserts;
void RecordAssert(const wxString&, int, const wxString&, const wxString& cond, const wxString& msg) {
    g_asserts.push_back((msg.empty() ? cond : msg).utf8_string());
}

// Records the toolkit's asserts while it lives.
class AssertRecorder {
public:
    AssertRecorder() : previous_(wxSetAssertHandler(&RecordAssert)) { g_asserts.clear(); }
    ~AssertRecorder() { wxSetAssertHandler(previous_); }

private:
    wxAssertHandler_t previous_;
};

wxPreviewFrame* OpenPreview() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(window))
            return preview;
    return nullptr;
}

// The program's own store, a file, with margins the user set in an earlier run.
void StoreTallMargins(const std::string& path) {
    auto* config = new wxFileConfig("Vemo Control", wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config->Write("/LastUsed/TopPaperMargin", kTallMargin);
    config->Write("/LastUsed/BottomPaperMargin", kTallMargin);
    delete wxConfigBase::Set(config);
}

// The print setting GTK's "Print to File" printer starts with: A4, into out.
void PrintToFileOnA4(const std::string& out) {
    PageSetup::PrintData() = wxPrintData();
    PageSetup::PrintData().SetPaperId(wxPAPER_A4);
    PageSetup::PrintData().SetPrinterName("Print to File");
    auto* native = static_cast<wxGtkPrintNativeData*>(PageSetup::PrintData().GetNativeData());
    gtk_print_settings_set(native->GetPrintConfig(), GTK_PRINT_SETTINGS_OUTPUT_URI, ("file://" + out).c_str());
}

// One section of 20 lines: 36 + 40 + 240 points below the margin, on A4
// (about 780 points) but not on A7 (about 240).
std::unique_ptr<Report::Document> TwentyLineDocument() {
    auto document = std::make_unique<Report::Document>("Tall");
    document->AddSection("All");
    for (int i = 0; i < 20; ++i)
        document->AddItem("Item", wxString::Format("%d", i));
    return document;
}

}  // namespace

class ReportFailureTest : public MainFrameTest {};

// Print, Print Preview and Save as PDF with margins that leave no room for a
// section: the program's error box with the reason, in English and German,
// before any print dialog, preview window or file dialog opens.
TEST_F(ReportFailureTest, NoRoomOnThePageIsToldBeforePrintPreviewOrPdfStarts) {
    StoreTallMargins(tmp_ / "home/.config/Vemo Control.conf");
    StartSim({"--fw", "242", "--dettype", "2", "--serial", "4321"});
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    catcher_.reset();
    EXPECT_EQ(PageSetup::PageSetupData().GetMarginTopLeft().y, kTallMargin);
    const std::pair<int, const char*> commands[] = {
        {wxID_PRINT, "print"}, {wxID_PREVIEW, "preview"}, {MainFrameGUI::ID_SAVE_PDF, "pdf"}};
    for (const char* language : {"en", "de"}) {
        const auto locale = LanguageOfTest(language);
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(language) + " " + command.second);
            BoxWatcher boxes(std::string("report-nospace-") + command.second + "-" + language);
            AssertRecorder asserts;
            wxCommandEvent event(wxEVT_MENU, command.first);
            frame_->ProcessWindowEvent(event);
            // A preview shows its trouble only when it draws its page.
            PumpUntil([&] { return !boxes.Messages().empty() && !boxes.BoxOpen(); }, 3000);
            EXPECT_EQ(g_asserts, std::vector<std::string>{});
            EXPECT_EQ(boxes.OtherDialogs(), std::vector<std::string>{});
            EXPECT_EQ(OpenPreview(), nullptr) << "a preview window opened";
            if (wxPreviewFrame* preview = OpenPreview()) {
                preview->Close(true);
                PumpUntil([] { return OpenPreview() == nullptr; }, 3000);
            }
            EXPECT_EQ(boxes.Messages(), std::vector<std::string>{Said(language, kNoRoom, kNoRoomDe)});
            if (boxes.Messages().empty())
                continue;
            EXPECT_EQ(boxes.Captions()[0], "Vemo Control");
            EXPECT_TRUE(boxes.Styles()[0] & wxICON_ERROR);
        }
    }
    catcher_ = std::make_unique<MessageBoxCatcher>();
    PageSetup::PageSetupData().SetMarginTopLeft(wxPoint(20, 10));
    PageSetup::PageSetupData().SetMarginBottomRight(wxPoint(10, 10));
}

namespace {

// The user of GTK's print dialog: once it shows with a printer chosen, picks
// the paper and presses Print.
struct PrintDialogUser {
    const char* paper;  // GTK's name
    bool pressed = false;

    static gboolean Act(gpointer data) {
        auto* self = static_cast<PrintDialogUser*>(data);
        GtkWidget* dialog = ShownToplevel([](gpointer w) -> bool { return GTK_IS_PRINT_UNIX_DIALOG(w); });
        if (!dialog || !gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog)))
            return G_SOURCE_CONTINUE;
        GtkPageSetup* setup = gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(GTK_PRINT_UNIX_DIALOG(dialog)));
        GtkPaperSize* paper = gtk_paper_size_new(self->paper);
        gtk_page_setup_set_paper_size(setup, paper);
        gtk_print_unix_dialog_set_page_setup(GTK_PRINT_UNIX_DIALOG(dialog), setup);
        gtk_paper_size_free(paper);
        g_object_unref(setup);
        self->pressed = true;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
    }
};

}  // namespace

// The paper is chosen again in the print dialog: on A4 the report prints,
// on A7 its section no longer fits. Then the print job ends without a page
// and without the toolkit's assertion, and the print command fails with the
// reason. GTK's own dialog prints to a file here, the one printer there is
// without a print server.
TEST_F(ReportFailureTest, LayoutFailingInsideThePrintJobEndsIt) {
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    const size_t boxes = catcher_->Messages().size();
    g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", NULL);
    const wxPrintData saved = PageSetup::PrintData();
    PageSetup::LoadPageSetup(20, 10, 10, 10, nullptr);
    struct Case {
        const char* paper;
        bool printed;
    };
    for (const Case& c : {Case{"iso_a4", true}, Case{"iso_a7", false}}) {
        SCOPED_TRACE(c.paper);
        const std::string out = tmp_ / (std::string(c.paper) + ".pdf");
        PrintToFileOnA4(out);
        auto document = TwentyLineDocument();
        PrintDialogUser user{c.paper};
        g_timeout_add(100, &PrintDialogUser::Act, &user);
        std::string error;
        AssertRecorder asserts;
        bool printed = false;
        try {
            printed = PrintReport(std::move(document), frame_);
        } catch (const std::exception& e) {
            error = wruntime_error::FromWhat(e).utf8_string();
        }
        EXPECT_TRUE(user.pressed);
        EXPECT_EQ(g_asserts, std::vector<std::string>{});
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(std::filesystem::exists(out), c.printed);
        EXPECT_EQ(error, c.printed ? "" : "Not enough room on page to create printout");
        EXPECT_EQ(catcher_->Messages().size(), boxes) << catcher_->Messages().back();
    }
    PageSetup::PrintData() = saved;
}

// The same from the preview's Print button: the preview laid out on A4, the
// print dialog's paper is A7. The reason shows in the program's error box.
TEST_F(ReportFailureTest, PrintFromThePreviewOnTooSmallPaperIsToldInABox) {
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    const size_t boxes = catcher_->Messages().size();
    g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", NULL);
    const wxPrintData saved = PageSetup::PrintData();
    PageSetup::LoadPageSetup(20, 10, 10, 10, nullptr);
    const std::string out = tmp_ / "preview.pdf";
    PrintToFileOnA4(out);
    ShowPrintPreview(TwentyLineDocument(), frame_);
    ASSERT_TRUE(PumpUntil([] { return OpenPreview() && OpenPreview()->IsShown(); }, 5000));
    PrintDialogUser user{"iso_a7"};
    g_timeout_add(100, &PrintDialogUser::Act, &user);
    AssertRecorder asserts;
    wxCommandEvent print(wxEVT_BUTTON, wxID_PREVIEW_PRINT);
    EXPECT_NO_THROW(OpenPreview()->GetControlBar()->ProcessWindowEvent(print));
    EXPECT_TRUE(user.pressed);
    EXPECT_EQ(g_asserts, std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_EQ(catcher_->Messages().size(), boxes + 1);
    EXPECT_EQ(catcher_->Messages().back(), "Not enough room on page to create printout");
    OpenPreview()->Close(true);
    PumpUntil([] { return OpenPreview() == nullptr; }, 3000);
    PageSetup::PrintData() = saved;
}

namespace {

int FailingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

int FailingFsync(int) {
    errno = EIO;
    return -1;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

constexpr const char* kCrossDeviceDe = "Ung\xC3\xBCltiger Link \xC3\xBC" "ber Ger\xC3\xA4tegrenzen hinweg";

// The system's reason as the C library words it now: in German when its
// locale for German was generated on this machine, else in English.
const char* Reason(const char* english, const char* german) {
    const char* messages = setlocale(LC_MESSAGES, nullptr);
    const bool speaksGerman = messages && std::string(messages).rfind("de", 0) == 0;
    return speaksGerman && german ? german : english;
}

std::string SavePdfError(MainFrame& frame, const std::string& path) {
    try {
        frame.SaveReportPdf(wxString::FromUTF8(path));
    } catch (const std::exception& e) {
        return wruntime_error::FromWhat(e).utf8_string();
    }
    return std::string();
}

}  // namespace

// The user of GTK's file dialog: once it shows, types the file name and
// presses Save.
struct FileChooserUser {
    std::string path;
    bool chose = false;

    static gboolean Act(gpointer data) {
        auto* self = static_cast<FileChooserUser*>(data);
        GtkWidget* dialog = ShownToplevel([](gpointer w) -> bool { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
        if (!dialog)
            return G_SOURCE_CONTINUE;
        // The folder loads in the background: type the name once it has.
        const std::filesystem::path file(self->path);
        if (!self->chose) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), file.parent_path().c_str());
            self->chose = true;
            return G_SOURCE_CONTINUE;
        }
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), file.filename().c_str());
        gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        const bool ready = chosen && self->path == chosen;
        g_free(chosen);
        if (!ready)
            return G_SOURCE_CONTINUE;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        return G_SOURCE_REMOVE;
    }
};

class ReportPdfWriteTest : public MainFrameTest {};

// A PDF that cannot be written is told as the PDF's failure, with the path
// and the system's reason, and the PDF written before stays as it was.
TEST_F(ReportPdfWriteTest, FailuresNameThePdfAndKeepTheOldFile) {
    StartSim({"--fw", "242", "--dettype", "2", "--serial", "4321"});
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    // The cases below hold the window's thread for whole PDF writes, under a
    // sanitizer on a busy machine longer than the device's record queue lasts
    // (6.3 s of live data); the report needs no live data.
    ASSERT_EQ(sim_->Control("mute live"), "OK mute=live");
    const std::string folder = tmp_ / "reports";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/Vemo-SN4321.pdf";
    ASSERT_EQ(SavePdfError(*frame_, path), "");
    const std::string before = ReadFileText(path);
    ASSERT_EQ(before.rfind("%PDF", 0), 0u);

    struct Case {
        const char* what;
        const char* language;
        AtomicFileCalls calls;
        const char* reason;
        const char* reasonDe;  // where the C library speaks German
    };
    const Case cases[] = {
        {"rename", "en", {&::fsync, &FailingRename}, "Invalid cross-device link", nullptr},
        {"flush", "en", {&FailingFsync, &::rename}, "Input/output error", nullptr},
        // The system's reason in the user's language too.
        {"rename", "de", {&::fsync, &FailingRename}, "Invalid cross-device link", kCrossDeviceDe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.language);
        const auto locale = LanguageOfTest(c.language);
        const AtomicFileCalls previous = SetAtomicFileCalls(c.calls);
        const std::string error = SavePdfError(*frame_, path);
        SetAtomicFileCalls(previous);
        const std::string expected =
            Said(c.language, kPdfNotWritten, kPdfNotWrittenDe) + path + "\n" + Reason(c.reason, c.reasonDe);
        EXPECT_EQ(error, expected);
        EXPECT_TRUE(ReadFileText(path) == before) << "the old PDF was changed";
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"Vemo-SN4321.pdf"}) << "a temporary was left";
    }

    // From the menu, with the file chosen in the file dialog: the program's
    // error box tells it.
    catcher_.reset();
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        const auto locale = LanguageOfTest(language);
        BoxWatcher boxes(std::string("report-pdfwrite-") + language, wxID_NONE);
        const std::string chosen = folder + "/chosen-" + language + ".pdf";
        FileChooserUser user{chosen};
        g_timeout_add(100, &FileChooserUser::Act, &user);
        const AtomicFileCalls previous = SetAtomicFileCalls(AtomicFileCalls{&::fsync, &FailingRename});
        wxCommandEvent command(wxEVT_MENU, MainFrameGUI::ID_SAVE_PDF);
        frame_->ProcessWindowEvent(command);
        SetAtomicFileCalls(previous);
        EXPECT_TRUE(user.chose);
        // The toolkit's file dialog passes the dialog hook twice.
        EXPECT_EQ(std::set<std::string>(boxes.OtherDialogs().begin(), boxes.OtherDialogs().end()),
                  std::set<std::string>{"wxFileDialog"});
        const std::string expected = Said(language, kPdfNotWritten, kPdfNotWrittenDe) + chosen + "\n" +
                                     Reason("Invalid cross-device link", kCrossDeviceDe);
        EXPECT_EQ(boxes.Messages(), std::vector<std::string>{expected});
        EXPECT_TRUE(!boxes.Styles().empty() && (boxes.Styles()[0] & wxICON_ERROR));
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"Vemo-SN4321.pdf"}) << "a file was left";
    }
    catcher_ = std::make_unique<MessageBoxCatcher>();
}

// The user of the file dialog while the device's link breaks: once the
// dialog shows, the device vanishes; the name is typed only when the main
// window has dropped the device.
struct FileChooserUserWhileTheDeviceGoes {
    FileChooserUser chooser;
    std::function<void()> vanish;
    std::function<bool()> dropped;
    bool vanished = false;

    static gboolean Act(gpointer data) {
        auto* self = static_cast<FileChooserUserWhileTheDeviceGoes*>(data);
        if (!ShownToplevel([](gpointer w) -> bool { return GTK_IS_FILE_CHOOSER_DIALOG(w); }))
            return G_SOURCE_CONTINUE;
        if (!self->vanished) {
            self->vanish();
            self->vanished = true;
        }
        if (!self->dropped())
            return G_SOURCE_CONTINUE;
        return FileChooserUser::Act(&self->chooser);
    }
};

// The report is built when Save as PDF is chosen; a device lost while the
// user picks the file does not take the command down with it: the PDF of
// the report built is written, with the device's serial number.
TEST_F(ReportPdfWriteTest, DeviceLostWhileTheFileIsChosenStillWritesTheReportBuilt) {
    StartSim({"--fw", "242", "--dettype", "2", "--serial", "4321"});
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    const std::string pdf = tmp_ / "lost-link.pdf";
    FileChooserUserWhileTheDeviceGoes user{FileChooserUser{pdf}, [this] { sim_->Kill(); },
                                           [this] { return Shown("disconnectedPanel"); }};
    g_timeout_add(100, &FileChooserUserWhileTheDeviceGoes::Act, &user);
    wxCommandEvent command(wxEVT_MENU, MainFrameGUI::ID_SAVE_PDF);
    EXPECT_NO_THROW(frame_->ProcessWindowEvent(command));
    EXPECT_TRUE(user.chooser.chose);
    EXPECT_TRUE(Shown("disconnectedPanel"));
    const ToolResult info = RunTool("/usr/bin/pdfinfo", {pdf});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find("Keywords:        Vemo, SN 4321\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
}

// A folder the user may not write: the same message with the system's
// reason. The PDF is written by a child process that runs as an ordinary
// user (the test may run as root, who may write anywhere).
TEST_F(ReportPdfWriteTest, FolderThatCannotBeWrittenNamesThePdf) {
    std::filesystem::permissions(tmp_.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec |
                                                  std::filesystem::perms::group_exec);
    const std::string folder = tmp_ / "locked";
    std::filesystem::create_directories(folder);
    chmod(folder.c_str(), 0555);
    const std::string path = folder + "/Vemo-SN4321.pdf";
    auto report = std::make_shared<Report::Document>("Report");
    report->AddSection("Section");
    report->AddItem("Label", "Value");
    wxPageSetupDialogData pageSetup;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);  // a child that hangs ends, and the parent reads nothing
        close(pipeEnds[0]);
        std::string error = "no exception";
        if (geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0)) {
            try {
                ServicePrintout printout(report->Title(), pageSetup, report);
                WriteReportPdf(printout, wxSize(210, 297), PdfMetadata{}, wxString::FromUTF8(path));
            } catch (const std::exception& e) {
                error = wruntime_error::FromWhat(e).utf8_string();
            }
        } else {
            error = "could not become an ordinary user";
        }
        (void)!write(pipeEnds[1], error.data(), error.size());
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string error;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(error, "The PDF file could not be written:\n" + path + "\nPermission denied");
    EXPECT_TRUE(FolderEntries(folder).empty());
}
