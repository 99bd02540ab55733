// The communication setup from the main window, with the device in a network
// of the test's own (network namespaces): the window and its discovery run
// in the "host" namespace, vemo-sim in the "device" namespace at
// 192.168.1.20, TCP port 4010, and on the USB tunnel.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/translation.h>
#include <wx/weakref.h>

#include "preconditions.h"
#include "app/language.h"
#include "connect/commsettings.h"
#include "dialogdriver.h"
#include "dialogs/commsetupdlg.h"
#include "dialogs/backgroundtaskdlg.h"
#include "dialogs/discoveripresultsdlg.h"
#include "session/taskfunction.h"
#include "mainframetest.h"
#include "testnetwork.h"
#include "util/platformpaths.h"

namespace {

// The exact text of the box shown when detection finds no device. Two tests compare it in full, so
// any change to the wording breaks both.
const char* kNoDeviceFound =
    "No device found!\n\nPlease ensure that the device is powered on and is connected to your network.";

// Looks the control up by its window id. The dynamic_cast yields nullptr for a missing id or a
// control of another kind. Callers dereference the result at once, so a missing radio button ends
// the test run rather than failing one check.
wxRadioButton* Radio(wxWindow* dialog, int id) {
    return dynamic_cast<wxRadioButton*>(dialog->FindWindow(id));
}

// Reads the host field by its control name. A missing field is dereferenced as it stands.
wxString Host(wxWindow* dialog) {
    return Find<wxTextCtrl>(dialog, "host")->GetValue();
}

// What the settings file holds below "CommSetup", key by key.
std::string Entry(const std::string& file, const char* key) {
    // A fresh wxFileConfig opened on each call reads what is on disk at that moment, not what the
    // program's own config object may still hold in memory.
    wxFileConfig config(wxEmptyString, wxEmptyString, wxString::FromUTF8(file), wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE);
    wxString value;
    // Read returns false for a missing key. "(absent)" then differs from every expected value,
    // including an empty one.
    return config.Read(wxString("/CommSetup/") + key, &value) ? value.utf8_string() : std::string("(absent)");
}

// Each test calls Start and then WaitConnected once before it drives any dialog. The fixture owns
// the temporary directory, the namespaces, the simulator and the main window, and TearDown takes
// them down in a fixed order.
class CommSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty reason means the network namespaces can be set up. Any other text is passed to
        // VEMO_SKIP_OR_FAIL, and Start is never reached.
        const std::string why = TestNetwork::Unavailable();
        if (!why.empty())
            VEMO_SKIP_OR_FAIL("Communication setup tests skipped: " << why);
        PrepareProgramWorld(tmp_);
    }

    // The window goes first and is waited for, so it is gone before the global config and the
    // simulator it talks to are released.
    void TearDown() override {
        if (frame_) {
            // Close(true) cannot be vetoed. Destruction is still deferred to the event loop, so
            // the weak reference is polled until it turns null.
            frame_->Close(true);
            EXPECT_TRUE(PumpUntil([&] { return !frame_; }, 10000)) << "main window not destroyed";
        }
        // Set(nullptr) hands back the config object the program installed. Deleting it leaves the
        // next test with no global config.
        delete wxConfigBase::Set(nullptr);
        sim_.reset();
        host_.reset();
    }

    // The network, the settings file, the device and the main window; the
    // searches are counted from the first one's end.
    void Start(const std::string& ini, const std::vector<std::string>& simArgs = {},
               const std::string& deviceAddress = std::string(TestNetwork::kDeviceAddress) + "/24") {
        // Foreign-network tests pass their own address and prefix here in place of the default
        // device address with /24.
        network_ = std::make_unique<TestNetwork>(1, deviceAddress);
        // Held until TearDown, so the main window and its discovery, created below, run in the
        // host namespace.
        host_ = std::make_unique<NetnsScope>(network_->Host());
        // Written before MainFrame is constructed, so the window starts from these settings.
        WriteFileText(IniPath(), ini);
        {
            // This scope covers only the simulator's start. At the closing brace the code is back
            // in the host namespace.
            NetnsScope inDevice(network_->Device());
            // The simulator takes TCP on all its addresses at port 4010. Tests append their
            // discovery options after these.
            std::vector<std::string> args = {"--address", "0.0.0.0", "--port", "4010"};
            args.insert(args.end(), simArgs.begin(), simArgs.end());
            sim_ = std::make_unique<SimProcess>(args);
        }
        // Must be set before MainFrame exists, so the program's USB side goes through the
        // simulator's tunnel socket.
        setenv("VEMO_USB_SIM", sim_->UsbSocket().c_str(), 1);
        frame_ = new MainFrame();
        frame_->Show();
        boxes_ = std::make_unique<MessageBoxCatcher>();
    }

    // The first call waits through the startup search and only then installs the watcher.
    // searchCount_ therefore counts later searches only, and tests expect it to stay 0 or become
    // 1. Later calls just wait.
    bool WaitConnected() {
        if (!searches_) {
            const bool connected = WaitConnectedView();
            searches_ = std::make_unique<SearchDialogWatcher>([this] { ++searchCount_; });
            return connected;
        }
        return WaitConnectedView();
    }

    bool WaitConnectedView() {
        // Connected means the rate panel is shown and rateA has a label, that is, a value has
        // arrived from the device.
        return PumpUntil([&] { return Shown(frame_, "ratePanel") && !frame_->FindWindow("rateA")->GetLabel().empty(); },
                         15000);
    }

    // A missing control counts as not shown.
    static bool Shown(wxWindow* window, const char* name) {
        wxWindow* control = Find<wxWindow>(window, name);
        return control && control->IsShown();
    }

    void RunSetupDialog(std::function<void(Connection::CommSetupDlg&)> body) {
        // The driver exists before the menu command, so it is in place when the modal setup dialog
        // opens and runs body inside it.
        DialogDriver<Connection::CommSetupDlg> driver(std::move(body));
        wxCommandEvent event(wxEVT_MENU, MainFrameGUI::ID_COMM_SETUP);
        frame_->ProcessWindowEvent(event);
        // ProcessWindowEvent has returned once the dialog has ended. The pause lets the events
        // that follow settle before the checks.
        PumpFor(200);
        // Fails when the menu command opened no setup dialog, so body never ran.
        EXPECT_TRUE(driver.Ran());
    }

    // "tcp-client=1" while the program holds a TCP connection to the device.
    bool TcpClient() { return sim_->Control("status").find("tcp-client=1") != std::string::npos; }

    // Lies inside the test's temporary directory. Entry and ReadFileText read the program's
    // settings from here.
    std::string IniPath() const { return tmp_ / "root/Config/VemoControl.ini"; }

    TempDir tmp_;
    std::unique_ptr<TestNetwork> network_;
    std::unique_ptr<NetnsScope> host_;
    std::unique_ptr<SimProcess> sim_;
    // Turns null once the frame is destroyed. TearDown waits for exactly that.
    wxWeakRef<MainFrame> frame_;
    std::unique_ptr<MessageBoxCatcher> boxes_;
    std::unique_ptr<SearchDialogWatcher> searches_;
    // Raised by the watcher's callback each time a search dialog is seen after the first
    // connection.
    int searchCount_ = 0;
};

