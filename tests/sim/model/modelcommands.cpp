/*
 * Defines the model test's commands: setting values, loading and saving a channel parameter file,
 * background measurement, energy calibration and firmware update. Each constructor draws its
 * random arguments and a fault, and Execute runs through the program's own session and procedure
 * classes against the simulator. Checked::run frames every command: it reads the device, arms the
 * fault around Execute, clears it, and checks the device against the Expectation that Execute
 * filled from what the program reported. Execute also compares the session's copy of the settings
 * with the device and the QC history with the outcome, counting each outcome by name. Values are
 * compared as device-unit strings.
 */
#include "modelcommands.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "device/vemo/box.h"
#include "device/vemo/systemparameters.h"
#include "expectation.h"
#include "firmwareupdate/firmwareimage.h"
#include "firmwareupdate/updatedevices.h"
#include "firmwareupdate/updatetaskproc.h"
#include "hexfiles.h"
#include "lab/qchistory.h"
#include "params/parameterfile.h"
#include "procedures/applyresult.h"
#include "procedures/backgroundmeasurement.h"
#include "procedures/energycalibration.h"
#include "procedures/liveprocedure.h"
#include "procedures/qcrecord.h"
#include "procedures/sessioncalibrationdevice.h"
#include "session/devicewrite.h"
#include "session/parameteraccess.h"
#include "tempdir.h"
#include "util/wruntimeerror.h"

namespace model {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// --- values ----------------------------------------------------------------

// A value of [min, max), all of it: RapidCheck's inRange scales with the
// size, which grows with the sequence, and would keep early commands small.
template <typename T>
T Pick(T min, T max) {
    // resize fixes the size at 100, so inRange covers the whole range wherever the command falls
    // in the sequence. max itself is never drawn.
    return *rc::gen::resize(100, rc::gen::inRange(min, max));
}

// A device value in the program's units: 6543 with one decimal is "654.3".
std::string Scaled(long value, int decimals) {
    // Only settings with zero decimals have negative limits, so the scaled branch sees only
    // non-negative values.
    if (decimals == 0)
        return std::to_string(value);
    long power = 1;
    for (int i = 0; i < decimals; ++i)
        power *= 10;
    std::string fraction = std::to_string(value % power);
    // Pads the fraction with leading zeros: 12003 with three decimals gives fraction "3", then
    // "003", then "12.003".
    fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
    return std::to_string(value / power) + "." + fraction;
}

// The settings vemoctl set takes on this device, with the limits the
// program keeps (in device units) and values beyond them it must refuse.
struct Setting {
    const char* name;
    long min, max;
    int decimals;
    long beyondMin, beyondMax;
};

// The beyond range is above the maximum for every setting but LLCHI2, whose refused values 0 to 4
// lie below its minimum of 5.
const std::vector<Setting> kSettings = {
    {"IPPORT", 1, 65535, 0, 65536, 70000},      {"DHCP", 0, 1, 0, 2, 3},
    {"DETVOLT", 0, 12000, 1, 12001, 13000},     {"DEADTIME", 0, 100000, 3, 100001, 120000},
    {"LLCHI", 5, 2000, 0, 2001, 3000},          {"LLCHI2", 5, 2000, 0, 0, 4},
    {"DETGAIN", 0, 4095, 0, 4096, 9999},        {"MGAIN", 0, 4095, 0, 4096, 9999},
    {"GAIN", 0, 4095, 0, 4096, 9999},           {"ANOUTOFFSET1", -10000, 10000, 0, 10001, 20000},
    {"ANOUTOFFSET2", -10000, 10000, 0, 10001, 20000}, {"PTTHRESH", 0, 1000, 0, 1001, 5000},
    {"ESCALE", 1, 10000000, 6, 10000001, 20000000},   {"LLCHA", 0, 2000, 0, 2001, 3000},
    {"ULCHA", 0, 2000, 0, 2001, 3000},          {"BKGCHA", 0, 10000, 2, 10001, 20000},
    {"SMOOTHCHA", 0, 99, 0, 100, 200},          {"RANGECHA", 100, 10000000, 0, 10000001, 20000000},
    {"ANOUTCHA", 0, 1, 0, 2, 3},                {"LLCHB", 0, 2000, 0, 2001, 3000},
    {"ULCHB", 0, 2000, 0, 2001, 3000},          {"BKGCHB", 0, 10000, 2, 10001, 20000},
    {"SMOOTHCHB", 0, 99, 0, 100, 200},          {"RANGECHB", 100, 10000000, 0, 10000001, 20000000},
    {"ANOUTCHB", 0, 1, 0, 2, 3},
};

// The twelve channel settings, A then B. A change to any one of them is expected to send the whole
// set.
const std::vector<std::string> kChannelNames = {"ANOUTCHA", "LLCHA", "ULCHA", "BKGCHA", "SMOOTHCHA", "RANGECHA",
                                                "ANOUTCHB", "LLCHB", "ULCHB", "BKGCHB", "SMOOTHCHB", "RANGECHB"};

bool IsChannel(const std::string& name) {
    return std::find(kChannelNames.begin(), kChannelNames.end(), name) != kChannelNames.end();
}

// The output codes the device gets for the two enable flags: A drives
// output 1; B output 2 beside A, else output 1.
std::pair<std::string, std::string> OutputCodes(bool a, bool b) {
    // For example, (true, true) gives ("1", "2"), (false, true) gives ("0", "1"), and (true,
    // false) gives ("1", "0").
    return {a ? "1" : "0", b ? (a ? "2" : "1") : "0"};
}

Assignment Assign(const Setting& s) {
    // Six picks in seven lie within the limits. The assignment carries the program-unit text for
    // vemoctl and the device-unit value for the expectation.
    const bool inLimits = *rc::gen::weightedElement<bool>({{6, true}, {1, false}});
    const long value = inLimits ? Pick(s.min, s.max + 1) : Pick(s.beyondMin, s.beyondMax + 1);
    return Assignment{s.name, Scaled(value, s.decimals), std::to_string(value), inLimits};
}

Assignment AssignAddress() {
    // Half the time an address 10.x.y.z with the last octet 1 to 254; otherwise one of three
    // netmasks.
    if (*rc::gen::arbitrary<bool>()) {
        const std::string ip = "10." + std::to_string(Pick(0, 256)) + "." +
                               std::to_string(Pick(0, 256)) + "." + std::to_string(Pick(1, 255));
        return Assignment{"IP", ip, ip, true};
    }
    const std::string mask = *rc::gen::element<std::string>("255.255.255.0", "255.255.0.0", "255.0.0.0");
    return Assignment{"NETMASK", mask, mask, true};
}

// --- faults ----------------------------------------------------------------

// A fault at a random point of the command, or none. `names` are settings
// the command may write; the device may refuse one of them, or the save.
Fault GenFault(const std::vector<std::string>& names, bool flash) {
    Fault fault;
    // roll is 0 to 11. Five in twelve give no fault; 5 and 6 give a refusal (FailPrg for a flash);
    // 7 and 8 garbage; 9 drop; 10 mute; 11 late. The fault point is 1 to 29, or 1 to 39 for a
    // flash, and 1 to 11 for FailPrg.
    const int roll = Pick(0, 12);
    if (roll < 5)
        return fault;
    fault.at = Pick(1, flash ? 40 : 30);
    switch (roll) {
    case 5:
    case 6:
        if (flash) {
            fault.kind = Fault::Kind::FailPrg;
            fault.at = Pick(1, 12);
        } else {
            fault.kind = Fault::Kind::RefuseWrite;
            // SAVE joins the candidates, so the device may also refuse the save that follows the
            // writes.
            std::vector<std::string> refusable = names;
            refusable.push_back("SAVE");
            fault.name = *rc::gen::elementOf(refusable);
        }
        break;
    case 7:
    case 8:
        fault.kind = Fault::Kind::Garbage;
        break;
    case 9:
        fault.kind = Fault::Kind::Drop;
        break;
    case 10:
        fault.kind = Fault::Kind::Mute;
        break;
    default:
        fault.kind = Fault::Kind::Late;
        break;
    }
    return fault;
}

// --- the program's side ----------------------------------------------------

// Ticks as the window's timer does until `done`, or until the device is
// dropped or the time is up. Records are taken as they come.
void TickUntil(World& world, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done() && world.Session().IsConnected() && Clock::now() < end) {
        try {
            // Drains every record ready before sleeping. A throw from Tick ends the wait, as the
            // session has then dropped the device.
            while (world.Session().Tick().status && !done()) {
            }
        } catch (const std::exception&) {
            return;  // the session has dropped the device
        }
        std::this_thread::sleep_for(5ms);
    }
}

