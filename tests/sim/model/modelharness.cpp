#include "modelharness.h"

#include <chrono>
#include <cstdlib>
#include <rapidcheck.h>
#include <sstream>
#include <thread>

#include "simtruth.h"

namespace model {

namespace {

using namespace std::chrono_literals;

// A simulator that runs forty times faster than the device (live data and
// watchdog), with short waits around the bootloader, a background low
// enough to be stored, and the check source in place for the calibration.
const std::vector<std::string> kSimArgs = {"--speed",     "40", "--seed",       "7",  "--bkg-rate", "50",
                                           "--erase-ms",  "20", "--bloader-delay", "100", "--run-delay", "100"};

std::string Answer(SimProcess& sim, const std::string& command) {
    const std::string answer = sim.Control(command);
    RC_ASSERT(answer.rfind("OK", 0) == 0);
    return answer.size() > 3 ? answer.substr(3) : std::string();
}

}  // namespace

const std::vector<std::string>& WatchedNames() {
    static const std::vector<std::string> names = {
        "IP",      "NETMASK",  "IPPORT",    "DHCP",     "DETVOLT",  "DEADTIME", "LLCHI",     "LLCHI2",   "DETGAIN",
        "MGAIN",   "GAIN",     "ANOUTOFFSET1", "ANOUTOFFSET2", "PTTHRESH", "ESCALE", "ANOUTCHA", "LLCHA", "ULCHA",
        "BKGCHA",  "SMOOTHCHA", "RANGECHA", "ANOUTCHB", "LLCHB",    "ULCHB",    "BKGCHB",    "SMOOTHCHB", "RANGECHB"};
    return names;
}

DeviceState Observe(SimProcess& sim) {
    DeviceState state;
    for (const std::string& name : WatchedNames()) {
        state.working[name] = Answer(sim, "param " + name);
        state.saved[name] = Answer(sim, "saved " + name);
    }
    state.flashCrc = Answer(sim, "flash-crc 0x9d006000 0x3a000");
    state.appStatus = Answer(sim, "app-status");
    return state;
}

std::string Fault::Describe() const {
    switch (kind) {
    case Kind::None:
        return "none";
    case Kind::RefuseWrite:
        return "err-param " + name + " write";
    case Kind::Garbage:
        return "after " + std::to_string(at) + " garbage-answer";
    case Kind::Drop:
        return "after " + std::to_string(at) + " drop";
    case Kind::Mute:
        return "after " + std::to_string(at) + " mute";
    case Kind::Late:
        return "after " + std::to_string(at) + " late 1500";
    case Kind::FailPrg:
        return "fail-prg " + std::to_string(at);
    }
    return "?";
}

namespace {

const char* KindName(Fault::Kind kind) {
    switch (kind) {
    case Fault::Kind::None:
        return "none";
    case Fault::Kind::RefuseWrite:
        return "err-param";
    case Fault::Kind::Garbage:
        return "garbage-answer";
    case Fault::Kind::Drop:
        return "drop";
    case Fault::Kind::Mute:
        return "mute";
    case Fault::Kind::Late:
        return "late";
    case Fault::Kind::FailPrg:
        return "fail-prg";
    }
    return "?";
}

}  // namespace

void Arm(SimProcess& sim, const Fault& fault) {
    if (!fault.Armed())
        return;
    Answer(sim, fault.Describe());
    ++Counts().faults[KindName(fault.kind)];
}

void ClearFaults(SimProcess& sim) {
    for (const char* command : {"after 0", "err-param off", "late 0", "fail-prg 0", "drop-after 0", "resume"})
        Answer(sim, command);
}

int Tally::Faults() const {
    int n = 0;
    for (const auto& [kind, count] : faults)
        n += count;
    return n;
}

std::string Tally::Text() const {
    std::ostringstream text;
    text << sequences << " sequences, " << commands << " commands, " << Faults() << " faults injected (";
    const char* separator = "";
    for (const auto& [kind, count] : faults) {
        text << separator << kind << ": " << count;
        separator = ", ";
    }
    text << "); outcomes: ";
    separator = "";
    for (const auto& [outcome, count] : outcomes) {
        text << separator << outcome << " " << count;
        separator = ", ";
    }
    return text.str();
}

Tally& Counts() {
    static Tally tally;
    return tally;
}

World::World() {
    sim_ = std::make_unique<SimProcess>(kSimArgs);
    setenv("VEMO_USB_SIM", sim_->UsbSocket().c_str(), 1);
    setenv("VEMO_CONTROL_ROOT", dir_.Path().c_str(), 1);
    session_.Connect(TcpTo(sim_->TcpPort()), DeviceSession::Live::Off);
}

World::~World() {
    session_.Drop();
    unsetenv("VEMO_USB_SIM");
    unsetenv("VEMO_CONTROL_ROOT");
}

void World::Reconnect() {
    session_.Drop();
    session_.Connect(TcpTo(sim_->TcpPort()), DeviceSession::Live::Off);
}

// A link a fault has broken (or left out of step by a late answer) is
// replaced; one that answers twice in a row is kept, as the window keeps it.
void World::Settle(bool faultArmed) {
    ClearFaults(*sim_);
    if (!faultArmed && session_.IsConnected())
        return;
    Tick();
    std::this_thread::sleep_for(200ms);  // a late answer still on its way
    for (int attempt = 0; attempt < 2 && session_.IsConnected(); ++attempt) {
        try {
            session_.Device()->GetParameter("DETVOLT");
            session_.Device()->GetParameter("DETVOLT");
            Tick();
            return;
        } catch (const std::exception&) {
        }
    }
    Reconnect();
}

// As the window's timer ticks between the user's commands.
void World::Tick() {
    try {
        session_.Tick();
    } catch (const std::exception&) {
        // dropped: Settle connects again
    }
}

void World::AssertStrictRunGoesOn() {
    RC_ASSERT(sim_->Log().find("strict mode") == std::string::npos);
}

void World::WaitForApplication() {
    for (int waited = 0; waited < 5000; waited += 20) {
        const std::string status = sim_->Control("status");
        if (status.rfind("OK mode=application", 0) == 0)
            return;
        // An update that failed after the erase leaves the device in its
        // bootloader; the next one would find it there. The model starts
        // its application instead, so that the sequence goes on over TCP.
        if (status.rfind("OK mode=bootloader", 0) == 0)
            sim_->Control("bootloader leave");
        std::this_thread::sleep_for(20ms);
    }
    RC_FAIL("the device's application did not come back");
}

}  // namespace model
