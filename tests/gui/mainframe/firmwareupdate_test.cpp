// The main window's firmware command against vemo-sim, and the device
// selection dialog on its own.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <set>

#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/translation.h>

#include "app/language.h"
#include "dialogs/discoverusbresultsdlg.h"
#include "firmwareupdate/firmwareimage.h"
#include "firmwareupdate/updatetaskproc.h"
#include "hexfiles.h"
#include "mainframetest.h"
#include "messageboxshooter.h"
#include "util/platformpaths.h"

namespace {

// Answers the update's own dialogs: the device selection is looked at and
// confirmed, the file dialog gets the file; the "Please wait" dialog shows
// and is looked at while the update runs.
class UpdateDialogs : public wxModalDialogHook, public wxEvtHandler {
public:
    explicit UpdateDialogs(const std::string& file) : file_(file), timer_(this) {
        Register();
        Bind(wxEVT_TIMER, &UpdateDialogs::OnTimer, this);
        timer_.Start(20);
    }
    ~UpdateDialogs() override { Unregister(); }

    std::vector<std::string> rows;
    int selection = -2;
    bool sawFileDialog = false;
    std::set<std::string> statuses;  // what the update dialog's lines said (line breaks as blanks)
    bool sawCancel = false;
    std::string pathTaken;
    // Press Cancel once the records are being programmed, as a user would.
    bool cancelWhileProgramming = false;
    bool cancelled = false;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* select = dynamic_cast<DiscoverUSBResultsDlg*>(dialog)) {
            auto* list = Find<wxListCtrl>(select, "devices");
            for (long i = 0; list && i < list->GetItemCount(); ++i)
                rows.push_back((list->GetItemText(i, 0) + " | " + list->GetItemText(i, 1)).utf8_string());
            selection = select->GetSelection();
            return wxID_OK;
        }
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            // The native dialog takes a path only once it shows. GTK's file
            // dialog comes through here twice for one ShowModal.
            if (!sawFileDialog)
                ChooseWhenModal(files);
            sawFileDialog = true;
            return wxID_NONE;
        }
        if (auto* task = dynamic_cast<BackgroundTaskDlg*>(dialog))
            watched_ = task;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    void ChooseWhenModal(wxFileDialog* files) {
        files->CallAfter([this, files] {
            if (!files->IsModal()) {
                ChooseWhenModal(files);
                return;
            }
            files->SetPath(wxString::FromUTF8(file_));
            PumpUntil([&] { return files->GetPath() == wxString::FromUTF8(file_); }, 3000);
            pathTaken = files->GetPath().utf8_string();
            if (files->IsModal())
                files->EndModal(wxID_OK);
        });
    }
    // Looks at the "Please wait" dialog as the user would, between its own updates.
    void OnTimer(wxTimerEvent&) {
        if (!watched_ || !watched_->IsModal())
            return;
        bool programming = false;
        wxButton* cancel = nullptr;
        for (wxWindow* child : watched_->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->IsShown()) {
                wxString label = text->GetLabel();
                label.Replace("\n", " ");
                statuses.insert(label.utf8_string());
                programming = programming || label.StartsWith("Programming record ");
            }
            if (auto* button = dynamic_cast<wxButton*>(child)) {
                sawCancel = true;
                cancel = button;
            }
        }
        if (cancelWhileProgramming && !cancelled && programming && cancel) {
            cancelled = true;
            wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
            click.SetEventObject(cancel);
            cancel->ProcessWindowEvent(click);
        }
    }

    std::string file_;
    wxTimer timer_;
    wxWeakRef<BackgroundTaskDlg> watched_;
};

class FirmwareCommandTest : public MainFrameTest {};

