/*
 * Splits received bytes into lines and runs each through the fault checks before the handler. The
 * reply is sent after its delay unless the link closed meanwhile. One mutex keeps writes from
 * different threads whole. A close wakes a waiting delay at once.
 */
#include "hostlink.h"

#include "strict.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr size_t kMaxLine = 2048;

}  // namespace

HostLink::HostLink(std::string name, Faults& faults, bool crlf, bool verbose)
    : name_(std::move(name)), faults_(faults), crlf_(crlf), verbose_(verbose) {}

void HostLink::Feed(const char* data, size_t length) {
    for (size_t i = 0; i < length && !closed_; ++i) {
        char c = data[i];
        if (c != '\n') {
            // Bytes past kMaxLine are dropped, but the line still ends at the next line feed.
            if (pending_.size() < kMaxLine)
                pending_ += c;
            continue;
        }
        std::string line;
        line.swap(pending_);
        if (!strict_ && !line.empty() && line.back() == '\r')
            line.pop_back();
        // Empty lines are neither answered nor counted for the after and drop faults.
        if (!line.empty())
            HandleLine(line);
    }
}

void HostLink::HandleLine(const std::string& line) {
    if (verbose_)
        std::fprintf(stderr, "[%s] > %s\n", name_.c_str(), line.c_str());
    // Runs before any check, since the armed command may close or mute this very link.
    faults_.CountCommandAndRunDue();
    if (closed_)
        return;  // dropped instead of answered ("after N drop")
    if (AnswersMuted())
        return;  // a hung device neither acts nor answers
    if (CountsForDrop() && faults_.CountCommandAndCheckDrop()) {
        Close();
        return;
    }
    Answer(line, handler_ ? handler_(*this, line) : Reply::None());
    StopIfStrictRunFailed();
}

void HostLink::Answer(const std::string& line, Reply reply) {
    if (!reply.answer)
        return;
    // The late fault adds to the reply's own delay; a close during the pause drops the answer.
    int delay = reply.delayMs + faults_.Late();
    if (delay > 0 && !Pause(delay))
        return;
    if (faults_.TakeGarbageAnswer(line))
        reply.text = "X?3%garbage~";
    // Checked again because the mute may have changed during the delay.
    if (!AnswersMuted())
        SendLine(reply.text);
}

void HostLink::SendLine(const std::string& line, bool unsolicited) {
    const Faults::Mute mute = faults_.MuteMode();
    if (closed_ || (unsolicited && (mute == Faults::Mute::All || mute == Faults::Mute::Live)))
        return;
    if (verbose_)
        std::fprintf(stderr, "[%s] < %s\n", name_.c_str(), line.c_str());
    std::lock_guard<std::mutex> lock(writeMutex_);
    WriteRaw(line + (crlf_ ? "\r\n" : "\n"));
}

bool HostLink::AnswersMuted() const {
    const Faults::Mute mute = faults_.MuteMode();
    return mute == Faults::Mute::All || mute == Faults::Mute::Answers;
}

void HostLink::Close() {
    {
        std::lock_guard<std::mutex> lock(closeMutex_);
        // exchange lets only the first caller reach DoClose. Notifying under closeMutex_ keeps a
        // Pause that has just checked closed_ from missing the wake.
        if (closed_.exchange(true))
            return;
        closeWake_.notify_all();
    }
    DoClose();
}

bool HostLink::Pause(int ms) {
    std::unique_lock<std::mutex> lock(closeMutex_);
    closeWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return closed_.load(); });
    return !closed_;
}