void LiveData(World& world, bool on) {
    // Calls SetSR with 10 to switch on and 0 to switch off, only while connected.
    if (world.Session().IsConnected())
        world.Session().Device()->SetSR(on ? 10 : 0);
}

std::string Count(long value) {
    return std::to_string(value);
}

// The program's copy of the settings (what the window shows, what a
// parameter file gets) is what the device holds, but where the program said
// it could not tell.
void AssertCopyIsTheDevice(World& world, const DeviceState& after, const std::set<std::string>& untold) {
    // Once the device is dropped there is no copy to compare.
    if (!world.Session().IsConnected())
        return;
    const Vemo::SystemParameters& p = world.Session().SystemParameters();
    // Converts the program's values to device units, rounding half up. For example, highVoltage
    // 654.3 gives floor(6543 + 0.5) = 6543. Dead time scales by 1000, energy scale by 1e6 and
    // background by 100.
    const std::map<std::string, std::string> system = {
        {"IP", p.ipAddress},
        {"NETMASK", p.netmask},
        {"IPPORT", Count(p.ipPort)},
        {"DHCP", p.dhcp ? "1" : "0"},
        {"DETVOLT", Count(std::lround(std::floor(p.highVoltage * 10 + 0.5)))},
        {"DEADTIME", Count(std::lround(std::floor(p.deadTime * 1000 + 0.5)))},
        {"LLCHI", Count(p.integralLowerLevel)},
        {"LLCHI2", Count(p.integralLowerLevel2)},
        {"DETGAIN", Count(p.detectorGain)},
        {"MGAIN", Count(p.mGain)},
        {"GAIN", Count(p.gain)},
        {"ANOUTOFFSET1", Count(p.analogOutputOffset1)},
        {"ANOUTOFFSET2", Count(p.analogOutputOffset2)},
        {"PTTHRESH", Count(p.pileUpThreshold)},
        {"ESCALE", Count(std::lround(std::floor(p.energyScale * 1e6 + 0.5)))},
    };
    std::map<std::string, std::string> copy = system;
    const OpParameters& c = world.Session().ChannelParameters();
    const char* letter[2] = {"A", "B"};
    for (int k = 0; k < 2; ++k) {
        copy[std::string("LLCH") + letter[k]] = Count(c[k].lowerLevel);
        copy[std::string("ULCH") + letter[k]] = Count(c[k].upperLevel);
        copy[std::string("BKGCH") + letter[k]] = Count(std::lround(std::floor(c[k].bkg * 100 + 0.5)));
        copy[std::string("SMOOTHCH") + letter[k]] = Count(c[k].smooth);
        copy[std::string("RANGECH") + letter[k]] = Count(c[k].range);
    }
    // The enable flags pass through the same OutputCodes as the expectation, so both sides compare
    // the same codes.
    const auto codes = OutputCodes(c[0].enable, c[1].enable);
    copy["ANOUTCHA"] = codes.first;
    copy["ANOUTCHB"] = codes.second;
    for (const auto& [name, value] : copy) {
        // Names the program reported as uncertain are skipped; every other value must equal the
        // device's working value exactly.
        if (untold.count(name) || after.working.at(name) == value)
            continue;
        RC_LOG() << "the program holds " << name << "=" << value << ", the device " << after.working.at(name)
                 << std::endl;
        RC_FAIL("the program's copy is not what the device holds");
    }
}