TEST_F(CommSetupTest, WithoutGroupOpensOnTcpWithEmptyHostAndRefusesIt) {
    // An ini with no CommSetup group. It must come back byte for byte, since Cancel writes
    // nothing.
    const std::string ini = "[Other]\nkey=1\n";
    Start(ini);
    // The search took USB: no host to go to.
    ASSERT_TRUE(WaitConnected());
    EXPECT_FALSE(TcpClient());
    RunSetupDialog([&](Connection::CommSetupDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Communication Setup");
        EXPECT_TRUE(Radio(&dialog, CommSetupDlgGUI::ID_TCP)->GetValue());
        EXPECT_FALSE(Radio(&dialog, CommSetupDlgGUI::ID_USB)->GetValue());
        EXPECT_EQ(Host(&dialog), "");
        PressOk(dialog);
        EXPECT_TRUE(dialog.IsModal()) << "empty host accepted";
        EXPECT_EQ(wxWindow::FindFocus(), Find<wxTextCtrl>(&dialog, "host"));
        // Blanks are the user's business.
        Find<wxTextCtrl>(&dialog, "host")->ChangeValue(" ");
        PressButton(dialog, wxID_CANCEL);
    });
    // The one box comes from the refused OK. The later Cancel adds none.
    ASSERT_EQ(boxes_->Messages().size(), 1u);
    EXPECT_EQ(boxes_->Messages()[0], "Please enter a host name");
    EXPECT_EQ(boxes_->Captions()[0], "Bad communcation setup");
    EXPECT_EQ(ReadFileText(IniPath()), ini);
    EXPECT_EQ(searchCount_, 0);
}

