#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "tempdir.h"

// One running vemo-sim for a test. The simulator is started with --port 0, a
// USB tunnel socket, a control socket and a state file in a fresh temporary
// folder; the constructor returns once the simulator has printed its READY
// line. Options given in extraArgs are appended (an own --state replaces the
// default state file). The simulator gets SIGTERM when the thread that
// started it ends, so create it on the test's main thread.
//
// It runs in strict mode unless the test asks otherwise: a parameter value
// outside its range, which the device would only refuse, ends the simulator,
// and the test fails with the command named. Only tests of the device's own
// refusal run it lenient. What it writes on standard error (its --verbose
// exchange log, a strict-mode failure, a sanitizer's report) goes to Log();
// a sanitizer's report there fails the test when the simulator has ended.
class SimProcess {
public:
    enum class Mode { Strict, Lenient };

    explicit SimProcess(std::vector<std::string> extraArgs = {}, Mode mode = Mode::Strict);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    int TcpPort() const { return tcpPort_; }
    int UdpPort() const { return udpPort_; }   // -1 when discovery is off
    std::string UsbSocket() const { return dir_ / "usb.sock"; }
    std::string ControlSocket() const { return dir_ / "ctl.sock"; }
    std::string StateFile() const { return stateFile_; }
    const std::string& Folder() const { return dir_.Path(); }
    // Everything the simulator wrote on standard error so far.
    std::string Log() const;
    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0; }

    // One control command (without line feed); returns the answer line
    // ("OK ..." or "ERR ...") without its line feed. Throws when the
    // simulator cannot be reached.
    std::string Control(const std::string& command);

    // Waits for the simulator to end by itself; its exit status, or -1 when
    // it still runs after timeoutMs (or ended by a signal).
    int WaitForEnd(int timeoutMs);
    void Kill();      // SIGKILL now: the device vanishes abruptly
    // SIGTERM, as a user ends it, then wait: it must end with exit status 0
    // (SIGKILL and a failure after the grace time).
    void Stop();
    // New process with the same options and state file, on the same TCP
    // port when that port is still free (else on a new one).
    void Restart();

private:
    void Start(int port);
    std::vector<std::string> Arguments(int port) const;
    void WaitReady(int fd);
    void ParseReady(const std::string& line);
    enum class End { Terminated, Killed };
    // Waits for the process to end. Ended by SIGTERM it must exit 0 (in strict
    // mode, exit status 3 fails the test with the refused command); either
    // way a sanitizer report in its log fails the test.
    void Reap(int timeoutMs, End how);
    void ReportStrictEnd(const std::string& log);

    TempDir dir_;
    std::vector<std::string> extraArgs_;
    Mode mode_;
    std::string stateFile_;
    pid_t pid_ = -1;
    int tcpPort_ = -1;
    int udpPort_ = -1;
};