std::set<std::string> Uncertain(const WriteReport& report) {
    std::set<std::string> names;
    for (const std::string& name : report.Names(WriteReport::Outcome::Uncertain))
        names.insert(name);
    return names;
}

// What a change the session reported as done leaves: the channel values
// all sent, every value saved.
void ExpectChannels(Expectation& expect, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values)
        expect.Written(name, value);
}

std::map<std::string, std::string> ChannelsOf(const DeviceState& before) {
    std::map<std::string, std::string> values;
    for (const std::string& name : kChannelNames)
        values[name] = before.working.at(name);
    return values;
}

// Read from the default path, newest first. Procedures compare its size before and after to count
// added entries.
std::vector<Lab::QcEntry> History() {
    return Lab::QcHistory(Lab::QcHistory::DefaultPath()).ReadNewestFirst();
}

void Outcome(const std::string& what) {
    ++Counts().outcomes[what];
}

// The write's report checked, the copy checked against it.
void ExpectFailedWrite(World& world, Expectation& expect, const WriteFailed& failed, const DeviceState& after,
                       const Fault& fault) {
    // The message checked for setting names is the text the program would show for the failure.
    expect.FailedWrite(failed.Report(), wruntime_error::FromWhat(failed).utf8_string(), fault);
    AssertCopyIsTheDevice(world, after, Uncertain(failed.Report()));
}

}  // namespace

// --- running a command -----------------------------------------------------

void Checked::run(const Model&, World& world) const {
    ++Counts().commands;
    // Reads the device before the fault is armed, so before holds fault-free values. The fault is
    // cleared before the device is read again and checked.
    const DeviceState before = Observe(world.Sim());
    Expectation expect(before);
    Arm(world.Sim(), fault);
    Execute(world, before, expect);
    ClearFaults(world.Sim());
    // The simulator runs strict, so a value beyond a field's limits on the wire ends its run,
    // which this assertion detects.
    world.AssertStrictRunGoesOn();
    expect.Check(Observe(world.Sim()), Text());
    world.Settle(fault.Armed());
}

void Checked::show(std::ostream& os) const {
    // Used by RapidCheck to print each command of a failing sequence, with its fault.
    os << Text() << (fault.Armed() ? "  [fault: " + fault.Describe() + "]" : std::string());
}

// --- set -------------------------------------------------------------------

SetValues::SetValues() {
    // One to three assignments, an address in one case of nine. A setting drawn twice is skipped,
    // so a command may hold fewer.
    const int n = Pick(1, 4);
    std::set<std::string> taken;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        const bool address = *rc::gen::weightedElement<bool>({{1, true}, {8, false}});
        const Assignment a = address ? AssignAddress() : Assign(*rc::gen::elementOf(kSettings));
        if (!taken.insert(a.name).second)
            continue;
        assignments_.push_back(a);
        names.push_back(a.name);
    }
    // Only the settings actually assigned, or the save, can be refused.
    fault = GenFault(names, false);
}

std::string SetValues::Text() const {
    std::string text = "set";
    for (const Assignment& a : assignments_)
        text += " " + a.name + "=" + a.text;
    return text;
}

