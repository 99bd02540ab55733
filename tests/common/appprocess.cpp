/*
 * Drives a child copy of the program for tests. The constructor forks and execs it with the extra
 * environment, sending its standard error to a file in the object's temporary folder. Running
 * polls it with a non-blocking waitpid and records the wait status once, and WaitForExit or the
 * destructor finish it. Ended reports standard error once per run, guarded by reported_, whichever
 * path notices the end first. Window lookups and key presses shell out to xdotool through
 * RunCommand and parse the window ids and geometry it prints.
 */
#include "appprocess.h"

#include "childcheck.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::string RunCommand(const std::string& command) {
    // Collects the command's whole standard output until end of file; an empty string when popen
    // fails, the same as a command that printed nothing.
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

AppProcess::AppProcess(const std::map<std::string, std::string>& env) : AppProcess(env, VEMO_APP_PATH, "") {}

AppProcess::AppProcess(const std::map<std::string, std::string>& env, const std::string& program,
                       const std::string& workDir)
    : program_(program) {
    const std::string err = dir_ / "stderr";
    pid_ = fork();
    if (pid_ == 0) {
        for (const auto& [k, v] : env)
            setenv(k.c_str(), v.c_str(), 1);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errFd >= 0)
            dup2(errFd, STDERR_FILENO);
        // Exit code 126 marks a failed change of folder and 127 a failed exec; WaitForExit returns
        // both as ordinary exit codes.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

AppProcess::~AppProcess() {
    if (!Running()) {
        Ended();
        return;
    }
    // As the desktop ends it, so that its close path and a sanitizer
    // build's leak check run and show.
    kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSigtermGraceMs);
    while (Running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The child is killed only after the grace time; ended then stays false, which
    // ExpectCleanEndOnSigterm reports as a failure.
    const bool ended = !Running();
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        ended_ = true;
    }
    // Set here so Ended never repeats the report; ExpectCleanEndOnSigterm runs its own sanitizer
    // check on the same text.
    reported_ = true;
    const std::string err = Err();
    std::cerr << err;
    ExpectCleanEndOnSigterm(program_, ended, status_, err);
}

std::string AppProcess::Err() const {
    return ReadFileText(dir_ / "stderr");
}

// Once per run: what it wrote goes to the test's output (as when it wrote
// there itself), and a sanitizer's report in it fails the test.
void AppProcess::Ended() {
    // There is nothing to report until a wait has collected the status, and the report is made
    // only once per object.
    if (reported_ || !ended_)
        return;
    reported_ = true;
    const std::string err = Err();
    std::cerr << err;
    ExpectNoSanitizerReport(program_, err);
}

std::vector<AppProcess::Window> AppProcess::Windows(const std::string& titlePattern) const {
    std::vector<Window> result;
    std::istringstream ids(RunCommand("xdotool search --all --onlyvisible --pid " + std::to_string(pid_) + " --name '" +
                                      titlePattern + "' 2>/dev/null"));
    // xdotool prints one decimal window id per line; no match, or a failed search, gives an empty
    // list.
    for (unsigned long id; ids >> id;) {
        Window w;
        w.id = id;
        std::istringstream geo(RunCommand("xdotool getwindowgeometry --shell " + std::to_string(id)));
        for (std::string line; std::getline(geo, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            // A line such as WIDTH=640 yields key WIDTH and value 640; other keys are ignored.
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") w.x = value;
            if (key == "Y") w.y = value;
            if (key == "WIDTH") w.width = value;
            if (key == "HEIGHT") w.height = value;
        }
        result.push_back(w);
    }
    return result;
}

bool AppProcess::WaitForWindow(const std::string& titlePattern, int timeoutMs, Window* found) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const auto windows = Windows(titlePattern);
        if (!windows.empty()) {
            if (found)
                *found = windows.front();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void AppProcess::Key(const Window& window, const std::string& keys) const {
    // Without a window manager a window gets the keyboard focus by a click.
    const std::string id = std::to_string(window.id);
    // Raised first: windows of tests running in parallel may lie on top.
    RunCommand("xdotool windowraise " + id + " mousemove --window " + id + " 5 5 click 1 sleep 0.2 key " + keys);
}

void AppProcess::Terminate() {
    if (pid_ > 0 && !ended_)
        kill(pid_, SIGTERM);
}

bool AppProcess::Running() {
    if (ended_ || pid_ <= 0)
        return false;
    // WNOHANG reaps the child only if it has already ended, storing its wait status in status_;
    // ended_ then keeps later calls from waiting again.
    if (waitpid(pid_, &status_, WNOHANG) == pid_)
        ended_ = true;
    return !ended_;
}

int AppProcess::WaitForExit(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        ended_ = true;
        Ended();
        return -1;
    }
    Ended();
    // A child ended by a signal reports 128 plus the signal number, so SIGTERM gives 143, as a
    // shell reports it.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}
