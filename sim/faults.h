#pragma once

#include <mutex>
#include <set>
#include <string>

// Faults switched on by control commands (or --fault at start). Shared by all
// links; every member is guarded by one mutex.
class Faults {
public:
    // Live: the device answers but sends no "@" or "#" lines of its own.
    enum class Mute { Off, Answers, All, Live };

    void SetLate(int ms);
    int Late() const;
    void SetMute(Mute mute);
    Mute MuteMode() const;
    void SetDropAfter(int commands);
    // Counts one command of the TCP link; true when it is the one at which
    // the connection must drop.
    bool CountCommandAndCheckDrop();
    void SetErrParam(const std::string& name, bool on);
    bool ErrParam(const std::string& name) const;
    void ArmGarbageAnswer();
    bool TakeGarbageAnswer();
    void ArmCorruptLive();
    bool TakeCorruptLive();
    void SetFailPrg(int nth);
    // Counts one !PRG; true when it is the one that must fail.
    bool CountPrgAndCheckFail();
    std::string Describe() const;

private:
    mutable std::mutex mutex_;
    int lateMs_ = 0;
    Mute mute_ = Mute::Off;
    int dropAfter_ = 0;
    std::set<std::string> errParams_;
    bool garbageAnswer_ = false;
    bool corruptLive_ = false;
    int failPrg_ = 0;
};