void SetValues::Execute(World& world, const DeviceState& before, Expectation& expect) const {
    ParameterAccess access(world.Session());
    try {
        for (const Assignment& a : assignments_)
            access.Set(a.name, wxString::FromUTF8(a.text));
    } catch (const wruntime_error&) {
        // Refused with the dialog's text before anything was sent.
        bool refusable = false;
        // Set refuses each text before anything is sent, so at least one assignment must have been
        // out of limits.
        for (const Assignment& a : assignments_)
            refusable = refusable || !a.inLimits;
        RC_ASSERT(refusable);
        Outcome("set refused before sending");
        return;
    }
    // Once Set took every text, none may be out of limits.
    for (const Assignment& a : assignments_)
        RC_ASSERT(a.inLimits);
    try {
        access.Apply();
    } catch (const WriteFailed& failed) {
        Outcome("set failed part way");
        ExpectFailedWrite(world, expect, failed, Observe(world.Sim()), fault);
        return;
    } catch (const std::exception&) {
        // The session could not read the device before it wrote (after an
        // earlier write lost answers): nothing was sent, which the
        // expectation's "as before" checks. Only a fault explains it.
        RC_ASSERT(fault.Armed());
        Outcome("set failed before sending");
        return;
    }
    Outcome("set done");
    expect.MayHaveSaved();
    bool channels = false;
    // Settings outside the channels are pinned to their new value. Channel ones are handled below.
    for (const Assignment& a : assignments_) {
        channels = channels || IsChannel(a.name);
        if (!IsChannel(a.name))
            expect.Written(a.name, a.device);
    }
    if (channels) {
        std::map<std::string, std::string> values = ChannelsOf(before);
        // Rebuilds all twelve channel values from before with the assigned ones over them. For
        // example, with ANOUTCHA=1, ANOUTCHB=2 before and ANOUTCHA=0 assigned, enable becomes
        // {false, true} and the codes become ("0", "1"), moving B to output 1.
        bool enable[2] = {before.working.at("ANOUTCHA") != "0", before.working.at("ANOUTCHB") != "0"};
        for (const Assignment& a : assignments_) {
            if (a.name == "ANOUTCHA" || a.name == "ANOUTCHB")
                enable[a.name == "ANOUTCHB"] = a.device != "0";
            else if (IsChannel(a.name))
                values[a.name] = a.device;
        }
        std::tie(values["ANOUTCHA"], values["ANOUTCHB"]) = OutputCodes(enable[0], enable[1]);
        ExpectChannels(expect, values);
    }
    AssertCopyIsTheDevice(world, Observe(world.Sim()), {});
}

// --- parameter files ---------------------------------------------------------

namespace {

FileChannel GenChannel() {
    // Only smooth is drawn out of limits, 100 to 500, in one case of six. Lower and upper levels
    // are drawn independently of each other.
    const bool inLimits = *rc::gen::weightedElement<bool>({{5, true}, {1, false}});
    FileChannel c{};
    c.lowerLevel = Pick(0, 2001);
    c.upperLevel = Pick(0, 2001);
    c.bkg = Pick(0, 10001);
    c.smooth = inLimits ? Pick(0, 100) : Pick(100, 501);
    c.range = Pick(100, 10000001);
    c.enable = Pick(0, 2);
    return c;
}

std::string FileText(const FileChannel (&channels)[2]) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TeskParameters device=\"Vemo\">\n";
    for (int k = 0; k < 2; ++k) {
        const FileChannel& c = channels[k];
        text += "  <channel index=\"" + std::to_string(k) + "\">\n";
        for (const auto& [element, value] : std::vector<std::pair<const char*, long>>{
                 {"lowerLevel", c.lowerLevel}, {"upperLevel", c.upperLevel}, {"bkg", c.bkg},
                 {"smooth", c.smooth}, {"range", c.range}, {"enable", c.enable}})
            text += std::string("    <") + element + " value=\"" + std::to_string(value) + "\"/>\n";
        text += "  </channel>\n";
    }
    return text + "</TeskParameters>\n";
}

}  // namespace

LoadFile::LoadFile() {
    channels_[0] = GenChannel();
    channels_[1] = GenChannel();
    // The device may refuse any of the channel settings.
    fault = GenFault(kChannelNames, false);
}

std::string LoadFile::Text() const {
    std::string text = "params load";
    for (const FileChannel& c : channels_)
        text += " [" + std::to_string(c.lowerLevel) + ".." + std::to_string(c.upperLevel) + " bkg " +
                std::to_string(c.bkg) + " smooth " + std::to_string(c.smooth) + " range " +
                std::to_string(c.range) + " enable " + std::to_string(c.enable) + "]";
    return text;
}

