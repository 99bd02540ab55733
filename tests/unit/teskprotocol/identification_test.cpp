// Identification on a raw connection: GetDeviceInfo and CheckVersion.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devicescript.h"
#include "logcapture.h"
#include "scriptedpeer.h"
#include "teskprotocol/teskprotocol.h"

using script::Read;
using script::Write;

namespace {

// The return value is kept beside the info, so a failed run can still show how far the
// identification got, such as a type read before a bad "?VER".
struct Probe {
    bool result = false;
    DeviceInfo info;
};

// Each run opens its own connection to the peer, which is destroyed when the function returns,
// before the test calls Finish.
Probe RunGetDeviceInfo(ScriptedPeer& peer) {
    Probe probe;
    std::unique_ptr<Connection::Conn> connection = ConnectTo(peer.Port());
    probe.result = TeskProtocol::GetDeviceInfo(*connection, probe.info);
    return probe;
}

bool RunCheckVersion(ScriptedPeer& peer) {
    std::unique_ptr<Connection::Conn> connection = ConnectTo(peer.Port());
    return TeskProtocol::CheckVersion(*connection);
}

}  // namespace

// The initializer order is type, serial, version: {"VEMO", 1234, 242} is version 242 with serial
// 1234. The bootloader row expects serial 0 because none is asked for.
TEST(GetDeviceInfo, UnderstoodAnswers) {
    struct Case {
        std::string transcript;
        DeviceInfo info;
        std::string sent;  // everything the host says
    };
    const Case cases[] = {
        {script::Identification("VEMO", 242, 1234), {"VEMO", 1234, 242}, "!SR 0\n!DIAG 0\n?DEV\n?VER\n?SN\n"},
        // A bootloader has no serial number and is not asked for one.
        {script::Identification("BOOTLOADER", 120), {"BOOTLOADER", 0, 120}, "!SR 0\n!DIAG 0\n?DEV\n?VER\n"},
        // Live data still on the way when "!SR 0" arrives is flushed, not
        // taken for the answer to "?DEV".
        {"> !SR 0\n< @CNTA=1\n> !DIAG 0\n< =SR 0=OK\n< =DIAG 0=OK\n< @CNTA=2\n" + Read("DEV", "VEMO") +
             Read("VER", "242") + Read("SN", "7"),
         {"VEMO", 7, 242}, "!SR 0\n!DIAG 0\n?DEV\n?VER\n?SN\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info.type);
        // Finish returns an empty text when the host followed the transcript, and Received is
        // everything the host sent.
        ScriptedPeer peer(c.transcript);
        const Probe probe = RunGetDeviceInfo(peer);
        EXPECT_EQ(peer.Finish(), "");
        EXPECT_TRUE(probe.result);
        EXPECT_EQ(probe.info.type, c.info.type);
        EXPECT_EQ(probe.info.version, c.info.version);
        EXPECT_EQ(probe.info.serialNumber, c.info.serialNumber);
        EXPECT_EQ(peer.Received(), c.sent);
    }
}

// Identification stops at the first answer it cannot use, so later queries are never sent. A
// "?DEV" answered with a VER echo leaves the type empty. Non-numeric VER or SN answers fail after
// the type has been stored.
TEST(GetDeviceInfo, WrongAnswersStopTheIdentification) {
    const std::string silenced = Write("SR", "0") + Write("DIAG", "0");
    struct Case {
        std::string transcript;
        std::string logged;
        std::string type;
    };
    // In the last row the echo "=DEV=" takes 5 of the 39 characters, so the stored type is the 34
    // 'T's.
    const Case cases[] = {
        {silenced + "> ?DEV\n< =VER=242\n", "Invalid response on ?DEV command: =VER=242", ""},
        {silenced + Read("DEV", "VEMO") + Read("VER", "abc"), "Invalid response on ?VER command: =VER=abc", "VEMO"},
        {silenced + Read("DEV", "VEMO") + Read("VER", "242") + Read("SN", "none"),
         "Invalid response on ?SN command: =SN=none", "VEMO"},
        // 45 characters: the first 39 are the type answer, the remaining 6
        // are then taken for the "?VER" answer.
        {silenced + "> ?DEV\n< =DEV=" + std::string(34, 'T') + "ABCDEF\n> ?VER\n< =VER=242\n",
         "Invalid response on ?VER command: ABCDEF", std::string(34, 'T')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        LogCapture log;
        ScriptedPeer peer(c.transcript);
        const Probe probe = RunGetDeviceInfo(peer);
        EXPECT_EQ(peer.Finish(), "");  // in particular: no "?SN" after a bad "?VER"
        EXPECT_FALSE(probe.result);
        EXPECT_EQ(probe.info.type, c.type);
        EXPECT_TRUE(log.Contains(c.logged)) << log.All();
    }
}

// The found device is logged with its version in hundredths (242 gives "rev 2.42"), and only VEMO
// is accepted. A bootloader of version 120 is asked "?APP", where 0, 1 and 2 pick a message and
// anything else, an ERR answer included, reads as unknown. A bootloader of version 100 is not
// asked and is logged only as an invalid type. A peer that stays silent is logged as a timeout,
// and one that closes as a communication error.
TEST(CheckVersion, AcceptsOnlyAVemoApplication) {
    struct Case {
        std::string transcript;
        bool result;
        std::vector<std::string> logged;
        std::vector<std::string> notLogged;
    };
    const std::string bootloader = script::Identification("BOOTLOADER", 120);
    const Case cases[] = {
        {script::Identification("VEMO", 242, 1234), true, {"Device found: VEMO, rev 2.42, SN 1234"}, {}},
        {script::Identification("OTHER", 105, 9), false,
         {"Device found: OTHER, rev 1.05, SN 9", "Invalid device type: OTHER"}, {}},
        {script::Identification("BOOTLOADER", 100), false, {"Invalid device type: BOOTLOADER"},
         {"Device found", "bootloader active"}},
        {bootloader + Read("APP", "0"), false, {"Device bootloader active, firmware code found and validated."}, {}},
        {bootloader + Read("APP", "1"), false, {"Device bootloader active, firmware code memory is empty."},
         {"Invalid device type"}},
        {bootloader + Read("APP", "2"), false, {"Device bootloader active, firmware code checksum failure."}, {}},
        {bootloader + Read("APP", "x"), false, {"Device bootloader active, firmware code status is unknown."}, {}},
        {bootloader + "> ?APP\n< =ERR=no\n", false, {"firmware code status is unknown."}, {}},
        {"silent\n", false, {"Communication timeout during firmware version test"}, {}},
        {"close\n", false, {"Communication error during firmware version test"}, {}},
    };
    for (const Case& c : cases) {
        // front() needs a non-empty list, and every row gives at least one expected text.
        SCOPED_TRACE(c.logged.front());
        LogCapture log;
        ScriptedPeer peer(c.transcript);
        EXPECT_EQ(RunCheckVersion(peer), c.result);
        EXPECT_EQ(peer.Finish(), "");
        for (const std::string& text : c.logged)
            EXPECT_TRUE(log.Contains(text)) << text << "\n" << log.All();
        for (const std::string& text : c.notLogged)
            EXPECT_FALSE(log.Contains(text)) << text << "\n" << log.All();
    }
}
