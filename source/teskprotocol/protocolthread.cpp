#include "teskprotocol/protocolthread.h"

#include <chrono>
#include <stdexcept>
#include <wx/translation.h>
#ifdef __linux__
#include <pthread.h>
#endif

#include "teskprotocol/devicetext.h"
#include "util/log.h"
#include "util/stopwatch.h"

namespace {

constexpr const char* kRunFunction = "TeskProtocol::ProtocolThread::run";
constexpr size_t kPieceCapacity = 399;

void NameThisThread() {
#ifdef __linux__
    // Lets a profiler or the benchmark find the thread's CPU time.
    pthread_setname_np(pthread_self(), "vemo-protocol");
#endif
}

std::string Utf8(const wxString& text) {
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

}  // namespace

TeskProtocol::ProtocolThread::ProtocolThread(std::unique_ptr<Connection::Conn> connection,
                                             const std::string& deviceTypeName)
    : connection_(std::move(connection)), name_(FromDeviceText(deviceTypeName)) {}

TeskProtocol::ProtocolThread::~ProtocolThread() {
    {
        std::lock_guard<std::mutex> lock(exchangeLock_);
        stop_.store(true, std::memory_order_release);
    }
    requestCondition_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TeskProtocol::ProtocolThread::Start() {
    thread_ = std::thread(&ProtocolThread::Run, this);
}

std::string TeskProtocol::ProtocolThread::SendAndExpectAnswer(const std::string& command, unsigned timeoutMs) {
    std::lock_guard<std::mutex> turn(requestLock_);
    if (stop_.load(std::memory_order_acquire))
        ThrowTerminated();
    std::unique_lock<std::mutex> lock(exchangeLock_);
    // An answer that arrived for a caller who gave up is not ours: start clean.
    request_ = command;
    requestPending_ = true;
    answer_.clear();
    answerReady_ = false;
    requestCondition_.notify_one();
    const bool done = exchangeCondition_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                  [this] { return answerReady_ || finished_; });
    if (done) {
        std::string answer = std::move(answer_);
        answer_.clear();
        answerReady_ = false;
        return answer;
    }
    // A command that was never sent is withdrawn: the caller is told that it
    // failed, so the device must not carry it out later.
    request_.clear();
    requestPending_ = false;
    if (!errorMessage_.empty())
        throw std::runtime_error(Utf8(errorMessage_));
    VEMO_LOG("teskprotocol", "TeskProtocol::ProtocolThread::SendAndExpectAnswer")("timeout for command %s",
                                                                          FromDeviceText(command));
    throw wruntime_error(_("timeout for command ") + FromDeviceText(command));
}

void TeskProtocol::ProtocolThread::DiscardLiveData(bool discard) {
    discardLiveData_.store(discard, std::memory_order_release);
}

std::string TeskProtocol::ProtocolThread::PopActualDataLine() {
    if (stop_.load(std::memory_order_acquire))
        ThrowTerminated();
    std::string line;
    fifo_.Pop(&line);
    return line;
}

void TeskProtocol::ProtocolThread::ThrowTerminated() {
    wxString message;
    {
        std::lock_guard<std::mutex> lock(exchangeLock_);
        message = errorMessage_;
    }
    throw wruntime_error(message.empty() ? wxString(_("Protocol thread has terminated!")) : message);
}

void TeskProtocol::ProtocolThread::Run() {
    NameThisThread();
    try {
        Loop();
    } catch (const std::exception& e) {
        Fail(wruntime_error::FromWhat(e));
    } catch (...) {
        Fail("Unknown C++ exception");
    }
    Finish();
}

void TeskProtocol::ProtocolThread::Loop() {
    {
        std::lock_guard<std::mutex> lock(exchangeLock_);
        finished_ = false;
    }
    connection_->FlushReceiveBuffer(kFlushTimeoutMs);
    idle_ = true;
    while (!stop_.load(std::memory_order_acquire)) {
        if (!idle_)
            ReceiveAnswer();
        else if (SendPendingRequest())
            idle_ = false;
        else
            WatchIdle();
    }
    Shutdown();
}

bool TeskProtocol::ProtocolThread::SendPendingRequest() {
    {
        std::lock_guard<std::mutex> lock(exchangeLock_);
        if (!requestPending_)
            return false;
    }
    TakeBufferedLines();
    std::lock_guard<std::mutex> lock(exchangeLock_);
    if (!requestPending_)
        return false;  // withdrawn by its caller meanwhile
    // Sent under the lock: a caller handing over the next request waits for
    // at most this one Send.
    const std::string line = request_ + "\n";
    connection_->Send(line.data(), line.size());
    request_.clear();
    requestPending_ = false;
    return true;
}

void TeskProtocol::ProtocolThread::WatchIdle() {
    char first = 0;
    if (!connection_->PollByte(&first)) {
        RestBetweenPolls();
        return;
    }
    std::string line;
    if (first != '\n') {
        line.assign(1, first);
        try {
            if (!ReadLine(line, kIdleLineTimeoutMs))
                return;
        } catch (...) {
            VEMO_LOG("teskprotocol", kRunFunction)("Exception while waiting for idle message, answer so far: %s",
                                            line.empty() ? wxString("empty!") : DeviceTextForLog(line));
            throw;
        }
    }
    if (!DispatchUnsolicited(line, true))
        VEMO_LOG("teskprotocol", kRunFunction)("%s%s", _("Unexpected response: "), DeviceTextForLog(line));
}

void TeskProtocol::ProtocolThread::ReceiveAnswer() {
    std::string line;
    if (!ReadLine(line, kAnswerLineTimeoutMs) || DispatchUnsolicited(line, false))
        return;
    {
        std::lock_guard<std::mutex> lock(exchangeLock_);
        answer_ = std::move(line);
        answerReady_ = true;
        // A request handed over while this exchange was in flight comes from
        // a caller after the one who gave up on it: that caller now gets this
        // late answer and rejects it by its echo. Its own command must then
        // not be sent any more, or its answer would be late for the next
        // caller in turn.
        request_.clear();
        requestPending_ = false;
    }
    exchangeCondition_.notify_all();
    idle_ = true;
    WaitForFollowUp();
}

void TeskProtocol::ProtocolThread::WaitForFollowUp() {
    // The caller that just got its answer often sends the next command at once
    // (a parameter set is read as a series); don't let it wait for a poll.
    std::unique_lock<std::mutex> lock(exchangeLock_);
    requestCondition_.wait_for(lock, std::chrono::milliseconds(kLingerMs), [this] {
        return requestPending_ || stop_.load(std::memory_order_acquire);
    });
}

void TeskProtocol::ProtocolThread::RestBetweenPolls() {
    // Nothing came in: the line is quiet, and what arrives now waits safely
    // in the connection's buffer. Rest on the request condition instead of
    // polling again at once; a request handed over ends the rest at once.
    std::unique_lock<std::mutex> lock(exchangeLock_);
    requestCondition_.wait_for(lock, std::chrono::milliseconds(kIdleRestMs), [this] {
        return requestPending_ || stop_.load(std::memory_order_acquire);
    });
}

bool TeskProtocol::ProtocolThread::ReadLine(std::string& line, uint16_t timeoutMs) {
    char piece[kPieceCapacity + 1];
    const Stopwatch watch;
    size_t length = line.size();
    for (;;) {
        // The time-out covers the whole line: a peer that trickles bytes
        // without ever ending the line must not hold the thread forever.
        const int64_t left = static_cast<int64_t>(timeoutMs) - watch.ElapsedMs();
        if (left <= 0)
            ThrowLineTimeout(length);
        size_t count = 0;
        try {
            count = connection_->Receive(piece, kPieceCapacity, static_cast<uint16_t>(left));
        } catch (const Connection::Timeout&) {
            if (length <= kMaxLineBytes)
                line += piece;  // Receive leaves what it got zero-terminated
            throw;
        }
        length += count;
        if (length <= kMaxLineBytes)
            line.append(piece, count);
        if (count < kPieceCapacity)
            break;
        if (stop_.load(std::memory_order_acquire))
            return false;  // stopping does not wait for the end of a line
    }
    if (length > kMaxLineBytes) {
        VEMO_LOG("teskprotocol", kRunFunction)("Line of %lu bytes from the device dropped",
                                        static_cast<unsigned long>(length));
        line.clear();
        return false;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

void TeskProtocol::ProtocolThread::ThrowLineTimeout(size_t received) {
    const wxString name = connection_->GetName();
    VEMO_LOG("connect", "Connection::Conn::Receive")("Receive timeout error on %s, after receiving %ld bytes", name,
                                                     static_cast<long>(received));
    throw Connection::Timeout(wxString::Format(_("Connection receive timeout error on %s, after receiving %ld bytes"),
                                               name, static_cast<long>(received)));
}

void TeskProtocol::ProtocolThread::TakeBufferedLines() {
    // Lines already received belong to no request yet to be sent: a late or
    // doubled answer taken now cannot pass for the next request's answer.
    while (connection_->InputReady() && !stop_.load(std::memory_order_acquire)) {
        std::string line;
        if (ReadLine(line, kIdleLineTimeoutMs) && !DispatchUnsolicited(line, true))
            VEMO_LOG("teskprotocol", kRunFunction)("%s%s", _("Unexpected response: "), DeviceTextForLog(line));
    }
}

bool TeskProtocol::ProtocolThread::DispatchUnsolicited(std::string& line, bool whileIdle) {
    if (!line.empty() && line[0] == '@') {
        if (whileIdle && line.find('@', 1) != std::string::npos)
            VEMO_LOG("teskprotocol", kRunFunction)("%s%s", _("Corrupted actual data: "), DeviceTextForLog(line));
        PushActualData(std::move(line));
        return true;
    }
    if (!line.empty() && line[0] == '#') {
        LogDeviceMessage(line);
        return true;
    }
    return false;
}

void TeskProtocol::ProtocolThread::PushActualData(std::string line) {
    if (discardLiveData_.load(std::memory_order_acquire))
        return;
    if (!fifo_.Push(std::move(line)))
        throw std::runtime_error("FIFO overflow");
}

void TeskProtocol::ProtocolThread::LogDeviceMessage(const std::string& line) {
    VEMO_LOG("teskprotocol", kRunFunction)("%s", DeviceTextForLog(line.substr(1)));
}

void TeskProtocol::ProtocolThread::Shutdown() {
    // Silence the device so the next connection starts from a quiet line; the
    // answers are read only to keep the exchange in step.
    char discarded[kPieceCapacity + 1];
    for (const char* command : {"!DIAG 0\n", "!SR 0\n"}) {
        connection_->Send(command, std::char_traits<char>::length(command));
        connection_->Receive(discarded, kPieceCapacity, kAnswerLineTimeoutMs);
    }
}

void TeskProtocol::ProtocolThread::Fail(const wxString& reason) {
    {
        std::lock_guard<std::mutex> lock(exchangeLock_);
        errorMessage_ = wxString::Format(_("Error with device %s: %s"), name_, reason);
    }
    VEMO_LOG("teskprotocol", kRunFunction)("Protocol thread loop terminated with error");
    VEMO_LOG("teskprotocol", kRunFunction)("%s", reason);
    stop_.store(true, std::memory_order_release);
}

void TeskProtocol::ProtocolThread::Finish() {
    {
        std::lock_guard<std::mutex> lock(exchangeLock_);
        finished_ = true;
    }
    exchangeCondition_.notify_all();
}