// TCPPort=2000 stays in the file, while the simulator listens only on 4010. The reconnection after
// OK shows that the search reaches the device there.
TEST_F(CommSetupTest, ConfirmedTcpSetupKeepsItsPortAndSearchesAgainOn4010) {
    Start("[CommSetup]\nconnType=1\nTCPHost=192.168.1.20\nTCPPort=2000\n");
    ASSERT_TRUE(WaitConnected());
    EXPECT_TRUE(TcpClient());
    RunSetupDialog([&](Connection::CommSetupDlg& dialog) {
        EXPECT_TRUE(Radio(&dialog, CommSetupDlgGUI::ID_TCP)->GetValue());
        EXPECT_EQ(Host(&dialog), "192.168.1.20");
        PressOk(dialog);
        EXPECT_FALSE(dialog.IsModal());
    });
    EXPECT_TRUE(boxes_->Messages().empty()) << boxes_->Messages().front();
    EXPECT_EQ(Entry(IniPath(), "connType"), "1");
    EXPECT_EQ(Entry(IniPath(), "TCPHost"), "192.168.1.20");
    EXPECT_EQ(Entry(IniPath(), "TCPPort"), "2000");
    // OK on a confirmed setup starts exactly one new device search.
    EXPECT_EQ(searchCount_, 1);
    ASSERT_TRUE(WaitConnected());
    EXPECT_TRUE(TcpClient());
}

TEST_F(CommSetupTest, SwitchToUsbKeepsTheTcpEntries) {
    Start("[CommSetup]\nconnType=1\nTCPHost=192.168.1.20\nTCPPort=2000\n");
    ASSERT_TRUE(WaitConnected());
    RunSetupDialog([&](Connection::CommSetupDlg& dialog) {
        Radio(&dialog, CommSetupDlgGUI::ID_USB)->SetValue(true);
        PressOk(dialog);
        EXPECT_FALSE(dialog.IsModal());
    });
    // connType 2 is USB and 1 is TCP, as the other tests' settings show. The USB entries are
    // written alongside.
    EXPECT_EQ(Entry(IniPath(), "connType"), "2");
    EXPECT_EQ(Entry(IniPath(), "USBVendor"), "14961");
    EXPECT_EQ(Entry(IniPath(), "USBProduct"), "11");
    // The TCP entries from before the switch survive in the file.
    EXPECT_EQ(Entry(IniPath(), "TCPHost"), "192.168.1.20");
    EXPECT_EQ(Entry(IniPath(), "TCPPort"), "2000");
    EXPECT_EQ(searchCount_, 1);
    ASSERT_TRUE(WaitConnected());
    // After the reconnection the simulator reports no TCP client, so the program now talks over
    // USB.
    EXPECT_FALSE(TcpClient()) << "still on TCP";
    // The reopened dialog shows the saved choice. This body presses nothing, and searchCount_ must
    // stay at 1.
    RunSetupDialog([&](Connection::CommSetupDlg& dialog) {
        EXPECT_TRUE(Radio(&dialog, CommSetupDlgGUI::ID_USB)->GetValue());
        EXPECT_EQ(Host(&dialog), "192.168.1.20");
    });
    EXPECT_TRUE(boxes_->Messages().empty()) << boxes_->Messages().front();
    EXPECT_EQ(searchCount_, 1);
}

