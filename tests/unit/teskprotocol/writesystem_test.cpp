// Writing the system parameter set: only what changed is sent, under the
// firmware-version gates, followed by the right "SAVE" commands.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boxsession.h"
#include "devicescript.h"

using script::Write;

namespace {

// A box whose set has been read from a device of the given version and type.
class WriteSession : public BoxSession {
public:
    // Reads the firmware version first, then the full system set from defaults with DETTYPE
    // overridden, so every test starts from a box whose stored set matches what the scripted
    // device holds.
    explicit WriteSession(int firmware, int detectorType = 2) : BoxSession(firmware) {
        ReadFirmwareVersion();
        DeviceValues values = DefaultDeviceValues();
        values["DETTYPE"] = std::to_string(detectorType);
        ReadSystemParameters(ExpectedSystemReads(firmware, detectorType), values);
    }

    // Returns the stored set by value, so a test can change the copy and hand it to Write while
    // the box still holds the old one to compare against.
    Vemo::SystemParameters Copy() const { return *box->GetSystemParameters(); }

    // Runs WriteSystemParameters against the given scripted transcript; Run's result is "" when
    // the box made exactly those exchanges and succeeded, otherwise the error text.
    std::string Write(const std::string& transcript, const Vemo::SystemParameters& next) {
        return Run(transcript, [&](Vemo::Box& b) { b.WriteSystemParameters(next); });
    }
};

// Splits on whitespace into a set, so the space-separated lists in the cases can be asked "is this
// field sent?" by name.
std::set<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> words;
    std::string word;
    while (in >> word)
        words.insert(word);
    return words;
}

using P = Vemo::SystemParameters;

// One writable field changed alone to a value no scripted device holds.
struct FieldChange {
    // Device command name; the table's names must match the model's writable fields in order.
    const char* name;
    // Applies the one change to a copy of the stored set.
    void (*change)(P&);
    const char* sent;  // what the device gets
    // Argument of the "SAVE" that must follow: "1" for the network fields, "6" for PTTHRESH, "2"
    // for the rest.
    const char* save;
};

// The sent values show the scaling: 812.54 V goes out as tenths, "8125"; a dead time of 0.3 as
// "300"; an energy scale of 0.49 as "490000".
const FieldChange kFieldChanges[] = {
    {"IP", [](P& p) { p.ipAddress = "10.0.0.9"; }, "10.0.0.9", "1"},
    {"NETMASK", [](P& p) { p.netmask = "255.255.0.0"; }, "255.255.0.0", "1"},
    {"IPPORT", [](P& p) { p.ipPort = 4011; }, "4011", "1"},
    {"DHCP", [](P& p) { p.dhcp = true; }, "1", "1"},
    {"DETVOLT", [](P& p) { p.highVoltage = 812.54; }, "8125", "2"},
    {"DEADTIME", [](P& p) { p.deadTime = 0.3; }, "300", "2"},
    {"LLCHI", [](P& p) { p.integralLowerLevel = 31; }, "31", "2"},
    {"LLCHI2", [](P& p) { p.integralLowerLevel2 = 41; }, "41", "2"},
    {"DETGAIN", [](P& p) { p.detectorGain = 78; }, "78", "2"},
    {"MGAIN", [](P& p) { p.mGain = 601; }, "601", "2"},
    {"GAIN", [](P& p) { p.gain = 611; }, "611", "2"},
    {"BASELINE", [](P& p) { p.baseline = 195; }, "195", "2"},
    {"ANOUTOFFSET1", [](P& p) { p.analogOutputOffset1 = -4; }, "-4", "2"},
    {"ANOUTOFFSET2", [](P& p) { p.analogOutputOffset2 = 6; }, "6", "2"},
    {"TRIGGER", [](P& p) { p.trigger = 22; }, "22", "2"},
    {"PTTHRESH", [](P& p) { p.pileUpThreshold = 16; }, "16", "6"},
    {"ESCALE", [](P& p) { p.energyScale = 0.49; }, "490000", "2"},
};

}  // namespace

// With no set read yet, the write is refused with "params not created", and the empty transcript
// means the box may not send anything.
TEST(WriteSystemParameters, BeforeAnyReadFailsWithoutTraffic) {
    BoxSession session(242);
    const Vemo::SystemParameters next;
    EXPECT_EQ(session.Run("", [&](Vemo::Box& box) { box.WriteSystemParameters(next); }), "params not created");
}