TEST_F(FirmwareCommandTest, UpdatesTheDeviceAndFindsItAgain) {
    ASSERT_TRUE(HaveSrecord());
    StartSim({"--erase-ms", "200"});
    WriteRandom(tmp_ / "fw.bin", 3000, 61);
    Shell("srec_cat '" + tmp_ / "fw.bin" + "' -binary -offset 0x1D006000 -o '" + tmp_ / "fw.hex" + "' -intel");
    OpenFrame();
    ASSERT_TRUE(WaitConnected(20000));
    UpdateDialogs dialogs(tmp_ / "fw.hex");
    wxCommandEvent command(wxEVT_MENU, MainFrameGUI::ID_UPDATE_FIRMWARE);
    frame_->ProcessWindowEvent(command);
    // The device was handed back before the list was made: it is listed.
    EXPECT_EQ(dialogs.rows, std::vector<std::string>{"VID=3A71, PID=000B | Vemo"});
    EXPECT_EQ(dialogs.selection, 0);
    EXPECT_TRUE(dialogs.sawFileDialog);
    EXPECT_EQ(dialogs.pathTaken, tmp_ / "fw.hex");
    // The message, and the status line while the device re-enumerates.
    EXPECT_EQ(dialogs.statuses.count("Updating Firmware"), 1u);
    EXPECT_EQ(dialogs.statuses.count("Starting the bootloader..."), 1u)
        << testing::PrintToString(dialogs.statuses);
    EXPECT_TRUE(dialogs.sawCancel);
    EXPECT_TRUE(catcher_->Messages().empty()) << catcher_->Messages().front();
    EXPECT_EQ(sim_->Control("flash-crc 0x9d006000 3000"),
              "OK crc=" + std::to_string(SrecordCrc(tmp_ / "fw.hex", 0x9D006000, 3000)));
    // The next idle event searches again and finds the restarted application.
    EXPECT_TRUE(WaitConnected(30000));
}

// Cancel once the flash is being programmed: the dialog answers that the
// update cannot be stopped now, and the update ends as it would have.
TEST_F(FirmwareCommandTest, CancelAfterTheEraseIsAnsweredAndTheUpdateEnds) {
    ASSERT_TRUE(HaveSrecord());
    // A paced bus: 3 ms a record, a second of programming to press Cancel in.
    StartSim({"--erase-ms", "200", "--usb-pace"});
    WriteRandom(tmp_ / "fw.bin", 10000, 62);
    Shell("srec_cat '" + tmp_ / "fw.bin" + "' -binary -offset 0x1D006000 -o '" + tmp_ / "fw.hex" + "' -intel");
    OpenFrame();
    ASSERT_TRUE(WaitConnected(20000));
    UpdateDialogs dialogs(tmp_ / "fw.hex");
    dialogs.cancelWhileProgramming = true;
    wxCommandEvent command(wxEVT_MENU, MainFrameGUI::ID_UPDATE_FIRMWARE);
    frame_->ProcessWindowEvent(command);
    EXPECT_TRUE(dialogs.cancelled);
    EXPECT_EQ(dialogs.statuses.count(UpdateTaskProc::StopRefusalText().utf8_string()), 1u)
        << testing::PrintToString(dialogs.statuses);
    EXPECT_TRUE(catcher_->Messages().empty()) << catcher_->Messages().front();
    EXPECT_EQ(sim_->Control("flash-crc 0x9d006000 10000"),
              "OK crc=" + std::to_string(SrecordCrc(tmp_ / "fw.hex", 0x9D006000, 10000)));
    EXPECT_EQ(sim_->Control("app-status"), "OK 0");
    EXPECT_TRUE(WaitConnected(30000));
}