void LoadFile::Execute(World& world, const DeviceState&, Expectation& expect) const {
    const std::string path = world.Folder() + "/load.par";
    WriteFileText(path, FileText(channels_));
    // Goes through the program's own file reader, then the session's channel write.
    const OpParameters parameters = ParameterFile::Load(wxString::FromUTF8(path));
    try {
        world.Session().WriteChannelParameters(parameters);
    } catch (const WriteFailed& failed) {
        Outcome("load failed part way");
        ExpectFailedWrite(world, expect, failed, Observe(world.Sim()), fault);
        return;
    } catch (const std::exception&) {
        // Refused by the limits, or the device could not be read before the
        // write (see SetValues): nothing was sent either way.
        RC_ASSERT(channels_[0].smooth > 99 || channels_[1].smooth > 99 || fault.Armed());
        Outcome("load not sent");
        return;
    }
    Outcome("load done");
    // Success requires both smooth values within 0 to 99.
    RC_ASSERT(channels_[0].smooth <= 99 && channels_[1].smooth <= 99);
    std::map<std::string, std::string> values;
    const char* letter[2] = {"A", "B"};
    for (int k = 0; k < 2; ++k) {
        const FileChannel& c = channels_[k];
        values[std::string("LLCH") + letter[k]] = std::to_string(c.lowerLevel);
        values[std::string("ULCH") + letter[k]] = std::to_string(c.upperLevel);
        // The file's values are expected on the device as written, unscaled.
        values[std::string("BKGCH") + letter[k]] = std::to_string(c.bkg);
        values[std::string("SMOOTHCH") + letter[k]] = std::to_string(c.smooth);
        values[std::string("RANGECH") + letter[k]] = std::to_string(c.range);
    }
    std::tie(values["ANOUTCHA"], values["ANOUTCHB"]) = OutputCodes(channels_[0].enable, channels_[1].enable);
    // The channel write may also have saved other working values.
    expect.MayHaveSaved();
    ExpectChannels(expect, values);
    AssertCopyIsTheDevice(world, Observe(world.Sim()), {});
}

// The file gets what the program holds, which must be what the device holds.
void SaveFile::Execute(World& world, const DeviceState& before, Expectation&) const {
    const std::string path = world.Folder() + "/save.par";
    ParameterFile::Save(wxString::FromUTF8(path), world.Session().ChannelParameters());
    const OpParameters saved = ParameterFile::Load(wxString::FromUTF8(path));
    const char* letter[2] = {"A", "B"};
    for (int k = 0; k < 2; ++k) {
        const std::string l = letter[k];
        // The file is written from the program's copy and read back. Each value must match the
        // device's working value before the command; bkg is compared in hundredths.
        RC_ASSERT(std::to_string(saved[k].lowerLevel) == before.working.at("LLCH" + l));
        RC_ASSERT(std::to_string(saved[k].upperLevel) == before.working.at("ULCH" + l));
        RC_ASSERT(Count(std::lround(saved[k].bkg * 100)) == before.working.at("BKGCH" + l));
        RC_ASSERT(std::to_string(saved[k].smooth) == before.working.at("SMOOTHCH" + l));
        RC_ASSERT(std::to_string(saved[k].range) == before.working.at("RANGECH" + l));
        RC_ASSERT(saved[k].enable == (before.working.at("ANOUTCH" + l) != "0"));
    }
    Outcome("save file");
}

// --- background --------------------------------------------------------------

namespace {

class BackgroundWatch : public BackgroundObserver {
public:
    explicit BackgroundWatch(std::optional<int> abortAt) : abortAt_(abortAt) {}
    // Each call counts as one record, and requests the abort once the count passes abortAt_. With
    // abortAt_ 0 the first call already aborts. records_ is mutable because the override is const.
    bool AbortRequested() const override { return abortAt_ && ++records_ > *abortAt_; }
    void ShowProgress(const BackgroundResult&, int) override {}
    void Complete(const BackgroundResult&) override {}
    void End() override {}

private:
    std::optional<int> abortAt_;
    mutable int records_ = 0;
};

long Hundredths(double rate) {
    // Rounds half up to hundredths: 12.345 gives floor(1234.5 + 0.5) = 1235.
    return static_cast<long>(std::floor(rate * 100 + 0.5));
}

}  // namespace

Background::Background() {
    // The source is in for one command in four, accept is asked in three in four, and a Ctrl-C
    // after 0 to 1199 records comes in one in four.
    sourceIn_ = *rc::gen::weightedElement<bool>({{1, true}, {3, false}});
    accept_ = *rc::gen::weightedElement<bool>({{3, true}, {1, false}});
    if (*rc::gen::weightedElement<bool>({{1, true}, {3, false}}))
        abortAt_ = Pick(0, 1200);
    fault = GenFault({"BKGCHA", "BKGCHB"}, false);
}

std::string Background::Text() const {
    return std::string("background") + (accept_ ? " --accept" : "") + (sourceIn_ ? " (source in)" : "") +
           (abortAt_ ? " (Ctrl-C after " + std::to_string(*abortAt_) + " records)" : "");
}

