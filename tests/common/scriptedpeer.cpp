/*
 * Runs a loopback TCP server on its own thread that plays a transcript against one host
 * connection. The constructor binds to a port the system picks and starts Run, which accepts one
 * client and then takes steps one at a time from a queue it shares under mutex_ with Add. busy_
 * marks a step in play, so waiters do not take an empty queue for a finished one. Failures, host
 * closes and finished steps notify changed_, which WaitForSteps and Finish wait on. The first
 * failure text is kept, the client socket is closed, and no further step is taken.
 */
#include "scriptedpeer.h"

#include "peersockets.h"

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace {

// kSliceMs bounds each poll, so stop_ is checked about every 10 ms; kExpectTimeoutMs is how long
// each expected byte may take to arrive.
constexpr int kSliceMs = 10;
constexpr int kExpectTimeoutMs = 10000;

// Backslash followed by r or n gives CR or LF, and followed by anything else gives that character,
// so two backslashes give one; a lone backslash at the end is kept.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return out;
}

// Other control bytes print as \x and their decimal value, so byte 7 shows as "\x7".
std::string Visible(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (static_cast<unsigned char>(c) < 0x20)
            out += "\\x" + std::to_string(static_cast<int>(c));
        else
            out += c;
    }
    return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

ScriptedPeer::ScriptedPeer(const std::string& transcript) {
    listenFd_ = PeerSockets::OpenTcp();
    if (listenFd_ == PeerSockets::kNone)
        throw std::runtime_error("ScriptedPeer: socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads back the one it chose.
    address.sin_port = 0;
    PeerSockets::Length length = sizeof address;
    const auto listener = PeerSockets::Native(listenFd_);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        PeerSockets::Close(listenFd_);
        throw std::runtime_error("ScriptedPeer: cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    Add(transcript);
    // The thread starts only after the listening socket and the first steps are ready.
    thread_ = std::thread(&ScriptedPeer::Run, this);
}

ScriptedPeer::~ScriptedPeer() {
    // stop_ ends the polling loops in Accept, ReadByte and StaySilent within one slice, and the
    // notification wakes WatchForStray's wait, so join returns promptly.
    stop_ = true;
    changed_.notify_all();
    thread_.join();
    CloseClient();
    PeerSockets::Close(listenFd_);
}

ScriptedPeer::Step ScriptedPeer::ParseStep(const std::string& line) {
    if (StartsWith(line, "> "))
        return {Kind::Expect, Unescape(line.substr(2)) + "\n"};
    if (StartsWith(line, "<- "))
        return {Kind::Send, Unescape(line.substr(3))};
    if (StartsWith(line, "< "))
        return {Kind::Send, Unescape(line.substr(2)) + "\n"};
    if (line == "<")
        return {Kind::Send, "\n"};
    // The pause is given in milliseconds; std::stoi throws when the text does not start with a
    // number.
    if (StartsWith(line, "wait "))
        return {Kind::Wait, std::string(), std::stoi(line.substr(5))};
    if (line == "silent")
        return {Kind::Silent, std::string()};
    if (line == "close")
        return {Kind::Close, std::string()};
    throw std::invalid_argument("ScriptedPeer: bad transcript line: " + line);
}

void ScriptedPeer::Add(const std::string& transcript) {
    std::istringstream in(transcript);
    std::string line;
    std::lock_guard<std::mutex> lock(mutex_);
    while (std::getline(in, line)) {
        // Leading spaces and tabs are skipped, so indented transcripts parse and "  # note" counts
        // as a comment.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        steps_.push_back(ParseStep(line.substr(first)));
    }
    changed_.notify_all();
}

bool ScriptedPeer::WaitForSteps(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return (steps_.empty() && !busy_) || !failure_.empty(); });
}

std::string ScriptedPeer::Finish(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool done = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        // Besides every step being played, the host must have closed the connection, so a host
        // that leaves it open is caught.
        return !failure_.empty() || (steps_.empty() && !busy_ && hostClosed_);
    });
    std::string result = failure_;
    if (!done && result.empty()) {
        // On time-out the text tells a host that still holds the connection apart from steps left
        // unplayed, and appends every byte received.
        result = steps_.empty() && !busy_ ? "the host did not close the connection"
                                          : std::to_string(steps_.size()) + " transcript step(s) not played";
        result += "; received: " + Visible(received_);
    }
    return result;
}

std::string ScriptedPeer::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::string ScriptedPeer::Failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void ScriptedPeer::Run() {
    // Without a client, nothing is played; the steps stay queued and Finish reports them as not
    // played.
    if (!Accept())
        return;
    while (!stop_) {
        Step step;
        if (NextStep(&step)) {
            Play(step);
            // busy_ is cleared only after the step has fully played, so waiters never see it as
            // done early.
            MarkStepDone();
        } else {
            // With no step queued, the thread watches for bytes the transcript does not cover.
            WatchForStray();
        }
    }
}