TEST(WriteSystemParameters, UnchangedSetSendsNothing) {
    WriteSession session(242);
    // An empty transcript also rules out a bare "SAVE": an unchanged set produces no traffic at
    // all.
    EXPECT_EQ(session.Write("", session.Copy()), "");
}

// kFieldChanges covers every field the model writes, in its write order.
TEST(WriteSystemParameters, FieldChangesCoverEveryWritableField) {
    std::vector<std::string> written;
    for (const Vemo::SystemField& field : Vemo::SystemFields())
        if (field.access != Vemo::FieldAccess::ReadOnly)
            written.push_back(field.name);
    std::vector<std::string> covered;
    for (const FieldChange& f : kFieldChanges)
        covered.push_back(f.name);
    // Vectors compare element by element, so a missing, extra or reordered entry in kFieldChanges
    // fails here.
    EXPECT_EQ(written, covered);
}

// Every writable field, changed alone, on devices where its gate is open and
// where it is closed: sent only when open, stored and saved in any case.
TEST(WriteSystemParameters, EachFieldAloneUnderItsGate) {
    struct Case {
        int version;
        int detectorType;
        const char* sent;  // the fields this device gets
    };
    // Version 242 with detector type 4 gets every field but BASELINE, 198 stops after BASELINE,
    // and 186 stops after LLCHI.
    const Case cases[] = {
        {242, 4,
         "IP NETMASK IPPORT DHCP DETVOLT DEADTIME LLCHI LLCHI2 DETGAIN MGAIN GAIN ANOUTOFFSET1 ANOUTOFFSET2 "
         "TRIGGER PTTHRESH ESCALE"},
        {198, 2, "IP NETMASK IPPORT DHCP DETVOLT DEADTIME LLCHI LLCHI2 DETGAIN MGAIN GAIN BASELINE"},
        {186, 2, "IP NETMASK IPPORT DHCP DETVOLT DEADTIME LLCHI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        WriteSession session(c.version, c.detectorType);
        const std::set<std::string> sent = Words(c.sent);
        for (const FieldChange& f : kFieldChanges) {
            SCOPED_TRACE(f.name);
            // Each earlier change was stored (checked below), so this fresh copy differs from the
            // box only in the one field changed next.
            Vemo::SystemParameters next = session.Copy();
            f.change(next);
            std::string transcript;
            // A gated-off field gets no command, but its "SAVE" is still expected.
            if (sent.count(f.name))
                transcript += Write(f.name, f.sent);
            transcript += Write("SAVE", f.save);
            EXPECT_EQ(session.Write(transcript, next), "");
            // Writing the same set again must send nothing, which proves the change was stored
            // even where it was not sent.
            EXPECT_EQ(session.Write("", next), "") << "not stored";
        }
    }
}

TEST(WriteSystemParameters, EverythingChangedGoesOutInOrder) {
    WriteSession session(242, 4);
    Vemo::SystemParameters next = session.Copy();
    next.highVoltage = 850.06;
    next.deadTime = 0.3;
    next.integralLowerLevel = 31;
    next.integralLowerLevel2 = 41;
    next.detectorGain = 78;
    next.mGain = 601;
    next.gain = 611;
    next.baseline = 195;  // not on this firmware
    next.analogOutputOffset1 = -4;
    next.analogOutputOffset2 = 6;
    next.trigger = 22;
    next.pileUpThreshold = 16;
    next.energyScale = 0.49;
    next.ipAddress = "10.0.0.9";
    next.dhcp = true;
    // The network writes come first and are closed by "SAVE" 1, then the rest, then "SAVE" 2 and
    // "SAVE" 6. 850.06 V becomes "8501", rounded from 8500.6 tenths. NETMASK and IPPORT are
    // unchanged, so they are absent.
    const std::string transcript = Write("IP", "10.0.0.9") + Write("DHCP", "1") + Write("SAVE", "1") +
                                   Write("DETVOLT", "8501") + Write("DEADTIME", "300") + Write("LLCHI", "31") +
                                   Write("LLCHI2", "41") + Write("DETGAIN", "78") + Write("MGAIN", "601") +
                                   Write("GAIN", "611") + Write("ANOUTOFFSET1", "-4") + Write("ANOUTOFFSET2", "6") +
                                   Write("TRIGGER", "22") + Write("PTTHRESH", "16") + Write("ESCALE", "490000") +
                                   Write("SAVE", "2") + Write("SAVE", "6");
    EXPECT_EQ(session.Write(transcript, next), "");
    EXPECT_EQ(session.box->GetSystemParameters()->baseline, 195);  // stored although not sent
}

// A change that the firmware cannot take is stored and still saved.
TEST(WriteSystemParameters, ChangeBelowItsFirmwareVersionIsOnlySaved) {
    struct Case {
        int version;
        // A pointer to an int32_t member lets one table cover several fields of the same type.
        int32_t Vemo::SystemParameters::*field;
        const char* save;
    };
    const Case cases[] = {
        {240, &Vemo::SystemParameters::pileUpThreshold, "6"},  // nothing but "SAVE" 6
        {186, &Vemo::SystemParameters::detectorGain, "2"},
        {200, &Vemo::SystemParameters::baseline, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        WriteSession session(c.version);
        Vemo::SystemParameters next = session.Copy();
        next.*c.field = 99;
        // The transcript holds only the "SAVE", so the field's own command must not be sent on
        // this version.
        EXPECT_EQ(session.Write(Write("SAVE", c.save), next), "");
        EXPECT_EQ(session.box->GetSystemParameters()->*c.field, 99);
    }
}

TEST(WriteSystemParameters, RefusedOptionalSettingsAreIgnored) {
    WriteSession session(242);
    Vemo::SystemParameters next = session.Copy();
    next.energyScale = 0.6;
    next.pileUpThreshold = 12;
    // The device answers both optional commands with =ERR=, yet the write still succeeds and both
    // "SAVE"s follow.
    EXPECT_EQ(session.Write("> !PTTHRESH 12\n< =ERR=no\n> !ESCALE 600000\n< =ERR=no\n" + Write("SAVE", "2") +
                                Write("SAVE", "6"),
                            next),
              "");
}

TEST(WriteSystemParameters, NetworkChangesAloneAreSavedWithSave1) {
    WriteSession session(242);
    Vemo::SystemParameters next = session.Copy();
    next.netmask = "255.255.0.0";
    next.ipPort = 4011;
    // Only network fields changed, so "SAVE" 1 alone closes the write, with no "SAVE" 2.
    EXPECT_EQ(session.Write(Write("NETMASK", "255.255.0.0") + Write("IPPORT", "4011") + Write("SAVE", "1"), next),
              "");
    EXPECT_EQ(session.box->GetSystemParameters()->ipPort, 4011);
}

TEST(WriteSystemParameters, RejectedValueStopsTheWriteAfterStoringEarlierOnes) {
    WriteSession session(242);
    Vemo::SystemParameters next = session.Copy();
    next.highVoltage = 900.0;
    next.deadTime = 0.5;
    // DETVOLT succeeds, then DEADTIME is refused. The write stops there with the command in the
    // message and sends no "SAVE".
    EXPECT_EQ(session.Write(Write("DETVOLT", "9000") + "> !DEADTIME 500\n< =ERR=range\n", next),
              "Error with command 'DEADTIME 500'");
    // The voltage sent before the refusal is kept in the stored set.
    EXPECT_DOUBLE_EQ(session.box->GetSystemParameters()->highVoltage, 900.0);
    // The refused dead time leaves the value read at start, 0.25.
    EXPECT_DOUBLE_EQ(session.box->GetSystemParameters()->deadTime, 0.25);
}

TEST(SetHighVoltage, SendsTenthsAndKeepsTheVolts) {
    WriteSession session(242);
    // 850.06 V goes out as "8501" tenths, but the stored value keeps the caller's exact volts
    // rather than 850.1.
    EXPECT_EQ(session.Run(Write("DETVOLT", "8501"), [](Vemo::Box& box) { box.SetHighVoltage(850.06); }), "");
    EXPECT_DOUBLE_EQ(session.box->GetSystemParameters()->highVoltage, 850.06);
}