void Background::Execute(World& world, const DeviceState& before, Expectation& expect) const {
    world.Sim().Control(sourceIn_ ? "source in" : "source out");
    // The history size before the measurement, so that exactly one entry can be required on
    // completion and none otherwise.
    const size_t history = History().size();
    const QcRecorder recorder(world.Session(), Lab::QcEntry::Kind::Background);
    BackgroundWatch watch(abortAt_);
    BackgroundMeasHandler handler(watch);
    try {
        LiveData(world, true);
        const LiveFeed feed(world.Session(), handler);
        // Records reach the handler only while the feed exists and ticks run. Ticking stops when
        // the handler leaves Counting, the device drops, or 20 s pass.
        TickUntil(world, [&] { return handler.GetState() != BackgroundMeasHandler::State::Counting; }, 20s);
        LiveData(world, false);
    } catch (const std::exception&) {
        // live data could not be switched: the link has gone
    }
    // An abort, a timeout or a dropped device must add no entry.
    if (handler.GetState() != BackgroundMeasHandler::State::Complete) {
        Outcome("background not completed");
        RC_ASSERT(History().size() == history);
        return;
    }
    const BackgroundResult& result = handler.Result();
    const Conclusion conclusion = ConcludeBackground(world.Session(), recorder, result, accept_);
    const std::vector<Lab::QcEntry> entries = History();
    RC_ASSERT(entries.size() == history + 1);
    const Lab::QcEntry& entry = entries.front();
    RC_ASSERT(entry.kind == Lab::QcEntry::Kind::Background);
    // The entry is accepted only when acceptance was asked and the conclusion found no failure.
    // Its reason is the failure text, empty on success.
    RC_ASSERT(entry.accepted == (accept_ && conclusion.failure.empty()));
    RC_ASSERT(entry.reason == conclusion.failure.utf8_string());
    RC_ASSERT(entry.background.aCps == result.rate[0]);
    RC_ASSERT(entry.background.bCps == result.rate[1]);
    if (!accept_) {
        Outcome("background declined");
        return;
    }
    if (!conclusion.failure.empty()) {
        Outcome("background not stored");
        // With an empty plan no write is judged, and the expectation stays as before.
        if (!conclusion.failedWrite.plan.empty()) {
            expect.FailedWrite(conclusion.failedWrite, conclusion.failure.utf8_string(), fault);
            AssertCopyIsTheDevice(world, Observe(world.Sim()), Uncertain(conclusion.failedWrite));
        }
        return;
    }
    Outcome("background stored");
    // Everything as before except the two backgrounds, which are stored in hundredths of the
    // measured rates.
    std::map<std::string, std::string> values = ChannelsOf(before);
    values["BKGCHA"] = Count(Hundredths(result.rate[0]));
    values["BKGCHB"] = Count(Hundredths(result.rate[1]));
    expect.MayHaveSaved();
    ExpectChannels(expect, values);
    AssertCopyIsTheDevice(world, Observe(world.Sim()), {});
}

// --- calibration -------------------------------------------------------------

namespace {

class CalibrationWatch : public EnergyCalObserver {
public:
    explicit CalibrationWatch(std::optional<int> abortAt) : abortAt_(abortAt) {}
    // Counts records as BackgroundWatch does, and keeps the result and the restore report for the
    // checks after the run.
    bool AbortRequested() const override { return abortAt_ && ++records_ > *abortAt_; }
    void SetProgress(int) override {}
    void AddPoint(const ScanPoint&) override {}
    void Complete(const CalibrationResult& result) override { result_ = result; }
    void Restored(const RestoreReport& restore) override { restore_ = restore; }
    void End(CalibrationEnd, const wxString&) override {}

    const CalibrationResult& Result() const { return result_; }
    const std::optional<RestoreReport>& Restore() const { return restore_; }

private:
    std::optional<int> abortAt_;
    mutable int records_ = 0;
    CalibrationResult result_;
    std::optional<RestoreReport> restore_;
};

// What the scan put back, as the report says; what it could not, may hold
// anything the scan set.
void ExpectRestore(Expectation& expect, const RestoreReport& restore) {
    // A window or voltage not put back may hold anything the scan set, so those settings are no
    // longer checked.
    if (!restore.attempted || !restore.window) {
        expect.Unknown("LLCHA");
        expect.Unknown("ULCHA");
    }
    if (!restore.attempted || !restore.voltage)
        expect.Unknown("DETVOLT");
}

}  // namespace

Calibrate::Calibrate() {
    // 662 in three cases of five, otherwise 511 or an energy from 10 to 1500. A Ctrl-C after 0 to
    // 299 records comes in three cases of four.
    energy_ = *rc::gen::weightedElement<int>({{3, 662}, {1, 511}, {1, Pick(10, 1501)}});
    accept_ = *rc::gen::weightedElement<bool>({{3, true}, {1, false}});
    if (*rc::gen::weightedElement<bool>({{3, true}, {1, false}}))
        abortAt_ = Pick(0, 300);
    fault = GenFault({"LLCHA", "ULCHA", "DETVOLT"}, false);
}

std::string Calibrate::Text() const {
    return "calibrate --energy " + std::to_string(energy_) + " --count-time 1" + (accept_ ? " --accept" : "") +
           (abortAt_ ? " (Ctrl-C after " + std::to_string(*abortAt_) + " records)" : "");
}