TEST_F(CommSetupTest, CancelAfterDetectSavesNothingAndDoesNotSearch) {
    const std::string ini = "[CommSetup]\nconnType=2\n";
    // Turns on the simulator's UDP discovery on port 30303. --serial and --nic show up in the
    // results row as host name and MAC ending.
    Start(ini, {"--udp-port", "30303", "--udp-address", "0.0.0.0", "--serial", "1234", "--nic", "0x000102"});
    ASSERT_TRUE(WaitConnected());
    DialogDriver<DiscoverIPResultsDlg> results([&](DiscoverIPResultsDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "IP Detection Results");
        auto* list = Find<wxListCtrl>(&dialog, "results");
        ASSERT_EQ(list->GetItemCount(), 1);
        const char* headings[] = {"IP Address", "Host Name", "MAC Address"};
        const char* row[] = {"192.168.1.20", "VEMO-1234", "3E:91:5B:00:01:02"};
        for (int column = 0; column < 3; ++column) {
            wxListItem heading;
            heading.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(column, heading);
            EXPECT_EQ(heading.GetText(), headings[column]);
            EXPECT_EQ(list->GetItemText(0, column), row[column]);
        }
        // The single row comes preselected, so OK is accepted at once.
        EXPECT_EQ(dialog.GetSelection(), 0);
        EXPECT_EQ(list->GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
        PressOk(dialog);
    });
    RunSetupDialog([&](Connection::CommSetupDlg& dialog) {
        EXPECT_TRUE(Radio(&dialog, CommSetupDlgGUI::ID_USB)->GetValue());
        // The results driver runs inside this press. Taking the row fills the host and switches
        // the dialog to TCP.
        PressButton(dialog, CommSetupDlgGUI::ID_DETECT);
        EXPECT_TRUE(results.Ran());
        EXPECT_EQ(Host(&dialog), "192.168.1.20");
        EXPECT_TRUE(Radio(&dialog, CommSetupDlgGUI::ID_TCP)->GetValue());
        // Cancel drops the detected host: the ini is unchanged, no search starts, and the USB
        // connection keeps its rate panel.
        PressButton(dialog, wxID_CANCEL);
    });
    EXPECT_TRUE(boxes_->Messages().empty()) << boxes_->Messages().front();
    EXPECT_EQ(ReadFileText(IniPath()), ini);
    EXPECT_EQ(searchCount_, 0);
    EXPECT_TRUE(Shown(frame_, "ratePanel"));
}

TEST_F(CommSetupTest, DetectWithoutAnswerSaysSoAndChangesNothing) {
    // Without the UDP options the simulator does not answer discovery.
    Start("[CommSetup]\nconnType=2\n");
    ASSERT_TRUE(WaitConnected());
    RunSetupDialog([&](Connection::CommSetupDlg& dialog) {
        PressButton(dialog, CommSetupDlgGUI::ID_DETECT);
        // With no answer the dialog keeps its empty host and its USB choice. The only trace is the
        // box checked below.
        EXPECT_EQ(Host(&dialog), "");
        EXPECT_TRUE(Radio(&dialog, CommSetupDlgGUI::ID_USB)->GetValue());
    });
    ASSERT_EQ(boxes_->Messages().size(), 1u);
    EXPECT_EQ(boxes_->Messages()[0], kNoDeviceFound);
    EXPECT_EQ(boxes_->Captions()[0], "Communication Setup");
}

// A device with a wrong static address, on another network than the PC's
// adapter: it can answer only by broadcast.
const std::vector<std::string> kForeignDevice = {"--udp-port",  "30303",    "--udp-address",     "0.0.0.0",
                                                 "--serial",    "1234",     "--nic",             "0x000102",
                                                 "--discovery-reply", "broadcast"};
// Passed to Start in place of the default device address and /24. Together with kForeignDevice it
// puts the device outside the PC's network.
const std::string kForeignNetwork = std::string(TestNetwork::kForeignDeviceAddress) + "/16";