// A file with nothing for the application flash is refused with the update's
// own message before the device is switched into its bootloader: the
// simulator's exchange log has no "!BLOADER" and no "!ERS". The box as the
// user sees it, in English and German.
TEST_F(FirmwareCommandTest, AFileThatCannotSucceedIsRefusedBeforeTheDevice) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    StartSim({"--verbose"});
    WriteFileText(tmp_ / "eof.hex", ":00000001FF\n");
    OpenFrame();
    catcher_.reset();  // the boxes show
    ASSERT_TRUE(WaitConnected(20000));
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        MessageBoxShooter boxes(std::string("firmware-command-empty-") + language);
        bool searchUnderTheBox = false;
        SearchDialogWatcher search([&] { searchUnderTheBox = searchUnderTheBox || boxes.Showing(); });
        UpdateDialogs dialogs(tmp_ / "eof.hex");
        wxCommandEvent command(wxEVT_MENU, MainFrameGUI::ID_UPDATE_FIRMWARE);
        frame_->ProcessWindowEvent(command);
        EXPECT_TRUE(dialogs.sawFileDialog);
        EXPECT_EQ(dialogs.statuses.count("Updating Firmware"), 0u) << "no update task was started";
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0], FirmwareImageEmptyText().utf8_string());
        EXPECT_TRUE(WaitConnected(30000)) << "the device is found again";
        EXPECT_FALSE(searchUnderTheBox) << "the device search began while the box was still open";
    }
    const std::string log = sim_->Log();
    EXPECT_EQ(log.find("!BLOADER"), std::string::npos);
    EXPECT_EQ(log.find("!ERS"), std::string::npos);
    EXPECT_EQ(sim_->Control("status").find("OK mode=application"), 0u);
}

TEST_F(FirmwareCommandTest, NoDeviceSaysSo) {
    StartSim();
    OpenFrame();
    ASSERT_TRUE(WaitConnected(20000));
    sim_->Control("usb unplug");
    wxCommandEvent command(wxEVT_MENU, MainFrameGUI::ID_UPDATE_FIRMWARE);
    frame_->ProcessWindowEvent(command);
    ASSERT_EQ(catcher_->Messages().size(), 1u);
    EXPECT_EQ(catcher_->Messages()[0],
              "No device found!\n\nPlease ensure that the device is powered on and is connected to your network.");
    EXPECT_TRUE(Shown("disconnectedPanel"));
}

// The list, the first row selected, the OK check; English and German.
TEST_F(FirmwareCommandTest, DeviceSelectionDialog) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    const std::vector<USBDeviceInfo> entries = {
        {0x3A71, 0x000B, "Vemo", "12345", "sim:1-1:vid_3a71&pid_000b"},
        {0x3A71, 0x0007, "Vemo Bootloader", "", "sim:1-2:vid_3a71&pid_0007"},
        {0x04D8, 0xE3A9, "n.a.", "n.a.", "sim:1-3:vid_04d8&pid_e3a9"},
    };
    auto* parent = new wxFrame(nullptr, wxID_ANY, "Vemo Control");
    parent->Show();
    MessageBoxCatcher boxes;
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        auto* dialog = new DiscoverUSBResultsDlg(parent, entries);
        dialog->Show();
        auto* list = Find<wxListCtrl>(dialog, "devices");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->GetItemText(0, 0), "VID=3A71, PID=000B");
        EXPECT_EQ(list->GetItemText(2, 0), "VID=04D8, PID=E3A9");
        EXPECT_EQ(list->GetItemText(1, 1), "Vemo Bootloader");
        EXPECT_EQ(dialog->GetSelection(), 0);
        SaveScreenshot(dialog, std::string("deviceselection-") + language);
        for (int column : {0, 1})  // header and texts whole
            EXPECT_GE(list->GetColumnWidth(column), list->GetTextExtent(list->GetItemText(1, column)).x);
        list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
        PumpFor(50);
        EXPECT_EQ(dialog->GetSelection(), -1);
        EXPECT_FALSE(dialog->Validate());
        ASSERT_FALSE(boxes.Messages().empty());
        EXPECT_EQ(boxes.Messages().back(), _("Please select an entry.").utf8_string());
        EXPECT_EQ(boxes.Captions().back(), dialog->GetTitle().utf8_string());
        list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        PumpFor(50);
        EXPECT_EQ(dialog->GetSelection(), 2);
        EXPECT_TRUE(dialog->Validate());
        dialog->Destroy();
    }
    parent->Destroy();
    PumpFor(50);
}

}  // namespace