void Calibrate::Execute(World& world, const DeviceState&, Expectation& expect) const {
    const double voltage = world.Session().SystemParameters().highVoltage;
    // Below the minimum voltage nothing is run, so the expectation stays as before.
    if (voltage < kMinCalibrationVoltage) {
        Outcome("calibration refused: voltage too low");
        return;
    }
    world.Sim().Control("source in");
    const size_t history = History().size();
    const QcRecorder recorder(world.Session(), Lab::QcEntry::Kind::Calibration);
    SessionCalibrationDevice device(world.Session());
    CalibrationWatch watch(abortAt_);
    bool complete = false;
    try {
        LiveData(world, true);
        EnergyCalHandler handler(EnergyCalSettings::Around(voltage, energy_, 1), device, watch);
        {
            const LiveFeed feed(world.Session(), handler);
            // Up to 40 s while the handler settles or counts. If it is still doing so afterwards,
            // it is aborted as the tool does after Ctrl-C.
            TickUntil(world,
                      [&] {
                          return handler.GetState() != EnergyCalHandler::State::Settling &&
                                 handler.GetState() != EnergyCalHandler::State::Counting;
                      },
                      40s);
            if (handler.GetState() == EnergyCalHandler::State::Settling ||
                handler.GetState() == EnergyCalHandler::State::Counting)
                handler.Abort();  // the records stopped: as vemoctl after Ctrl-C
        }
        complete = handler.GetState() == EnergyCalHandler::State::Complete;
        LiveData(world, false);
    } catch (const std::exception& e) {
        // The set-up failed (its message says what was restored), or live
        // data could not be switched.
        const std::string text = wruntime_error::FromWhat(e).utf8_string();
        // With no restore report and no message saying both were restored, ExpectRestore gets an
        // empty report and gives up the scan's settings.
        if (!watch.Restore() &&
            text.find("The energy window and the detector voltage from before the calibration were restored.") ==
                std::string::npos) {
            ExpectRestore(expect, RestoreReport());
        }
    }
    if (watch.Restore())
        ExpectRestore(expect, *watch.Restore());
    expect.MayHaveSaved();  // a failed put-back of an apply saves again
    if (!complete) {
        Outcome("calibration not completed");
        RC_ASSERT(History().size() == history);
        return;
    }
    // A result exists only after Complete, which CalibrationWatch stored.
    const CalibrationResult& result = watch.Result();
    const Conclusion conclusion = ConcludeCalibration(world.Session(), recorder, result, accept_);
    const std::vector<Lab::QcEntry> entries = History();
    RC_ASSERT(entries.size() == history + 1);
    const Lab::QcEntry& entry = entries.front();
    RC_ASSERT(entry.kind == Lab::QcEntry::Kind::Calibration);
    RC_ASSERT(entry.accepted == (accept_ && conclusion.failure.empty()));
    RC_ASSERT(entry.reason == conclusion.failure.utf8_string());
    RC_ASSERT(entry.calibration.optimumV == result.optimum);
    if (!accept_) {
        Outcome("calibration declined");
        return;
    }
    if (!conclusion.failure.empty()) {
        Outcome("optimum not applied");
        if (!conclusion.failedWrite.plan.empty())
            expect.FailedWrite(conclusion.failedWrite, conclusion.failure.utf8_string(), fault);
        return;
    }
    Outcome("optimum applied");
    // The optimum in tenths of a volt: 712.54 gives floor(7125.4 + 0.5) = 7125.
    expect.Written("DETVOLT", Count(static_cast<long>(std::floor(result.optimum * 10 + 0.5))));
}

// --- firmware update ---------------------------------------------------------

namespace {

std::string Records(int n, unsigned seed, uint8_t fill) {
    // An extended-address record (type 4), then n data records of 16 bytes each at 0x6000 + 16k.
    // The bytes derive from seed, record index, byte index and fill, so a seed always gives the
    // same image.
    std::string text = ":" + HexRecord(0, 4, {0x1D, 0x00}) + "\n";
    for (int k = 0; k < n; ++k) {
        std::vector<uint8_t> data(16);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>((seed * 131 + static_cast<unsigned>(k) * 17 + i * 7 + fill) & 0xFF);
        text += ":" + HexRecord(static_cast<uint16_t>(0x6000 + 16 * k), 0, data) + "\n";
    }
    return text;
}

std::string FirmwareText(Flash::File file, int n, unsigned seed) {
    // Each faulty variant appends one record to a valid image, before the end-of-file record added
    // at the end.
    std::string text = Records(n, seed, 0);
    switch (file) {
    case Flash::File::Valid:
        break;
    case Flash::File::EmptyRecordBelow:
        text += ":" + HexRecord(0x0000, 0, {}) + "\n";
        break;
    case Flash::File::TwoValues:
        // A second record at 0x6000 holding the complement of the first data byte, seed*131, so
        // that byte gets two different values.
        text += ":" + HexRecord(0x6000, 0, {static_cast<uint8_t>(~(seed * 131))}) + "\n";
        break;
    case Flash::File::Checksum: {
        std::string line = HexRecord(0x6000 + 16 * static_cast<uint16_t>(n), 0, {1, 2, 3, 4});
        // Flipping the last hex digit breaks the record's checksum.
        line.back() = line.back() == '0' ? '1' : '0';
        text += ":" + line + "\n";
        break;
    }
    case Flash::File::Outside:
        text += ":" + HexRecord(0, 4, {0x1D, 0x04}) + "\n:" + HexRecord(0x0000, 0, {1, 2, 3, 4}) + "\n";
        break;
    }
    return text + ":00000001FF\n";
}

const char* FileName(Flash::File file) {
    switch (file) {
    case Flash::File::Valid:
        return "a valid file";
    case Flash::File::EmptyRecordBelow:
        return "a record without data below the window";
    case Flash::File::TwoValues:
        return "two values for one byte";
    case Flash::File::Checksum:
        return "a wrong checksum";
    case Flash::File::Outside:
        return "data past the window";
    }
    return "?";
}

// Record k of the programming pass, from what the task says it is doing.
int RecordBeingProgrammed(const wxString& message) {
    // Takes the third word. For a message beginning "Programming record 7 " that is 7; any other
    // message gives -1.
    long record = 0;
    if (message.StartsWith("Programming record ") && message.AfterFirst(' ').AfterFirst(' ').BeforeFirst(' ').ToLong(&record))
        return static_cast<int>(record);
    return -1;
}

}  // namespace

