#pragma once

// The model-based test's view of both sides: the simulated device as its
// control socket shows it, the faults injected through that socket, and the
// program's side, a device session on the simulator held open as the
// window holds it. Its checks are RapidCheck assertions (RC_ASSERT).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "session/devicesession.h"
#include "simprocess.h"
#include "tempdir.h"

namespace model {

// What the device holds: each setting the program writes, working and
// stored (what a restart brings back), in device units as the simulator
// answers them; and its application flash.
struct DeviceState {
    std::map<std::string, std::string> working;
    std::map<std::string, std::string> saved;
    std::string flashCrc;   // over the whole application window
    std::string appStatus;  // what "?APP" would answer
};

// The settings the model watches: the writable ones of firmware 2.42 with a
// PMT head (detector type 2).
const std::vector<std::string>& WatchedNames();
DeviceState Observe(SimProcess& sim);

// A fault at a point of one command, injected through the control socket.
struct Fault {
    enum class Kind { None, RefuseWrite, Garbage, Drop, Mute, Late, FailPrg };
    Kind kind = Kind::None;
    std::string name;  // RefuseWrite: the setting the device refuses to change ("SAVE" too)
    int at = 0;        // the command line from now at which it strikes; FailPrg: the "!PRG"

    bool Armed() const { return kind != Kind::None; }
    std::string Describe() const;
};
void Arm(SimProcess& sim, const Fault& fault);
// Every fault off again, the device answering as it should.
void ClearFaults(SimProcess& sim);

// How often the test command ran each thing: printed at its end.
struct Tally {
    int sequences = 0;
    int commands = 0;
    std::map<std::string, int> faults;  // by kind
    std::map<std::string, int> outcomes;
    int Faults() const;
    std::string Text() const;
};
Tally& Counts();

// One simulated device and the program's session on it, for one sequence.
class World {
public:
    World();
    ~World();

    SimProcess& Sim() { return *sim_; }
    DeviceSession& Session() { return session_; }
    const std::string& Folder() const { return dir_.Path(); }
    // The session connected again when a fault has cost it its link.
    void Reconnect();
    // After a command: faults off, a link that no longer answers replaced,
    // the session ticked as the window's timer ticks it.
    void Settle(bool faultArmed);
    void Tick();
    // The simulator has not ended a strict run: nothing outside a field's
    // limits, no record the bootloader refuses, went out.
    void AssertStrictRunGoesOn();
    // Waits until the device's application answers again (after an update).
    void WaitForApplication();

private:
    TempDir dir_;
    std::unique_ptr<SimProcess> sim_;
    DeviceSession session_;
};

}  // namespace model
