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
    return dropAfter_ > 0 && --dropAfter_ == 0;
}

void Faults::SetErrParam(const std::string& name, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (on)
        errParams_.insert(name);
    else if (name == "*")
        errParams_.clear();
    else
        errParams_.erase(name);
}

bool Faults::ErrParam(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errParams_.count(name) > 0;
}

void Faults::ArmGarbageAnswer() {
    std::lock_guard<std::mutex> lock(mutex_);
    garbageAnswer_ = true;
}

bool Faults::TakeGarbageAnswer() {
    std::lock_guard<std::mutex> lock(mutex_);
    bool armed = garbageAnswer_;
    garbageAnswer_ = false;
    return armed;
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

std::string Faults::Describe() const {
    std::lock_guard<std::mutex> lock(mutex_);
    static const char* muteNames[] = {"off", "answers", "all", "live"};
    std::string errs;
    for (const auto& n : errParams_)
        errs += (errs.empty() ? "" : ",") + n;
    return "late=" + std::to_string(lateMs_) + " mute=" + muteNames[static_cast<int>(mute_)] +
           " drop-after=" + std::to_string(dropAfter_) + " err-param=" + (errs.empty() ? "-" : errs) +
           " fail-prg=" + std::to_string(failPrg_);
}
