#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tempdir.h"

// Runs the VemoControl program as a child process on the current X display
// (tests run under Xvfb) and finds its windows with xdotool. Its standard
// error is kept and shown in the test's output when it has ended; a
// sanitizer's report there fails the test. One still running when the object
// goes is ended with SIGTERM and must then exit 0 by itself.
class AppProcess {
public:
    // Starts the program with these environment variables set (others inherited).
    explicit AppProcess(const std::map<std::string, std::string>& env);
    // Starts another build of the program (an installed one), in workDir.
    AppProcess(const std::map<std::string, std::string>& env, const std::string& program, const std::string& workDir);
    ~AppProcess();  // SIGTERM if still running, then wait (see above)
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    struct Window {
        unsigned long id = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Visible windows of the process whose title matches the pattern.
    std::vector<Window> Windows(const std::string& titlePattern) const;
    // Waits until such a window shows; false after the time-out.
    bool WaitForWindow(const std::string& titlePattern, int timeoutMs, Window* found = nullptr) const;
    // Sends keys to a window (xdotool key syntax, e.g. "Return").
    void Key(const Window& window, const std::string& keys) const;
    void Terminate();  // SIGTERM
    // Exit code, or -1 when it has not ended within the time-out (then killed).
    int WaitForExit(int timeoutMs);
    bool Running();
    pid_t Pid() const { return pid_; }
    std::string Err() const;  // what it wrote on standard error so far

private:
    void Ended();

    std::string program_;
    TempDir dir_;
    bool reported_ = false;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// Output of a shell command (for xdotool/import), trailing newline kept.
std::string RunCommand(const std::string& command);