bool ScriptedPeer::Accept() {
    pollfd p = PeerSockets::PollIn(listenFd_);
    while (!stop_) {
        if (PeerSockets::Poll(&p, 1, kSliceMs) > 0) {
            const auto client = accept(PeerSockets::Native(listenFd_), nullptr, nullptr);
            clientFd_ = static_cast<PeerSockets::Handle>(client);
            if (clientFd_ == PeerSockets::kNone)
                return false;
            const int one = 1;
            // TCP_NODELAY sends each answer at once instead of holding small writes back to
            // combine them.
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
            return true;
        }
    }
    return false;
}

bool ScriptedPeer::NextStep(Step* step) {
    std::lock_guard<std::mutex> lock(mutex_);
    // After a failure no step is taken, so the queue keeps the steps that were not played.
    if (steps_.empty() || !failure_.empty())
        return false;
    *step = steps_.front();
    steps_.pop_front();
    busy_ = true;
    return true;
}

void ScriptedPeer::MarkStepDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
    changed_.notify_all();
}

void ScriptedPeer::Play(const Step& step) {
    switch (step.kind) {
    case Kind::Expect:
        Expect(step.text);
        break;
    case Kind::Send:
        SendBytes(step.text);
        break;
    case Kind::Wait:
        std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        break;
    case Kind::Silent:
        StaySilent();
        break;
    case Kind::Close: {
        CloseClient();
        std::lock_guard<std::mutex> lock(mutex_);
        hostClosed_ = true;  // nothing more can come
        break;
    }
    }
}

void ScriptedPeer::Expect(const std::string& bytes) {
    std::string got;
    for (const char wanted : bytes) {
        char byte = 0;
        if (!ReadByte(&byte, kExpectTimeoutMs)) {
            Fail("expected \"" + Visible(bytes) + "\", got \"" + Visible(got) + "\" and then " +
                 (hostClosed_ ? "the host closed the connection" : "nothing"));
            return;
        }
        got += byte;
        if (byte != wanted) {
            Fail("expected \"" + Visible(bytes) + "\", got \"" + Visible(got) + "\"");
            return;
        }
    }
}

void ScriptedPeer::SendBytes(const std::string& bytes) {
    if (clientFd_ == PeerSockets::kNone)
        return;
    size_t done = 0;
    while (done < bytes.size()) {
        const long n = send(PeerSockets::Native(clientFd_), bytes.data() + done, static_cast<int>(bytes.size() - done),
                            PeerSockets::kNoSignal);
        if (n <= 0)
            return;  // the host is gone; a later expectation reports it
        done += static_cast<size_t>(n);
    }
}

void ScriptedPeer::StaySilent() {
    char byte = 0;
    // Bytes read here still go into received_, so they appear in Received() and in failure texts;
    // the loop ends only on stop or when the connection closes.
    while (!stop_ && clientFd_ != PeerSockets::kNone && !hostClosed_)
        ReadByte(&byte, kSliceMs);
}

void ScriptedPeer::WatchForStray() {
    if (clientFd_ == PeerSockets::kNone) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(kSliceMs));
        return;
    }
    pollfd p = PeerSockets::PollIn(clientFd_);
    if (PeerSockets::Poll(&p, 1, kSliceMs) <= 0)
        return;
    {
        // Steps added before the host sent this byte are there now: the byte
        // is theirs, not a stray one.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!steps_.empty())
            return;
    }
    char byte = 0;
    // ReadByte may instead find that the host closed, which is not a failure here.
    if (ReadByte(&byte, kSliceMs))
        Fail("unexpected byte after the transcript: \"" + Visible(std::string(1, byte)) + "\"");
}

bool ScriptedPeer::ReadByte(char* byte, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    pollfd p = PeerSockets::PollIn(clientFd_);
    // Each poll waits at most one slice, so stop_ and the deadline are both checked often; a
    // waitMs below kSliceMs still gets one full poll.
    while (!stop_ && clientFd_ != PeerSockets::kNone) {
        if (PeerSockets::Poll(&p, 1, kSliceMs) > 0) {
            const long n = recv(PeerSockets::Native(clientFd_), byte, 1, 0);
            std::lock_guard<std::mutex> lock(mutex_);
            if (n == 1) {
                received_ += *byte;
                return true;
            }
            // recv returning 0 or an error both count as the host closing; the client is closed so
            // that no later step uses it.
            hostClosed_ = true;
            changed_.notify_all();
            CloseClient();
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    return false;
}

void ScriptedPeer::Fail(const std::string& why) {
    CloseClient();
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first failure is kept, so a later one cannot overwrite the cause.
    if (failure_.empty())
        failure_ = why + " (all received: \"" + Visible(received_) + "\")";
    changed_.notify_all();
}

void ScriptedPeer::CloseClient() {
    if (clientFd_ != PeerSockets::kNone) {
        // Shutting down both directions ends the connection for the host before the descriptor is
        // closed.
        shutdown(PeerSockets::Native(clientFd_), PeerSockets::kShutBoth);
        PeerSockets::Close(clientFd_);
        clientFd_ = PeerSockets::kNone;
    }
}
