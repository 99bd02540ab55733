/*
 * Starts a program as a child process and follows it to its end. The constructor forks and execs
 * the program, with its output sent to files in the object's own temporary folder. Wait or the
 * destructor then reaps the child, and each way of ending it runs the sanitizer check on its
 * standard error. ended_ records that the child has been reaped, so later calls neither wait nor
 * signal again, and RunTool's process skips the SIGTERM.
 */
#include "toolprocess.h"

#include "childcheck.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

ToolProcess::ToolProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env)
    : program_(program) {
    const std::string out = dir_ / "stdout";
    const std::string err = dir_ / "stderr";
    // dir_ already exists here, because members are built before the constructor body runs.
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // execv does no PATH search, so program must be a path; if it cannot run, the child exits
        // with 127.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

ToolProcess::~ToolProcess() {
    if (ended_)
        return;
    // Ended as a user ends it, so that its own clean-up (and a sanitizer
    // build's leak check) runs and shows.
    kill(pid_, SIGTERM);
    int status = 0;
    // Returns false when the child outlives the grace period; the check is then told that it did
    // not end by itself.
    const bool ended = WaitUpTo(kSigtermGraceMs, &status);
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    ended_ = true;
    ExpectCleanEndOnSigterm(Name(), ended, status, Err());
}

bool ToolProcess::WaitUpTo(int timeoutMs, int* status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // waitpid has no time-out, so the child is polled with WNOHANG every 10 ms; a true result
        // has also reaped it.
        if (waitpid(pid_, status, WNOHANG) == pid_)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ToolProcess::Wait(int timeoutMs) {
    if (ended_)
        return exitCode_;
    int status = 0;
    if (!WaitUpTo(timeoutMs, &status)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // exitCode_ stays -1 here, so a later Wait also returns -1.
        ended_ = true;
        ExpectNoSanitizerReport(Name(), Err());
        return -1;
    }
    ended_ = true;
    // A child ended by a signal gives -2.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    ExpectNoSanitizerReport(Name(), Err());
    return exitCode_;
}

std::string ToolProcess::Name() const {
    const size_t slash = program_.rfind('/');
    // "/usr/bin/vemoctl" gives "vemoctl", the name used in the check's messages.
    return slash == std::string::npos ? program_ : program_.substr(slash + 1);
}

void ToolProcess::Signal(int signal) {
    // After reaping, the pid may belong to another process, so no signal is sent.
    if (!ended_)
        kill(pid_, signal);
}

std::string ToolProcess::Out() const {
    return ReadFileText(dir_ / "stdout");
}

std::string ToolProcess::Err() const {
    return ReadFileText(dir_ / "stderr");
}

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, int timeoutMs) {
    ToolProcess process(program, args, env);
    const int code = process.Wait(timeoutMs);
    return ToolResult{code, process.Out(), process.Err()};
}