TEST_F(CommSetupTest, DeviceOnAnotherNetworkIsListedAndCancelInTheListReturnsNothing) {
    const std::string ini = "[CommSetup]\nconnType=2\nTCPHost=192.168.1.99\n";
    Start(ini, kForeignDevice, kForeignNetwork);
    ASSERT_TRUE(WaitConnected());
    int shown = 0;
    DialogDriver<DiscoverIPResultsDlg> results([&](DiscoverIPResultsDlg& dialog) {
        ++shown;
        auto* list = Find<wxListCtrl>(&dialog, "results");
        ASSERT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ(list->GetItemText(0, 0), "172.31.5.20");
        EXPECT_EQ(list->GetItemText(0, 1), "VEMO-1234");
        EXPECT_EQ(list->GetItemText(0, 2), "3E:91:5B:00:01:02");
        // On its first showing the list is cancelled, after a screenshot. On its second, its row
        // is taken.
        if (shown == 1) {
            Screenshot(&dialog, "discoverresults-broadcast-en");
            PressButton(dialog, wxID_CANCEL);
        } else {
            PressOk(dialog);
        }
    });
    RunSetupDialog([&](Connection::CommSetupDlg& dialog) {
        PressButton(dialog, CommSetupDlgGUI::ID_DETECT);
        EXPECT_EQ(shown, 1);
        // Cancel in the results list must leave both the host and the connection type as they
        // were.
        EXPECT_EQ(Host(&dialog), "192.168.1.99") << "Cancel in the list changed the host";
        EXPECT_TRUE(Radio(&dialog, CommSetupDlgGUI::ID_USB)->GetValue());
        PressButton(dialog, CommSetupDlgGUI::ID_DETECT);
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(Host(&dialog), "172.31.5.20");
        EXPECT_TRUE(Radio(&dialog, CommSetupDlgGUI::ID_TCP)->GetValue());
        PressButton(dialog, wxID_CANCEL);
    });
    EXPECT_TRUE(boxes_->Messages().empty()) << boxes_->Messages().front();
    EXPECT_EQ(ReadFileText(IniPath()), ini);
    EXPECT_EQ(searchCount_, 0);
}

TEST_F(CommSetupTest, DetectWithThePortTakenShowsTheErrorAndKeepsTheDialog) {
    const std::string ini = "[CommSetup]\nconnType=2\nTCPHost=192.168.1.99\n";
    Start(ini, kForeignDevice, kForeignNetwork);
    ASSERT_TRUE(WaitConnected());
    // Another program holds the discovery port on the adapter's address.
    const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in taken{};
    taken.sin_family = AF_INET;
    taken.sin_port = htons(30303);
    inet_pton(AF_INET, "192.168.1.10", &taken.sin_addr);
    // Without this bind the port is not taken and the error cannot be provoked, so the test stops
    // here.
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&taken), sizeof taken), 0);
    // The results dialog must not appear at all when binding fails.
    DialogDriver<DiscoverIPResultsDlg> results([](DiscoverIPResultsDlg&) { ADD_FAILURE() << "results shown"; });
    RunSetupDialog([&](Connection::CommSetupDlg& dialog) {
        // Through the program's own exception hook, as a click reaches it.
        ClickButton(dialog, CommSetupDlgGUI::ID_DETECT);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(Host(&dialog), "192.168.1.99");
        EXPECT_TRUE(Radio(&dialog, CommSetupDlgGUI::ID_USB)->GetValue());
        PressButton(dialog, wxID_CANCEL);
    });
    // The port stays taken until the dialog has ended.
    close(holder);
    ASSERT_EQ(boxes_->Messages().size(), 1u);
    EXPECT_EQ(boxes_->Messages()[0], "Unable to bind socket for IP detection");
    // The caption differs from the "no device" box: the error comes through the program's
    // exception hook, not from the dialog.
    EXPECT_EQ(boxes_->Captions()[0], "Vemo Control");
    EXPECT_EQ(ReadFileText(IniPath()), ini);
}

