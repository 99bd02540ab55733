/*
 * Runs vemo-sim as a child process for one test and checks how it ends. Start builds the command
 * line and forks. The child takes standard output from a pipe and appends standard error to
 * sim.log in the temporary folder, while the parent blocks in WaitReady until a READY line gives
 * the ports. Control sends one line to the running simulator through its Unix control socket and
 * reads one line back. Stop and Kill end the process through Reap, and WaitForEnd through
 * WaitForExit; both clear pid_, so a second Stop or Kill does nothing, and both check the log for
 * sanitizer reports.
 */
#include "simprocess.h"

#include "childcheck.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Matches both "--name value" and "--name=value": {"--state", "s.txt"} and {"--state=s.txt"} both
// set *value to "s.txt". A name that is the last argument matches but leaves *value unchanged.
bool HasOption(const std::vector<std::string>& args, const std::string& name, std::string* value) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (value && i + 1 < args.size())
                *value = args[i + 1];
            return true;
        }
        if (args[i].rfind(name + "=", 0) == 0) {
            if (value)
                *value = args[i].substr(name.size() + 1);
            return true;
        }
    }
    return false;
}

constexpr int kStrictExitStatus = 3;  // vemo-sim --strict: a value out of range was sent

// Waits for the child to end for at most timeoutMs; true when it ended, with
// its wait status in *status (0 when it was reaped elsewhere).
bool WaitForExit(pid_t pid, int timeoutMs, int* status) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        *status = 0;
        pid_t r = waitpid(pid, status, WNOHANG);
        // ECHILD means there is no such child to wait for, which counts as ended, with status 0.
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Parses the number after " key="; in "READY tcp=4000 udp=-", tcp gives 4000 and udp gives -1, as
// a missing key does.
int ReadyValue(const std::string& line, const std::string& key) {
    auto pos = line.find(" " + key + "=");
    if (pos == std::string::npos)
        return -1;
    const char* p = line.c_str() + pos + key.size() + 2;
    return *p == '-' ? -1 : std::atoi(p);
}

}  // namespace

SimProcess::SimProcess(std::vector<std::string> extraArgs, Mode mode)
    : extraArgs_(std::move(extraArgs)), mode_(mode) {
    // A --state from the test becomes the state file; otherwise one in the temporary folder is
    // passed, and Restart passes the same one again.
    if (!HasOption(extraArgs_, "--state", &stateFile_))
        stateFile_ = dir_ / "state.txt";
    // Port 0 lets the simulator pick its TCP port, which it reports in READY.
    Start(0);
}

SimProcess::~SimProcess() {
    try {
        // Failures from Stop are swallowed, so the destructor never throws.
        Stop();
    } catch (...) {
    }
}

std::vector<std::string> SimProcess::Arguments(int port) const {
    std::vector<std::string> args{VEMO_SIM_PATH, "--port", std::to_string(port),
                                  "--usb-socket", UsbSocket(), "--control-socket", ControlSocket()};
    if (!HasOption(extraArgs_, "--state", nullptr)) {
        args.push_back("--state");
        args.push_back(stateFile_);
    }
    if (mode_ == Mode::Strict)
        args.push_back("--strict");
    // The test's extra arguments come after the defaults.
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    return args;
}

void SimProcess::Start(int port) {
    std::vector<std::string> args = Arguments(port);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // execv needs a null-terminated array; its pointers point into args, which lives until the
    // exec.
    argv.push_back(nullptr);

    int fds[2];
    // O_CLOEXEC keeps the raw pipe descriptors out of the simulator; the copy that dup2 puts on
    // standard output is not close-on-exec and survives execv.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("SimProcess: pipe failed");
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        throw std::runtime_error("SimProcess: fork failed");
    }
    if (pid == 0) {
        // A test process that dies (a crash, a ctest time-out) takes its
        // simulator with it instead of leaving it running.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the death signal would never come, so the
        // child exits at once.
        if (getppid() != parent)
            _exit(1);
        dup2(fds[1], STDOUT_FILENO);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            dup2(devnull, STDIN_FILENO);
        const std::string log = dir_ / "sim.log";
        int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (logFd >= 0)
            dup2(logFd, STDERR_FILENO);
        execv(argv[0], argv.data());
        // 127 marks a failed execv; the parent then sees the pipe close before READY and throws.
        _exit(127);
    }
    // Without the parent's write end open, read returns end of file once the child has exited.
    close(fds[1]);
    pid_ = pid;
    try {
        // On any failure the half-started child is killed before the error propagates.
        WaitReady(fds[0]);
    } catch (...) {
        close(fds[0]);
        Kill();
        throw;
    }
    // The simulator writes nothing after READY on standard output; closing
    // our end keeps no pipe open for the test's lifetime.
    close(fds[0]);
}

