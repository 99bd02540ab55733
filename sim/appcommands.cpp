// The application firmware's command interpreter: "?NAME" reads, "!NAME v"
// writes or acts; answers echo the command without its prefix.
#include <cstdlib>

#include "device.h"
#include "strict.h"

namespace {

// Highest value accepted by "!SR".
constexpr int kMaxSr = 50;

// Accepts only a decimal integer that fills the whole text and lies in [min, max]. For example,
// "7" passes for 1..7, while "8" and "3x" fail. A leading blank is refused because strtol would
// skip it. value is written even when the check fails.
bool ParseSwitch(const std::string& text, long min, long max, long& value) {
    if (text.empty() || text[0] == ' ')
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && value >= min && value <= max;
}

}  // namespace

// Echo is the command without its prefix, argument included: "!SAVE 7" is answered "=SAVE 7=OK".
Reply Device::Answer(const std::string& echo, const std::string& value) const {
    return Reply::Line("=" + echo + "=" + value);
}

Reply Device::Error(const std::string& text) { return Reply::Line("=ERR=" + text); }

// In strict mode EndRunStrict is called first with the whole offending line; the host's reply is
// the plain error text.
Reply Device::OutOfRange(const std::string& line) const {
    if (strict_)
        EndRunStrict("value out of range: \"" + line + "\"");
    return Error("value out of range");
}

Reply Device::InvalidValue(const std::string& line) const {
    if (strict_)
        EndRunStrict("invalid value: \"" + line + "\"");
    return Error("invalid value");
}

// "!SAVE 7" splits into echo "SAVE 7", name "SAVE" and arg "7". A line without a blank gives an
// empty arg.
Reply Device::Execute(HostLink& link, const std::string& line) {
    const char prefix = line[0];
    if (prefix != '?' && prefix != '!')
        return Error("syntax error");
    const std::string echo = line.substr(1);
    const auto blank = echo.find(' ');
    const std::string name = echo.substr(0, blank);
    const std::string arg = blank == std::string::npos ? "" : echo.substr(blank + 1);
    // BLOADER is handled before the fault check, so err-param cannot block the switch to the
    // bootloader.
    if (prefix == '!' && name == "BLOADER") {
        if (hooks_.enterBootloader)
            hooks_.enterBootloader();
        return Reply::None();  // the application is gone before it could answer
    }
    // The fault layer is told whether this is a write, so a fault can target writes only.
    if (faults_.ErrParam(name, prefix == '!'))
        return Error("simulated failure");
    // Any blank in a query is refused, even a trailing one such as "?VER ".
    if (prefix == '?' && blank != std::string::npos)
        return Error("unexpected argument");
    // These names are answered from fixed fields, and writing any of them is refused.
    static const char* const kIdentification[] = {"DEV", "VER", "SN", "FPGA", "STATUS"};
    for (const char* id : kIdentification)
        if (name == id)
            return prefix == '?' ? Identification(name, echo) : Error("read only");
    return Control(link, prefix, name, arg, echo);
}

// STATUS goes through StatusLocked, so reading it can raise the watchdog alert. FPGA answers
// "firmware,fpga".
Reply Device::Identification(const std::string& name, const std::string& echo) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (name == "DEV")
        return Answer(echo, "VEMO");
    if (name == "VER")
        return Answer(echo, std::to_string(firmware_));
    if (name == "SN")
        return Answer(echo, std::to_string(serial_));
    if (name == "FPGA")
        return Answer(echo, std::to_string(firmware_) + "," + std::to_string(fpga_));
    return Answer(echo, std::to_string(StatusLocked()));
}

Reply Device::Control(HostLink& link, char prefix, const std::string& name, Args arg, const std::string& echo) {
    if (name == "INIT" || name == "SAVE") {
        if (prefix == '?')
            return Error("write only");
        return name == "INIT" ? Init(echo) : Save(arg, echo);
    }
    // The link is passed on because SR and DIAG are kept per host link.
    if (name == "WATCHDOG" || name == "DIAG" || name == "SR")
        return Switch(link, name, arg, echo, prefix == '?');
    return Parameter(prefix, name, arg, echo);
}

