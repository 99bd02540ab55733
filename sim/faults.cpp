/*
 * Keeps the fault settings behind one mutex. Standing settings (delay, mute, failing parameters)
 * stay until changed. Countdowns and one-shot flags are consumed by the Count and Take calls made
 * as commands and records pass through the links. A countdown of N fires on the N-th call and then
 * rests at zero, so it fires once; zero or less means off.
 */
#include "faults.h"

void Faults::SetLate(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    lateMs_ = ms;
}

int Faults::Late() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lateMs_;
}

void Faults::SetMute(Mute mute) {
    std::lock_guard<std::mutex> lock(mutex_);
    mute_ = mute;
}

Faults::Mute Faults::MuteMode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mute_;
}

void Faults::SetDropAfter(int commands) {
    std::lock_guard<std::mutex> lock(mutex_);
    dropAfter_ = commands;
}

bool Faults::CountCommandAndCheckDrop() {
    std::lock_guard<std::mutex> lock(mutex_);
    // With drop-after 3, calls one and two return false and the third returns true; after that the
    // counter stays at zero until set again.
    return dropAfter_ > 0 && --dropAfter_ == 0;
}

void Faults::SetErrParam(const std::string& name, bool on, bool writesOnly) {
    std::lock_guard<std::mutex> lock(mutex_);
    // "*" empties both sets, whatever on and writesOnly say.
    if (name == "*") {
        errParams_.clear();
        errWrites_.clear();
        return;
    }
    std::set<std::string>& names = writesOnly ? errWrites_ : errParams_;
    if (on)
        names.insert(name);
    else
        names.erase(name);
}

bool Faults::ErrParam(const std::string& name, bool write) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A read fails only for names in the plain set; a write fails for names in either set.
    return errParams_.count(name) > 0 || (write && errWrites_.count(name) > 0);
}

void Faults::ArmGarbageAnswer(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    garbageAnswer_ = true;
    garbageName_ = name;
}

bool Faults::TakeGarbageAnswer(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!garbageAnswer_)
        return false;
    if (!garbageName_.empty()) {
        // "!DETVOLT" names the writes only, "DETVOLT" reads and writes.
        const std::string command = line.substr(0, line.find(' '));
        const bool prefixed = garbageName_[0] == '!' || garbageName_[0] == '?';
        // An unprefixed name is compared with the command minus its first character. Armed
        // "DETVOLT" matches both "?DETVOLT" and "!DETVOLT 100", while armed "!DETVOLT" misses
        // "?DETVOLT" and stays armed.
        if ((prefixed ? command : command.substr(command.empty() ? 0 : 1)) != garbageName_)
            return false;
    }
    garbageAnswer_ = false;
    garbageName_.clear();
    return true;
}

void Faults::ArmCorruptLive() {
    std::lock_guard<std::mutex> lock(mutex_);
    corruptLive_ = true;
}

bool Faults::TakeCorruptLive() {
    std::lock_guard<std::mutex> lock(mutex_);
    bool armed = corruptLive_;
    corruptLive_ = false;
    return armed;
}

void Faults::SetFailPrg(int nth) {
    std::lock_guard<std::mutex> lock(mutex_);
    failPrg_ = nth;
}

bool Faults::CountPrgAndCheckFail() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failPrg_ > 0 && --failPrg_ == 0;
}

void Faults::SetRunner(std::function<std::string(const std::string&)> runner) {
    std::lock_guard<std::mutex> lock(mutex_);
    runner_ = std::move(runner);
}

void Faults::SetAfter(int nth, const std::string& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    after_ = nth;
    afterCommand_ = command;
}

void Faults::CountCommandAndRunDue() {
    std::string command;
    std::function<std::string(const std::string&)> runner;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (after_ <= 0 || --after_ != 0)
            return;
        // Taken out under the lock and run after it, because the setters lock this same
        // non-recursive mutex. Swapping leaves the command empty, and the runner is copied so it
        // can be called unlocked.
        command.swap(afterCommand_);
        runner = runner_;
    }
    // Outside the lock: the command sets faults of its own.
    if (runner)
        runner(command);
}

std::string Faults::Describe() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Indexed by the Mute value, so this order must follow the enum's: Off, Answers, All, Live.
    static const char* muteNames[] = {"off", "answers", "all", "live"};
    std::string errs;
    for (const auto& n : errParams_)
        errs += (errs.empty() ? "" : ",") + n;
    // Write-only names follow all plain ones, each set in sorted order, as in "A,B(write)".
    for (const auto& n : errWrites_)
        errs += (errs.empty() ? "" : ",") + n + "(write)";
    return "late=" + std::to_string(lateMs_) + " mute=" + muteNames[static_cast<int>(mute_)] +
           " drop-after=" + std::to_string(dropAfter_) + " err-param=" + (errs.empty() ? "-" : errs) +
           " fail-prg=" + std::to_string(failPrg_) + " after=" +
           (after_ > 0 ? std::to_string(after_) + ":" + afterCommand_ : std::string("-"));
}
