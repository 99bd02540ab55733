#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tempdir.h"

// Runs a command-line program (vemoctl) as a child process with its standard
// output and error in files, its standard input empty. When it ends, a
// sanitizer's report on its standard error fails the test; one still running
// when the object goes is ended with SIGTERM and must then exit 0 by itself.
class ToolProcess {
public:
    ToolProcess(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {});
    ~ToolProcess();  // SIGTERM if still running, then wait (see above)
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Exit code; -1 when it has not ended within the time-out (then killed),
    // -2 when a signal ended it.
    int Wait(int timeoutMs = 30000);
    void Signal(int signal);
    std::string Out() const;
    std::string Err() const;
    pid_t Pid() const { return pid_; }

private:
    bool WaitUpTo(int timeoutMs, int* status);
    std::string Name() const;

    std::string program_;
    TempDir dir_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
    bool ended_ = false;
};

// Runs the program to its end: exit code, standard output and error.
struct ToolResult {
    int code;
    std::string out;
    std::string err;
};
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env = {}, int timeoutMs = 30000);