Reply Device::Parameter(char prefix, const std::string& name, Args arg, const std::string& echo) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string value;
    if (prefix == '?') {
        if (params_.Read(name, value) != ParamStore::Result::Ok)
            return Error("unknown command");
        return Answer(echo, value);
    }
    // A write without a value says "missing value" only for a name the store knows; any other name
    // stays "unknown command".
    if (arg.empty())
        return params_.Read(name, value) == ParamStore::Result::Ok ? Error("missing value") : Error("unknown command");
    if (RefusesLevel(name, arg))
        return Error("lower level above upper level");
    switch (params_.Write(name, arg)) {
        case ParamStore::Result::Ok: return Answer(echo, "OK");
        case ParamStore::Result::Unknown: return Error("unknown command");
        case ParamStore::Result::ReadOnly: return Error("read only");
        // The full line is rebuilt from prefix and echo for the strict-mode message.
        case ParamStore::Result::OutOfRange: return OutOfRange(std::string(1, prefix) + echo);
        case ParamStore::Result::BadValue: break;
    }
    return InvalidValue(std::string(1, prefix) + echo);
}

// A SiPM head (detector type 1) checks channel A's window on every write: a
// lower level above the present upper level is refused.
bool Device::RefusesLevel(const std::string& name, const std::string& value) const {
    // Only a decimal level that fills the whole text is compared; anything else falls through to
    // the store's own check. For example, LLCHA 600 with ULCHA 500 is refused, while 500 is
    // allowed.
    if (name != "LLCHA" || params_.Number("DETTYPE") != 1)
        return false;
    char* end = nullptr;
    long level = std::strtol(value.c_str(), &end, 10);
    return *end == '\0' && level > params_.Number("ULCHA");
}

Reply Device::Save(Args arg, const std::string& echo) {
    std::lock_guard<std::mutex> lock(mutex_);
    long mask = 0;
    // The mask must be 1..7, and any non-empty text that fails, even "x", is reported as out of
    // range.
    if (!ParseSwitch(arg, 1, 7, mask))
        return arg.empty() ? Error("missing value") : OutOfRange("!" + echo);
    if (!params_.Save(static_cast<int>(mask)))
        return Error("parameter memory write failed");
    // A successful store clears the damaged-parameters bit.
    status_ &= ~kParamsDamaged;
    LogEvent("Parameters stored (SAVE " + std::to_string(mask) + ")");
    return Answer(echo, "OK");
}

// An initialisation restarts the counting electronics: the errors it can
// repair are cleared, the watchdog is off and live data stops until the host
// asks for it again.
Reply Device::Init(const std::string& echo) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ &= ~(kWatchdogAlert | kDacNotReady | kDetectorError);
        watchdogArmed_ = false;
        LogEvent("Device initialised");
    }
    // The hooks run after the lock is released. Every application link's SR is set to 0, which
    // stops its live data.
    if (hooks_.forEachAppLink)
        hooks_.forEachAppLink([](HostLink& l) { l.SetSr(0); });
    if (hooks_.liveChanged)
        hooks_.liveChanged();
    return Answer(echo, "OK");
}

Reply Device::Switch(HostLink& link, const std::string& name, Args arg, const std::string& echo, bool query) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (query) {
        int value = name == "SR" ? link.Sr() : name == "DIAG" ? link.Diag() : watchdogArmed_;
        return Answer(echo, std::to_string(value));
    }
    long value = 0;
    // SR takes 0..kMaxSr, while WATCHDOG and DIAG take 0 or 1.
    if (!ParseSwitch(arg, 0, name == "SR" ? kMaxSr : 1, value))
        return arg.empty() ? Error("missing value") : OutOfRange("!" + echo);
    if (name == "WATCHDOG") {
        watchdogArmed_ = value != 0;
        // Every WATCHDOG write, even with 0, moves the deadline to kWatchdogSeconds from now.
        watchdogDeadline_ = clock_.Now() + kWatchdogSeconds;
    } else if (name == "DIAG") {
        link.SetDiag(value != 0);
    } else {
        link.SetSr(static_cast<int>(value));
    }
    if (hooks_.liveChanged)
        hooks_.liveChanged();
    return Answer(echo, "OK");
}