// The open "Please wait" window, if any.
BackgroundTaskDlg* OpenPleaseWait() {
    // Only a BackgroundTaskDlg currently in its modal loop counts. A dialog that has already ended
    // that loop is not taken.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<BackgroundTaskDlg*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

// Looks at the "Please wait" window once it is open (its labels, a picture)
// and presses its Cancel button as a user does. The window then waits for
// the search to stop and ends by itself, in its own loop.
void LookAndCancel(std::string& labels, std::chrono::steady_clock::time_point& pressed, const std::string& picture) {
    // An ASSERT here returns from this function only. Cancel is then never pressed, and the
    // caller's check on pressed reports it.
    ASSERT_TRUE(PumpUntil([] { return OpenPleaseWait() != nullptr; }, 5000)) << "no \"Please wait\" window";
    BackgroundTaskDlg* dialog = OpenPleaseWait();
    for (wxWindow* child : dialog->GetChildren())
        labels += child->GetLabel().utf8_string() + "|";
    // With no picture requested, events are pumped for 300 ms instead of saving a screenshot.
    if (picture.empty())
        PumpFor(300);
    else
        SaveScreenshot(dialog, picture);
    for (wxWindow* child : dialog->GetChildren()) {
        auto* button = dynamic_cast<wxButton*>(child);
        // Compares against the translated label, so the German run finds its button too.
        if (button && button->GetLabel() == wxGetTranslation("Cancel")) {
            // Stamped just before the press. The caller measures from here to the moment Detect
            // returns.
            pressed = std::chrono::steady_clock::now();
            wxCommandEvent press(wxEVT_BUTTON, button->GetId());
            press.SetEventObject(button);
            // Delivered at once, like a click. The window then ends by itself in its own loop once
            // the search has stopped.
            button->ProcessWindowEvent(press);
            return;
        }
    }
    // Reached only when no button carries the Cancel label. The labels seen are printed.
    ADD_FAILURE() << "no Cancel button: " << labels;
}

// "Detect!" searches behind a "Please wait" window, so the setup dialog
// stays alive; its Cancel ends the search at once with what has answered.
// Here nothing answers, and the search would take two seconds (loopback and
// one adapter) without Cancel.
TEST_F(CommSetupTest, DetectCanBeCancelledWhileItSearches) {
    const std::string ini = "[CommSetup]\nconnType=2\nTCPHost=192.168.1.99\n";
    Start(ini);
    ASSERT_TRUE(WaitConnected());
    std::string labels;
    std::chrono::steady_clock::time_point pressed{};
    double endedMs = -1;
    DialogDriver<DiscoverIPResultsDlg> results([](DiscoverIPResultsDlg&) { ADD_FAILURE() << "results shown"; });
    RunSetupDialog([&](Connection::CommSetupDlg& dialog) {
        // Queued rather than called, so it runs from the event loop once Detect's press has opened
        // its "Please wait" window. PressButton does not return before that window ends.
        dialog.CallAfter([&] { LookAndCancel(labels, pressed, ""); });
        PressButton(dialog, CommSetupDlgGUI::ID_DETECT);
        // Time from the press of Cancel to Detect's return. The full search would take about two
        // seconds.
        endedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count();
        EXPECT_EQ(Host(&dialog), "192.168.1.99");
        PressButton(dialog, wxID_CANCEL);
    });
    EXPECT_NE(labels.find("Searching the local networks..."), std::string::npos) << labels;
    EXPECT_NE(labels.find("Cancel"), std::string::npos) << labels;
    ASSERT_NE(pressed, std::chrono::steady_clock::time_point{}) << "Cancel not pressed";
    // Well under the full search time, so the search stopped on Cancel.
    EXPECT_LT(endedMs, 1000) << "the search went on after Cancel";
    std::printf("search ended %.0f ms after Cancel\n", endedMs);
    // Nothing had answered: the user is told so.
    ASSERT_EQ(boxes_->Messages().size(), 1u);
    EXPECT_EQ(boxes_->Messages()[0], kNoDeviceFound);
    EXPECT_EQ(searchCount_, 0) << "Detect! is no device search";
}

// The results dialog on its own: which row OK takes.
class DiscoverResultsTest : public ::testing::Test {
protected:
    // Each address is copied in as four bytes, so the stored value is in network order on any
    // host.
    static std::vector<DiscoverResult> TwoDevices() {
        // 192.168.1.20 and 10.0.0.7 in network byte order, as received.
        const unsigned char first[4] = {192, 168, 1, 20};
        const unsigned char second[4] = {10, 0, 0, 7};
        DiscoverResult a{0, "VEMO-1234", "3E:91:5B:00:01:02"};
        // An empty MAC checks that the results list shows a blank third column.
        DiscoverResult b{0, "VEMO-77", ""};
        std::memcpy(&a.address, first, 4);
        std::memcpy(&b.address, second, 4);
        return {a, b};
    }
};

TEST_F(DiscoverResultsTest, OkNeedsASelectedRow) {
    MessageBoxCatcher boxes;
    DiscoverIPResultsDlg dialog(nullptr, TwoDevices());
    wxString chosen;
    DialogDriver<DiscoverIPResultsDlg> driver([&](DiscoverIPResultsDlg& d) {
        auto* list = Find<wxListCtrl>(&d, "results");
        EXPECT_EQ(list->GetItemText(1, 0), "10.0.0.7");
        EXPECT_EQ(list->GetItemText(1, 2), "");
        // Clears row 0's selection, so no row is selected and OK must be refused.
        list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
        PumpFor(50);
        EXPECT_EQ(d.GetSelection(), -1);
        EXPECT_EQ(d.SelectedAddress(), "");
        PressOk(d);
        EXPECT_TRUE(d.IsModal()) << "OK without a row";
        // Selecting row 1 by state, as a click would. The short pump lets the dialog take note of
        // it.
        list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        PumpFor(50);
        EXPECT_EQ(d.GetSelection(), 1);
        PressOk(d);
        EXPECT_FALSE(d.IsModal());
    });
    // The address is read after the dialog has closed and must still be row 1's address.
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.SelectedAddress(), "10.0.0.7");
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0], "Please select an entry.");
    EXPECT_EQ(boxes.Captions()[0], "IP Detection Results");
}

