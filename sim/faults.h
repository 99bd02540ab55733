#pragma once

#include <functional>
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
    // writesOnly: "!NAME" fails, "?NAME" is answered.
    void SetErrParam(const std::string& name, bool on, bool writesOnly = false);
    bool ErrParam(const std::string& name, bool write) const;
    // name empty: the next answer; else the next answer to a command on NAME
    // ("!NAME", "?NAME": to a write or a read of it only).
    void ArmGarbageAnswer(const std::string& name = std::string());
    // line: the command the answer is for.
    bool TakeGarbageAnswer(const std::string& line);
    void ArmCorruptLive();
    bool TakeCorruptLive();
    void SetFailPrg(int nth);
    // Counts one !PRG; true when it is the one that must fail.
    bool CountPrgAndCheckFail();
    // "after N COMMAND": the control command runs when the N-th command
    // line from now reaches any link, before that line is handled.
    void SetRunner(std::function<std::string(const std::string&)> runner);
    void SetAfter(int nth, const std::string& command);
    // Counts one command line; runs the armed command when it is due.
    void CountCommandAndRunDue();
    std::string Describe() const;

private:
    mutable std::mutex mutex_;
    int lateMs_ = 0;
    Mute mute_ = Mute::Off;
    int dropAfter_ = 0;
    std::set<std::string> errParams_;
    std::set<std::string> errWrites_;
    bool garbageAnswer_ = false;
    std::string garbageName_;
    bool corruptLive_ = false;
    int failPrg_ = 0;
    int after_ = 0;
    std::string afterCommand_;
    std::function<std::string(const std::string&)> runner_;
};
