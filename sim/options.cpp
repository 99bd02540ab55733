/*
 * Turns the command line into an Options value. Two tables map option names to setters: value
 * options convert their text and store it, and flags set a bool. ParseOptions walks argv once and
 * applies each option as it is met. It then runs cross checks on the final values. Every problem
 * is thrown as std::runtime_error, which main prints before exiting with status 2.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

// The defaults shown here are not taken from Options. A changed initializer there needs the
// matching text here changed as well.
const char* kHelp =
    "vemo-sim: a simulated Vemo radiation detector device\n"
    "\n"
    "Host side:\n"
    "  --address A          TCP (and default UDP) bind address (127.0.0.1)\n"
    "  --port N             TCP command port, 0 = any free port (4010)\n"
    "  --usb-socket PATH    offer the USB devices on this Unix socket (tunnel)\n"
    "  --control-socket P   runtime control commands on this Unix socket\n"
    "  --stdin-control      runtime control commands on standard input\n"
    "  --state PATH         file that keeps the values stored with SAVE\n"
    "  --crlf               end device lines with CR LF instead of LF\n"
    "  --verbose            log every exchange on standard error\n"
    "  --strict             a value out of range or invalid, or a refused bootloader\n"
    "                       record, ends the run (exit 3)\n"
    "Identity and parameters:\n"
    "  --fw N               firmware version x 100 (242)\n"
    "  --serial N           serial number (12345)\n"
    "  --fpga N             FPGA revision (3)\n"
    "  --nic N              low 24 bits of the MAC (default: serial)\n"
    "  --dettype N          detector type DETTYPE (2)\n"
    "  --detid N, --detscinti N, --detver N, --detserno N, --dettype2 N,\n"
    "  --dethwrev N         detector head fields\n"
    "  --polycorr a,b,c,d   POLYCORR text\n"
    "  --param NAME=VALUE   initial value of any parameter (read-only ones too)\n"
    "Physical model:\n"
    "  --hv-cal V           voltage at which measured = true energy (700.0)\n"
    "  --source S           none, cs137 or f18 (cs137)\n"
    "  --source-rate CPS    detected source events per second (3000)\n"
    "  --bkg-rate CPS       background events per second (150)\n"
    "  --bkg-e0 KEV         slope of the exponential background (150)\n"
    "  --photo-fraction F   share of source events in the photo peak (0.35)\n"
    "  --resolution PCT     FWHM at 662 keV in percent (7.0)\n"
    "  --noise-rate CPS     CNTNOISE rate (2)\n"
    "  --speed F            simulated time runs F times faster than real time (1)\n"
    "  --seed N             random seed (default: random)\n"
    "Bootloader and USB:\n"
    "  --boot-ver N         bootloader version x 100 (101)\n"
    "  --boot-id VID:PID    bootloader HID identity, hex (3a71:0007; or 04d8:e3a9)\n"
    "  --start-bootloader   start in bootloader mode\n"
    "  --flash-empty        start with erased application flash\n"
    "  --bloader-delay MS   !BLOADER: time until the bootloader appears (1000)\n"
    "  --run-delay MS       !RUN: time until the application appears (1000)\n"
    "  --erase-ms MS        duration of !ERS (1200)\n"
    "  --usb-pace           pace the tunnel like a full-speed USB bus\n"
    "  --usb-bulk-packets K bulk packets per 1 ms frame when paced (1)\n"
    "  --usb-extra K:VID:PID:SERIAL  extra silent USB device (repeatable)\n"
    "Discovery:\n"
    "  --udp-port N         answer discovery requests on this UDP port (off; 0 = any)\n"
    "  --udp-address A      UDP bind address (default: --address)\n"
    "  --discovery-form F   text or field (text)\n"
    "  --discovery-name S   device name in the answer, sent as given (VEMO-<serial>)\n"
    "  --discovery-reply R  sender, or broadcast on the adapter the request came in on (sender)\n"
    "Faults:\n"
    "  --fault \"COMMAND\"    run a control command at start (repeatable)\n"
    "  --help               this text\n";

// Only the whole text is accepted: "12k" and "" both throw. Base 0, used for --nic, lets strtol
// read "0x1A2B" as hex and a leading 0 as octal.
long ToLong(const std::string& text, int base = 10) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, base);
    if (text.empty() || *end)
        throw std::runtime_error("not a number: " + text);
    return v;
}

// The whole text must form one number, so "1e3" gives 1000 while "3000cps" throws.
double ToDouble(const std::string& text) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end)
        throw std::runtime_error("not a number: " + text);
    return v;
}

// Splits at the first colon and reads both halves as hex without a 0x prefix: "3a71:0007" gives
// vid 0x3A71 and pid 7. A second colon lands in the pid text, which then throws as not a number.
void ParseUsbId(const std::string& text, int& vid, int& pid) {
    auto colon = text.find(':');
    if (colon == std::string::npos)
        throw std::runtime_error("expected VID:PID, got " + text);
    vid = static_cast<int>(ToLong(text.substr(0, colon), 16));
    pid = static_cast<int>(ToLong(text.substr(colon + 1), 16));
}

using Setter = std::function<void(Options&, const std::string&)>;

// The param helper turns each detector option into a NAME=VALUE entry, so "--dettype 4" and
// "--param DETTYPE=4" add the same entry. Entries keep their command-line order and are only
// collected here. No parameter name or value is checked at this point.
std::map<std::string, Setter> ValueOptions() {
    auto param = [](const char* name) {
        // Capturing the const char* is enough, because every name passed in is a string literal.
        return [name](Options& o, const std::string& v) { o.params.push_back(std::string(name) + "=" + v); };
    };
    return {
        {"--address", [](Options& o, const std::string& v) { o.address = v; }},
        {"--port", [](Options& o, const std::string& v) { o.port = static_cast<int>(ToLong(v)); }},
        {"--usb-socket", [](Options& o, const std::string& v) { o.usbSocket = v; }},
        {"--control-socket", [](Options& o, const std::string& v) { o.controlSocket = v; }},
        {"--state", [](Options& o, const std::string& v) { o.stateFile = v; }},
        {"--fw", [](Options& o, const std::string& v) { o.firmware = static_cast<int>(ToLong(v)); }},
        {"--serial", [](Options& o, const std::string& v) { o.serial = static_cast<int>(ToLong(v)); }},
        {"--fpga", [](Options& o, const std::string& v) { o.fpga = static_cast<int>(ToLong(v)); }},
        {"--nic", [](Options& o, const std::string& v) { o.nic = ToLong(v, 0); }},
        {"--dettype", param("DETTYPE")},
        {"--detid", param("DETID")},
        {"--detscinti", param("DETSCINTI")},
        {"--detver", param("DETVER")},
        {"--detserno", param("DETSERNO")},
        {"--dettype2", param("DETTYPE2")},
        {"--dethwrev", param("DETHWREV")},
        {"--polycorr", param("POLYCORR")},
        {"--param", [](Options& o, const std::string& v) { o.params.push_back(v); }},
        {"--hv-cal", [](Options& o, const std::string& v) { o.hvCal = ToDouble(v); }},
        {"--source", [](Options& o, const std::string& v) { o.source = v; }},
        {"--source-rate", [](Options& o, const std::string& v) { o.sourceRate = ToDouble(v); }},
        {"--bkg-rate", [](Options& o, const std::string& v) { o.bkgRate = ToDouble(v); }},
        {"--bkg-e0", [](Options& o, const std::string& v) { o.bkgE0 = ToDouble(v); }},
        {"--photo-fraction", [](Options& o, const std::string& v) { o.photoFraction = ToDouble(v); }},
        {"--resolution", [](Options& o, const std::string& v) { o.resolution = ToDouble(v); }},
        {"--noise-rate", [](Options& o, const std::string& v) { o.noiseRate = ToDouble(v); }},
        {"--speed", [](Options& o, const std::string& v) { o.speed = ToDouble(v); }},
        {"--seed", [](Options& o, const std::string& v) { o.seed = static_cast<unsigned long>(ToLong(v)); o.seedGiven = true; }},
        {"--boot-ver", [](Options& o, const std::string& v) { o.bootVersion = static_cast<int>(ToLong(v)); }},
        {"--boot-id", [](Options& o, const std::string& v) { ParseUsbId(v, o.bootVid, o.bootPid); }},
        {"--bloader-delay", [](Options& o, const std::string& v) { o.bloaderDelayMs = static_cast<int>(ToLong(v)); }},
        {"--run-delay", [](Options& o, const std::string& v) { o.runDelayMs = static_cast<int>(ToLong(v)); }},
        {"--erase-ms", [](Options& o, const std::string& v) { o.eraseMs = static_cast<int>(ToLong(v)); }},
        {"--usb-bulk-packets", [](Options& o, const std::string& v) { o.bulkPacketsPerFrame = static_cast<int>(ToLong(v)); }},
        {"--usb-extra", [](Options& o, const std::string& v) { o.usbExtra.push_back(v); }},
        {"--udp-port", [](Options& o, const std::string& v) { o.udpPort = static_cast<int>(ToLong(v)); }},
        {"--udp-address", [](Options& o, const std::string& v) { o.udpAddress = v; }},
        {"--discovery-form", [](Options& o, const std::string& v) { o.discoveryForm = v; }},
        {"--discovery-name", [](Options& o, const std::string& v) { o.discoveryName = v; }},
        {"--discovery-reply", [](Options& o, const std::string& v) {
             // Only a bool is kept, so any text other than the two words is refused here, when the
             // option is met.
             if (v != "sender" && v != "broadcast")
                 throw std::runtime_error("--discovery-reply must be sender or broadcast");
             o.discoveryBroadcast = v == "broadcast";
         }},
        {"--fault", [](Options& o, const std::string& v) { o.faults.push_back(v); }},
    };
}

// Options that take no value. They are matched only when written without "=value".
std::map<std::string, std::function<void(Options&)>> FlagOptions() {
    return {
        {"--stdin-control", [](Options& o) { o.stdinControl = true; }},
        {"--crlf", [](Options& o) { o.crlf = true; }},
        {"--verbose", [](Options& o) { o.verbose = true; }},
        {"--strict", [](Options& o) { o.strict = true; }},
        {"--start-bootloader", [](Options& o) { o.startBootloader = true; }},
        {"--flash-empty", [](Options& o) { o.flashEmpty = true; }},
        {"--usb-pace", [](Options& o) { o.usbPace = true; }},
    };
}

// Runs once after every option has been applied, so the order of options on the command line does
// not matter to these checks. Port 0 passes and means any free port.
void Check(const Options& o) {
    if (o.port < 0 || o.port > 65535)
        throw std::runtime_error("--port out of range");
    if (o.source != "none" && o.source != "cs137" && o.source != "f18")
        throw std::runtime_error("--source must be none, cs137 or f18");
    if (o.discoveryForm != "text" && o.discoveryForm != "field")
        throw std::runtime_error("--discovery-form must be text or field");
    if (o.speed <= 0.0)
        throw std::runtime_error("--speed must be positive");
    if (o.bulkPacketsPerFrame < 1)
        throw std::runtime_error("--usb-bulk-packets must be at least 1");
    if (o.udpPort > 65535)
        throw std::runtime_error("--udp-port out of range");
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options) {
    const auto values = ValueOptions();
    const auto flags = FlagOptions();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        auto eq = arg.find('=');
        // Only arguments that start with "--" are split, and at their first '='. So
        // "--param=DETTYPE=4" gives the name "--param" and the value "DETTYPE=4". "-h" is never
        // split.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // Returns before Check, so "--port 99999 --help" prints the help instead of a range error.
        // Options after --help are not looked at.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return false;
        }
        // A flag written as "--crlf=1" is not taken as a flag. It falls through to the value
        // table, is not found there and throws as unknown.
        if (auto f = flags.find(arg); f != flags.end() && !inlineValue) {
            f->second(options);
            continue;
        }
        auto v = values.find(arg);
        if (v == values.end())
            throw std::runtime_error("unknown option " + arg + " (see --help)");
        if (!inlineValue) {
            if (i + 1 >= argc)
                throw std::runtime_error("option " + arg + " needs a value");
            // The next argument is taken as the value even when it starts with "--": "--address
            // --port" sets the address to "--port".
            value = argv[++i];
        }
        v->second(options, value);
    }
    Check(options);
    return true;
}