// Both dialogs in English and German, for a look at them.
TEST_F(DiscoverResultsTest, Screenshots) {
    // Screenshots are taken only when a directory for them is named in the environment.
    if (!std::getenv("VEMO_SCREENSHOT_DIR"))
        GTEST_SKIP() << "VEMO_SCREENSHOT_DIR not set";
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    for (const char* language : {"en", "de"}) {
        bool loaded = false;
        // The locale lives for this iteration only, so each dialog below is built in its language.
        const auto locale = MakeLocale(language, &loaded);
        CommSettings settings;
        settings.host = "vemo-1234.lab.example";
        Connection::CommSetupDlg setup(nullptr, &settings);
        // Set up before ShowModal, so the screenshot is taken while the dialog is open.
        DialogDriver<Connection::CommSetupDlg> shootSetup(
            [&](Connection::CommSetupDlg& d) { Screenshot(&d, std::string("commsetup-") + language); });
        setup.ShowModal();
        DiscoverIPResultsDlg results(nullptr, TwoDevices());
        DialogDriver<DiscoverIPResultsDlg> shootResults(
            [&](DiscoverIPResultsDlg& d) { Screenshot(&d, std::string("discoverresults-") + language); });
        results.ShowModal();
        // The window of a search under way (here one that waits for Cancel).
        struct Waiting : TaskFunction {
            Waiting() { canStop = true; }
            bool operator()() override {
                while (!StopRequested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return true;
            }
        } waiting;
        std::string labels;
        std::chrono::steady_clock::time_point pressed{};
        // Queued on the app, since the window has no parent here. It runs once the modal window's
        // loop has started.
        wxTheApp->CallAfter([&] { LookAndCancel(labels, pressed, std::string("discoverwait-") + language); });
        // The task returns true after its stop, so RunBackgroundTask reports success.
        EXPECT_TRUE(RunBackgroundTask(nullptr, waiting, _("Searching the local networks...")));
        EXPECT_TRUE(waiting.StopRequested()) << labels;
    }
}

}  // namespace
