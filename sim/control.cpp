// The runtime control commands of the simulator (see README.md). Each answer
// is one line: "OK" with details, or "ERR" with a reason.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <signal.h>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "simulator.h"

namespace {

using Args = std::vector<std::string>;
using Command = std::function<std::string(Simulator&, const Args&, const std::string& rest)>;

// Control answers are "OK", "OK text" or "ERR text".
std::string Ok(const std::string& text = "") { return text.empty() ? "OK" : "OK " + text; }
std::string Err(const std::string& text) { return "ERR " + text; }

bool ParseNumber(const std::string& text, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // Base 0 accepts "0x20", "32" and "040", all of which are 32, and the whole text must be used.
    value = std::strtol(text.c_str(), &end, 0);
    return *end == '\0';
}

// Status bits by number (0x20, 32) or name, several joined by commas.
bool ParseStatusMask(const std::string& text, int& mask) {
    static const std::map<std::string, int> names = {
        {"fpga", Device::kFpgaError}, {"watchdog", Device::kWatchdogAlert}, {"dac", Device::kDacNotReady},
        {"detector", Device::kDetectorError}, {"params", Device::kParamsDamaged}};
    mask = 0;
    std::stringstream in(text);
    std::string part;
    // "fpga,0x20" ORs both; an empty part such as in "a,,b" or a negative number fails the whole
    // mask.
    while (std::getline(in, part, ',')) {
        long v = 0;
        if (auto it = names.find(part); it != names.end())
            mask |= it->second;
        else if (ParseNumber(part, v) && v >= 0)
            mask |= static_cast<int>(v);
        else
            return false;
    }
    // A mask that ends up 0, such as "0", is refused.
    return mask != 0;
}

// 32 becomes "0x0020".
std::string Hex4(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

std::string ModeName(Simulator::Mode mode) {
    switch (mode) {
        case Simulator::Mode::Application: return "application";
        case Simulator::Mode::ToBootloader: return "to-bootloader";
        case Simulator::Mode::Bootloader: return "bootloader";
        case Simulator::Mode::ToApplication: return "to-application";
    }
    return "?";
}

std::string Status(Simulator& sim, const Args&, const std::string&) {
    // "none" means no USB bus object exists at all.
    std::string usb = !sim.Bus() ? "none" : sim.Bus()->Plugged() ? "plugged" : "unplugged";
    return Ok("mode=" + ModeName(sim.CurrentMode()) + " status=" + Hex4(sim.GetDevice().StatusWord()) +
              " source=" + sim.GetDevice().SourceText() + " usb=" + usb +
              " tcp-client=" + (sim.Tcp().HasClient() ? "1" : "0") + " " + sim.GetFaults().Describe());
}

std::string StatusBits(Simulator& sim, const Args& args, bool on) {
    int mask = 0;
    if (args.size() != 1 || !ParseStatusMask(args[0], mask))
        return Err("expected a status mask (number or fpga,watchdog,dac,detector,params)");
    sim.GetDevice().SetStatusBits(mask, on);
    return Ok("status=" + Hex4(sim.GetDevice().StatusWord()));
}

std::string Source(Simulator& sim, const Args& args, const std::string&) {
    // The "rate R" form is checked first. !(rate >= 0) rejects negative values and NaN, and the
    // reply echoes the text as given.
    if (args.size() == 2 && args[0] == "rate") {
        char* end = nullptr;
        const double rate = std::strtod(args[1].c_str(), &end);
        if (args[1].empty() || *end != '\0' || !(rate >= 0))
            return Err("expected a rate in events per second");
        sim.GetDevice().SetSourceRate(rate);
        return Ok("source-rate=" + args[1]);
    }
    if (args.size() != 1)
        return Err("expected in, out, cs137 or f18");
    const std::string& what = args[0];
    if (what == "in" || what == "out")
        sim.GetDevice().SetSourceIn(what == "in");
    else if (what == "cs137" || what == "f18")
        sim.GetDevice().SetSource(what);
    else
        return Err("expected in, out, cs137 or f18");
    return Ok("source=" + sim.GetDevice().SourceText());
}

std::string Rates(Simulator& sim, const Args&, const std::string&) {
    Physics::Rates r = sim.GetDevice().TrueRates();
    char text[320];
    std::snprintf(text, sizeof text,
                  "cnta=%.4f cntb=%.4f cnti1=%.4f cnti2=%.4f cntplup=%.4f cntovflw=%.4f cntnoise=%.4f live=%.6f",
                  r.a, r.b, r.i1, r.i2, r.pileup, r.overflow, r.noise, r.liveFraction);
    return Ok(text);
}

std::string Usb(Simulator& sim, const Args& args, const std::string&) {
    if (!sim.Bus())
        return Err("no USB tunnel (start with --usb-socket)");
    if (args.size() != 1 || (args[0] != "unplug" && args[0] != "replug"))
        return Err("expected unplug or replug");
    sim.Bus()->SetPlugged(args[0] == "replug");
    return Ok(args[0] == "replug" ? "plugged" : "unplugged");
}

std::string Mute(Simulator& sim, const Args& args, const std::string&) {
    // With no argument, everything is muted.
    std::string what = args.empty() ? "all" : args[0];
    const std::map<std::string, Faults::Mute> modes = {
        {"all", Faults::Mute::All}, {"answers", Faults::Mute::Answers}, {"live", Faults::Mute::Live}};
    if (!modes.count(what))
        return Err("expected all, answers or live");
    sim.GetFaults().SetMute(modes.at(what));
    return Ok("mute=" + what);
}

std::string Resume(Simulator& sim, const Args&, const std::string&) {
    sim.GetFaults().SetMute(Faults::Mute::Off);
    return Ok("mute=off");
}

// Commands that take one non-negative number and set one fault.
Command NumberFault(void (Faults::*set)(int), const char* label) {
    return [set, label](Simulator& sim, const Args& args, const std::string&) {
        long n = 0;
        if (args.size() != 1 || !ParseNumber(args[0], n) || n < 0)
            return Err(std::string("expected ") + label);
        (sim.GetFaults().*set)(static_cast<int>(n));
        return Ok();
    };
}

std::string Flood(Simulator& sim, const Args& args, const std::string&) {
    // Defaults to 100 records, and an explicit count must be 1..100000.
    long n = 100;
    if (!args.empty() && (!ParseNumber(args[0], n) || n <= 0 || n > 100000))
        return Err("expected a record count");
    sim.Live().Flood(static_cast<int>(n));
    return Ok("records=" + std::to_string(n));
}

std::string ErrParam(Simulator& sim, const Args& args, const std::string&) {
    if (args.empty() || args.size() > 2 ||
        (args.size() == 2 && args[1] != "on" && args[1] != "off" && args[1] != "write"))
        return Err("expected NAME [on|off|write]");
    // "err-param off" clears all entries through "*". "NAME" and "NAME on" enable, "NAME off"
    // disables, and "NAME write" enables for writes only.
    bool on = args.size() == 1 || args[1] != "off";
    sim.GetFaults().SetErrParam(args[0] == "off" ? "*" : args[0], on && args[0] != "off",
                                args.size() == 2 && args[1] == "write");
    return Ok();
}

std::string GarbageAnswer(Simulator& sim, const Args& args, const std::string&) {
    if (args.size() > 1)
        return Err("expected nothing or a NAME");
    // With no argument, an empty name is passed.
    sim.GetFaults().ArmGarbageAnswer(args.empty() ? std::string() : args[0]);
    return Ok();
}

std::string CorruptFlash(Simulator& sim, const Args& args, const std::string&) {
    // With no argument the address stays 0, which selects the first programmed byte.
    long address = 0;
    if (args.size() > 1 || (args.size() == 1 && !ParseNumber(args[0], address)))
        return Err("expected an address");
    if (!sim.GetBootloader().CorruptFlash(static_cast<uint32_t>(address)))
        return Err("address outside the flash window");
    return Ok();
}

std::string FlashCrc(Simulator& sim, const Args& args, const std::string&) {
    long start = 0, length = 0;
    uint16_t crc = 0;
    // Numbers take base 0, so "0x1D000000 256" works.
    if (args.size() != 2 || !ParseNumber(args[0], start) || !ParseNumber(args[1], length) ||
        !sim.GetBootloader().FlashCrc(static_cast<uint32_t>(start), static_cast<uint32_t>(length), crc))
        return Err("expected START LENGTH inside the flash window");
    return Ok("crc=" + std::to_string(crc));
}

std::string Bootloader(Simulator& sim, const Args& args, const std::string&) {
    if (args.size() != 1 || (args[0] != "enter" && args[0] != "leave"))
        return Err("expected enter or leave");
    // The reply reports the current mode whether the switch succeeded or not.
    bool done = args[0] == "enter" ? sim.EnterBootloader() : sim.RunApplication();
    return done ? Ok("mode=" + ModeName(sim.CurrentMode())) : Err("mode is " + ModeName(sim.CurrentMode()));
}

std::string DiscoveryForm(Simulator& sim, const Args& args, const std::string&) {
    if (!sim.GetDiscovery())
        return Err("discovery is off (start with --udp-port)");
    if (args.size() != 1 || (args[0] != "text" && args[0] != "field"))
        return Err("expected text or field");
    sim.GetDiscovery()->SetFieldForm(args[0] == "field");
    return Ok();
}

std::string Param(Simulator& sim, const Args& args, const std::string&) {
    // FindParam is checked first, so unknown names never reach the device.
    if (args.size() != 1 || !FindParam(args[0]))
        return Err("expected a parameter name");
    return Ok(sim.GetDevice().ParamValue(args[0]));
}

std::string Saved(Simulator& sim, const Args& args, const std::string&) {
    if (args.size() != 1 || !FindParam(args[0]))
        return Err("expected a parameter name");
    return Ok(sim.GetDevice().StoredValue(args[0]));
}

// Declared ahead because After consults the table, and the table contains After.
const std::map<std::string, Command>& Commands();

// "after N COMMAND": COMMAND (any control command but after) runs when the
// N-th command line from now reaches the device; "after 0" disarms.
std::string After(Simulator& sim, const Args& args, const std::string& rest) {
    long n = 0;
    // "after 0" needs no command, while any other count does.
    if (args.empty() || !ParseNumber(args[0], n) || n < 0 || (n > 0 && args.size() < 2))
        return Err("expected N COMMAND");
    if (n > 0 && (args[1] == "after" || !Commands().count(args[1])))
        return Err("unknown command '" + args[1] + "'");
    // The command text is taken from rest with its own spacing, searching past the count. "after 3
    // status-set dac" stores "status-set dac".
    const std::string command = n == 0 ? std::string() : rest.substr(rest.find(args[1], args[0].size()));
    sim.GetFaults().SetAfter(static_cast<int>(n), command);
    return Ok(n == 0 ? "after=-" : "after=" + args[0]);
}

const std::map<std::string, Command>& Commands() {
    // Built once on first use. A std::map keeps the names sorted, so help lists them
    // alphabetically.
    static const std::map<std::string, Command> table = {
        {"status", Status},
        {"status-set", [](Simulator& s, const Args& a, const std::string&) { return StatusBits(s, a, true); }},
        {"status-clear", [](Simulator& s, const Args& a, const std::string&) { return StatusBits(s, a, false); }},
        {"source", Source},
        {"rates", Rates},
        {"usb", Usb},
        {"mute", Mute},
        {"resume", Resume},
        {"drop", [](Simulator& s, const Args&, const std::string&) { s.Tcp().DropClient(); return Ok(); }},
        {"drop-after", NumberFault(&Faults::SetDropAfter, "a command count")},
        {"late", NumberFault(&Faults::SetLate, "milliseconds")},
        {"fail-prg", NumberFault(&Faults::SetFailPrg, "the number of the !PRG to fail")},
        {"garbage", [](Simulator& s, const Args&, const std::string&) { s.Live().Broadcast("X?3%garbage~"); return Ok(); }},
        {"garbage-answer", GarbageAnswer},
        {"corrupt-live", [](Simulator& s, const Args&, const std::string&) { s.GetFaults().ArmCorruptLive(); return Ok(); }},
        {"flood", Flood},
        {"err-param", ErrParam},
        {"corrupt-flash", CorruptFlash},
        {"flash-crc", FlashCrc},
        {"app-status", [](Simulator& s, const Args&, const std::string&) { return Ok(std::to_string(s.GetBootloader().AppStatus())); }},
        {"bootloader", Bootloader},
        {"discovery-form", DiscoveryForm},
        {"param", Param},
        {"saved", Saved},
        {"after", After},
        {"log", [](Simulator& s, const Args&, const std::string& rest) { s.Live().Broadcast("#" + rest); return Ok(); }},
        {"quit", [](Simulator&, const Args&, const std::string&) { kill(getpid(), SIGTERM); return Ok(); }},
    };
    return table;
}

}  // namespace

// name is the first word and rest is the remainder. Only one leading blank is removed, so log and
// after see the rest of the text as typed, while args are split on whitespace.
std::string Simulator::Control(const std::string& command) {
    std::istringstream in(command);
    std::string name;
    in >> name;
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ')
        rest.erase(0, 1);
    Args args;
    std::istringstream words(rest);
    for (std::string w; words >> w;)
        args.push_back(w);
    // "help" is not in the table and is answered before the lookup.
    if (name == "help") {
        std::string names;
        for (const auto& entry : Commands())
            names += " " + entry.first;
        return Ok("commands:" + names);
    }
    auto it = Commands().find(name);
    if (it == Commands().end())
        return Err("unknown command '" + name + "' (try help)");
    return it->second(*this, args, rest);
}
