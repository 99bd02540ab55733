// The device object: its life cycle, control commands, firmware version,
// live-data poll and listeners.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "boxsession.h"
#include "devicescript.h"
#include "util/stopwatch.h"

using script::Read;
using script::Write;

namespace {

// Records what it is told; may drop out of the list when told.
class RecordingListener : public TeskDevice::Listener {
public:
    // The base constructor registers the listener with the device; the journal is owned by the
    // test and shared by all listeners, so the order in which they are told is visible.
    RecordingListener(TeskDevice* device, std::vector<std::string>* journal, std::string name)
        : Listener(device), journal_(journal), name_(std::move(name)) {}

    void OnDeviceClosed() override { journal_->push_back(name_ + " closed"); }
    // The cast to a reference throws std::bad_cast if the record is not a Vemo record; the count
    // read from it is what each journal entry shows.
    void OnUpdate(const TeskDevice::ActualData& record, TeskDevice& device) override {
        const auto& data = dynamic_cast<const Vemo::ActualData&>(record);
        journal_->push_back(name_ + " " + std::to_string(data.countA));
        // Removing itself while the device is notifying is allowed; the tests check that the other
        // listeners are still told.
        if (removeOnUpdate)
            device.RemoveListener(this);
    }

    bool removeOnUpdate = false;

private:
    std::vector<std::string>* journal_;
    std::string name_;
};

// Waits for the next live-data record (the protocol thread queues it).
bool PollWithin(Vemo::Box& box, Vemo::ActualData& record, int timeoutMs) {
    // Polls every 5 ms until a record arrives or the time runs out, since the protocol thread
    // queues records at its own pace.
    const Stopwatch watch;
    while (watch.ElapsedMs() < timeoutMs) {
        if (box.PollActualData(record))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

// Each control call must send exactly the scripted write; SaveSettings sends SAVE 2 and then SAVE
// 4, and Init accepts the answer "done" in place of OK.
TEST(TeskDevice, ControlCommands) {
    BoxSession session(242);
    EXPECT_EQ(session.Run(Write("WATCHDOG", "1"), [](Vemo::Box& b) { b.KickWatchdog(); }), "");
    EXPECT_EQ(session.Run(Write("SR", "10"), [](Vemo::Box& b) { b.SetSR(10); }), "");
    EXPECT_EQ(session.Run(Write("DIAG", "1"), [](Vemo::Box& b) { b.SetDiag(1); }), "");
    EXPECT_EQ(session.Run(Write("SAVE", "2") + Write("SAVE", "4"), [](Vemo::Box& b) { b.SaveSettings(); }), "");
    EXPECT_EQ(session.Run("> !INIT\n< =INIT=done\n", [](Vemo::Box& b) { b.Init(); }), "");
    EXPECT_EQ(session.Run(Read("LLCHA", "77"), [](Vemo::Box& b) { EXPECT_EQ(b.GetParameter("LLCHA"), 77); }), "");
    EXPECT_EQ(session.Run(Write("ULCHA", "500"), [](Vemo::Box& b) { b.SetParameter("ULCHA", 500); }), "");
    // Name and serial number come from the identification, not from a command.
    EXPECT_EQ(session.box->GetTypeName(), "Vemo");
    EXPECT_EQ(session.box->GetSerialNumber(), 1234);
}

TEST(TeskDevice, FirmwareVersionAndFpgaRevision) {
    struct Case {
        std::string answer;  // transcript for "?FPGA"
        int32_t firmware;
        int32_t fpga;
    };
    // The cases run in turn on one session: after 243 was read, a failed read falls back to 242
    // from the identification, not to 243, and the FPGA revision goes to 0.
    const Case cases[] = {
        {Read("FPGA", "243,7"), 243, 7},
        {Read("FPGA", "243"), 243, 0},
        {Read("FPGA", "junk"), 242, 0},  // keeps the identification's version
        {"> ?FPGA\n< =ERR=no\n", 242, 0},
    };
    BoxSession session(242);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        int32_t firmware = 0;
        EXPECT_EQ(session.Run(c.answer, [&](Vemo::Box& b) { firmware = b.ReadFirmwareVersion(); }), "");
        EXPECT_EQ(firmware, c.firmware);
        EXPECT_EQ(session.box->GetFirmwareVersion(), c.firmware);
        EXPECT_EQ(session.box->GetFpgaRevision(), c.fpga);
    }
}

// No parameter set has been read, so the description needs the firmware version from ?FPGA;
// version 205 is written as 2.05 and no FPGA revision appears.
TEST(TeskDevice, DescriptionWithoutParameterSetAsksForTheFirmware) {
    BoxSession session(205);
    wxString description;
    EXPECT_EQ(session.Run(Read("FPGA", "205,3"), [&](Vemo::Box& b) { description = b.GetDescription(); }), "");
    EXPECT_EQ(description.utf8_string(), "Vemo, Rev 2.05, SN 1234");
}

// Every shutdown command is rejected, yet DIAG 0, SR 0 and WATCHDOG 0 are still sent in that order
// and the protocol still closes.
TEST(TeskDevice, ShutdownCommandFailuresDoNotStopDestruction) {
    ScriptedPeer peer(script::BoxOpening() + "> !DIAG 0\n< =ERR=x\n> !SR 0\n< =ERR=x\n> !WATCHDOG 0\n< =ERR=x\n" +
                      script::ProtocolClosing());
    auto box = std::make_unique<Vemo::Box>(ConnectTo(peer.Port()));
    box.reset();
    EXPECT_EQ(peer.Finish(), "");
}

// A rejected WATCHDOG 0 during construction makes it throw, and the protocol is still closed, as
// the empty verdict shows.
TEST(TeskDevice, RejectedWatchdogFailsConstruction) {
    ScriptedPeer peer(script::Identification() + "> !WATCHDOG 0\n< =ERR=x\n" + script::ProtocolClosing());
    EXPECT_THROW({ Vemo::Box box(ConnectTo(peer.Port())); }, std::exception);
    EXPECT_EQ(peer.Finish(), "");
}

TEST(PollActualData, DeliversOneRecordPerCallToTheListenersInOrder) {
    BoxSession session(242);
    std::vector<std::string> journal;
    RecordingListener first(session.box.get(), &journal, "first");
    RecordingListener second(session.box.get(), &journal, "second");
    Vemo::ActualData record;
    // Nothing has been sent by the device yet, so the poll returns false.
    EXPECT_FALSE(session.box->PollActualData(record));
    // Records follow an answer, so the thread's start-up flush cannot eat them.
    EXPECT_EQ(session.Run(Write("SR", "10") + "< @CNTA=11;STATUS=0\n< @CNTA=12\n< @\n",
                          [](Vemo::Box& b) { b.SetSR(10); }),
              "");
    ASSERT_TRUE(PollWithin(*session.box, record, 3000));
    EXPECT_EQ(record.countA, 11u);
    // first still receives record 12 and drops out while being told, so second is told 12 as well
    // and only second is told after that.
    first.removeOnUpdate = true;  // drops out while being told
    ASSERT_TRUE(PollWithin(*session.box, record, 3000));
    EXPECT_EQ(record.countA, 12u);
    Vemo::ActualData untouched;
    untouched.countA = 99;
    ASSERT_TRUE(PollWithin(*session.box, untouched, 3000));  // "@" alone: nothing changes, listeners still told
    EXPECT_EQ(untouched.countA, 99u);
    // The last entry reads 99 from the untouched object, showing the listeners get the caller's
    // record.
    EXPECT_EQ(journal, (std::vector<std::string>{"first 11", "second 11", "first 12", "second 12", "second 99"}));
}

TEST(PollActualData, BadLineIsLostAndListenersAreNotCalled) {
    BoxSession session(242);
    std::vector<std::string> journal;
    RecordingListener listener(session.box.get(), &journal, "l");
    // An empty count and 2147483648, one past the largest 32-bit int, each make a poll throw; only
    // the third line reaches the listener.
    EXPECT_EQ(session.Run(Write("SR", "10") + "< @CNTA=\n< @CNTA=2147483648\n< @CNTA=3\n",
                          [](Vemo::Box& b) { b.SetSR(10); }),
              "");
    Vemo::ActualData record;
    const Stopwatch watch;
    int invalid = 0;
    int outOfRange = 0;
    // Keeps polling until both failures are seen, since polls that find nothing return without
    // throwing.
    while (watch.ElapsedMs() < 3000 && !(invalid && outOfRange)) {
        try {
            session.box->PollActualData(record);
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid stoi argument");
            ++invalid;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "stoi argument out of range");
            ++outOfRange;
        }
    }
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(outOfRange, 1);
    EXPECT_TRUE(journal.empty());
    ASSERT_TRUE(PollWithin(*session.box, record, 3000));
    EXPECT_EQ(journal, std::vector<std::string>{"l 3"});
}

TEST(PollActualData, EndedThreadIsReportedToThePoll) {
    BoxSession session(242);
    // The device closes the connection after SR 10, so the call throws and the protocol thread
    // ends.
    EXPECT_EQ(session.Run("> !SR 10\nclose\n", [](Vemo::Box& b) { EXPECT_THROW(b.SetSR(10), std::exception); }), "");
    Vemo::ActualData record;
    const Stopwatch watch;
    std::string error;
    while (error.empty() && watch.ElapsedMs() < 5000) {
        try {
            session.box->PollActualData(record);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    // The poll reports the ended thread with the device-name prefix of its error.
    EXPECT_EQ(error.rfind("Error with device Vemo: ", 0), 0u) << error;
    session.box.reset();  // nothing more can be sent
    EXPECT_EQ(session.peer.Finish(), "");
}

// Destroying the device tells only the listeners still registered and detaches them; a listener
// removed earlier already has no device.
TEST(Listener, DeviceDestructionTellsAndDetachesTheListeners) {
    std::vector<std::string> journal;
    auto session = std::make_unique<BoxSession>(242);
    auto kept = std::make_unique<RecordingListener>(session->box.get(), &journal, "kept");
    RecordingListener removed(session->box.get(), &journal, "removed");
    session->box->RemoveListener(&removed);
    EXPECT_EQ(removed.GetDevice(), nullptr);
    EXPECT_EQ(session->Close(), "");
    EXPECT_EQ(journal, std::vector<std::string>{"kept closed"});
    EXPECT_EQ(kept->GetDevice(), nullptr);
    kept.reset();  // must not touch the destroyed device
    session.reset();
}