void SimProcess::WaitReady(int fd) {
    std::string line;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            throw std::runtime_error("SimProcess: no READY line within 10 s");
        pollfd p{fd, POLLIN, 0};
        // A poll that times out loops back to the deadline check, which throws.
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            throw std::runtime_error("SimProcess: vemo-sim ended before READY: " + line);
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind("READY ", 0) == 0) {
            ParseReady(line);
            return;
        }
        // Lines printed before READY are discarded.
        line.clear();
    }
}

void SimProcess::ParseReady(const std::string& line) {
    tcpPort_ = ReadyValue(line, "tcp");
    udpPort_ = ReadyValue(line, "udp");
    // The UDP port may be -1, but a usable TCP port is required.
    if (tcpPort_ <= 0)
        throw std::runtime_error("SimProcess: bad READY line: " + line);
}

std::string SimProcess::Control(const std::string& command) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("SimProcess: socket failed");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = ControlSocket();
    // Copying at most sizeof - 1 bytes into the zeroed address leaves the path terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        throw std::runtime_error("SimProcess: cannot reach the control socket");
    }
    // Each recv waits at most 10 s, so a silent simulator ends the loop with no answer, and the
    // call throws.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    std::string out = command + "\n";
    if (send(fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) {
        close(fd);
        throw std::runtime_error("SimProcess: control send failed");
    }
    std::string answer;
    char c;
    while (recv(fd, &c, 1, 0) == 1 && c != '\n')
        answer += c;
    close(fd);
    if (answer.empty())
        throw std::runtime_error("SimProcess: no answer to control command " + command);
    return answer;
}

std::string SimProcess::Log() const {
    std::ifstream in(dir_ / "sim.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void SimProcess::Reap(int timeoutMs, End how) {
    int status = 0;
    const bool ended = WaitForExit(pid_, timeoutMs, &status);
    if (!ended) {
        // A process still running after the grace time gets SIGKILL and 5 s more to be reaped.
        kill(pid_, SIGKILL);
        WaitForExit(pid_, 5000, &status);
    }
    pid_ = -1;
    const std::string log = Log();
    if (how == End::Killed) {
        ExpectNoSanitizerReport("vemo-sim", log);
        return;
    }
    // In strict mode, exit status 3 means the simulator refused an out-of-range value; it is
    // reported as that rather than as an unclean end.
    if (ended && mode_ == Mode::Strict && WIFEXITED(status) && WEXITSTATUS(status) == kStrictExitStatus) {
        ExpectNoSanitizerReport("vemo-sim", log);
        ReportStrictEnd(log);
        return;
    }
    ExpectCleanEndOnSigterm("vemo-sim", ended, status, log);
}

void SimProcess::ReportStrictEnd(const std::string& log) {
    std::istringstream lines(log);
    std::string line, reason;
    // The last line that mentions strict mode is kept as the reason.
    while (std::getline(lines, line))
        if (line.find("strict mode") != std::string::npos)
            reason = line;
    ADD_FAILURE() << "the program sent vemo-sim a value outside its field's limits: " << reason;
}

int SimProcess::WaitForEnd(int timeoutMs) {
    if (pid_ <= 0)
        return -1;
    int status = 0;
    if (!WaitForExit(pid_, timeoutMs, &status))
        return -1;
    pid_ = -1;
    ExpectNoSanitizerReport("vemo-sim", Log());
    // A process ended by a signal gives -1 as well, like a time-out.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SimProcess::Kill() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    Reap(5000, End::Killed);
}

void SimProcess::Stop() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    Reap(kSigtermGraceMs, End::Terminated);
}

void SimProcess::Restart() {
    int oldPort = tcpPort_;
    Stop();
    try {
        Start(oldPort);
    } catch (const std::exception&) {
        // The old port was taken meanwhile: any free port will do.
        Start(0);
    }
}