Flash::Flash() {
    // A valid file in four cases of eight, with 1 to 23 records. Half the time a stop is drawn,
    // from 0 (while the bootloader starts) up to records + 2.
    file_ = *rc::gen::weightedElement<File>({{4, File::Valid},
                                              {1, File::EmptyRecordBelow},
                                              {1, File::TwoValues},
                                              {1, File::Checksum},
                                              {1, File::Outside}});
    records_ = Pick(1, 24);
    seed_ = Pick(1u, 1000u);
    if (*rc::gen::arbitrary<bool>())
        stopAt_ = Pick(0, records_ + 3);
    fault = GenFault({}, true);
}

std::string Flash::Text() const {
    return std::string("flash ") + FileName(file_) + " of " + std::to_string(records_) + " records" +
           (stopAt_ ? (*stopAt_ == 0 ? std::string(" (Ctrl-C while the bootloader starts)")
                                      : " (Ctrl-C at record " + std::to_string(*stopAt_) + ")")
                    : std::string());
}

void Flash::Execute(World& world, const DeviceState& before, Expectation& expect) const {
    const std::string path = world.Folder() + "/firmware.hex";
    WriteFileText(path, FirmwareText(file_, records_, seed_));
    FirmwareImage image;
    try {
        // Every faulty variant must be refused here, and a valid file must pass (asserted next).
        image = CheckFirmwareFile(wxString::FromUTF8(path));
    } catch (const wruntime_error&) {
        // Refused before the device is even looked for: flash untouched.
        RC_ASSERT(file_ != File::Valid);
        Outcome("update refused before the device");
        return;
    }
    RC_ASSERT(file_ == File::Valid);
    // The window hands the device over to the update first.
    world.Session().Drop();
    const std::vector<USBDeviceInfo> devices = FindUpdateDevices();
    // Exactly one device must be found in update mode.
    RC_ASSERT(devices.size() == 1u);
    UpdateTaskProc task(wxString::FromUTF8(path), devices[0], UpdateDelays{0, 400, 400});
    // The task runs on its own thread while this one polls its message every 2 ms, requesting the
    // stop once at the drawn point. After that it only waits.
    auto running = std::async(std::launch::async, [&task] { return task.Run(); });
    bool stopped = !stopAt_;
    while (running.wait_for(2ms) != std::future_status::ready) {
        if (stopped)
            continue;
        const wxString message = task.Message();
        if ((*stopAt_ == 0 && message.StartsWith("Starting the bootloader")) ||
            (*stopAt_ > 0 && RecordBeingProgrammed(message) >= *stopAt_)) {
            task.RequestStop();
            stopped = true;
        }
    }
    const bool ok = running.get();
    const std::string error = task.ErrorText().utf8_string();
    // Faults are cleared before waiting for the application, so the wait and the reading
    // afterwards run without them.
    ClearFaults(world.Sim());
    world.WaitForApplication();
    const DeviceState after = Observe(world.Sim());
    // The device restarted from its stored values, or kept its working ones
    // when it never left its application.
    expect.MayHaveRestarted();
    if (ok) {
        // After a successful update every working value is the stored one from before. The flash
        // must hold the image's CRC and report application status 0.
        for (const std::string& name : WatchedNames())
            expect.Working(name, before.saved.at(name));
        Outcome(task.StopRequested() ? "update went on after Ctrl-C" : "update done");
        const unsigned crc = SrecordCrc(path, image.start, image.length);
        RC_ASSERT(world.Sim().Control("flash-crc " + std::to_string(image.start) + " " + std::to_string(image.length)) ==
                  "OK crc=" + std::to_string(crc));
        RC_ASSERT(after.appStatus == "0");
        // Erased only by an update that was not stopped once the erase began.
        if (task.StopRequested())
            RC_ASSERT(!task.StopRefusal().empty());
    } else if (error.rfind("Firmware update cancelled.", 0) == 0) {
        Outcome("update cancelled before the erase");
        // A cancellation must leave the flash and the application status untouched.
        RC_ASSERT(after.flashCrc == before.flashCrc);
        RC_ASSERT(after.appStatus == before.appStatus);
    } else {
        // Only a device fault may end an update; the erased flash is then
        // the device's to tell ("?APP").
        RC_LOG() << "update failed: " << error << std::endl;
        RC_ASSERT(fault.Armed());
        Outcome(after.flashCrc == before.flashCrc ? "update failed before the erase" : "update failed after the erase");
    }
    // Reconnects the session for the next command, since it was dropped for the update.
    world.Reconnect();
}

}  // namespace model
