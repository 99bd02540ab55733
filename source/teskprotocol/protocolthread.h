#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <wx/string.h>

#include "teskprotocol/actualdatafifo.h"
#include "teskprotocol/teskprotocol.h"

// The connection's only user once the device is identified. Between requests
// it watches the connection in short polls (about 10 ms) for lines the device
// sends on its own: "@" live data goes into the FIFO, "#" device messages into
// the log. After a poll that found nothing it rests on a condition variable
// (unsolicited lines wait in the connection's buffer meanwhile), which keeps
// the idle thread cheap. A request handed over is sent as soon as the thread
// is free: it ends a rest at once, is checked after every poll, and right
// after an answer the thread waits briefly for the next request before
// polling again, so a request waits at most for one poll and back-to-back
// exchanges not at all.
//
// Lock order for callers: request lock, then exchange lock. The thread takes
// only the exchange lock.
//
// The thread is joined by the destructor (not detached): after the join no
// code of the thread can touch the object, so destruction cannot race with
// the loop's last steps.
class TeskProtocol::ProtocolThread : private noncopyable {
public:
    ProtocolThread(std::unique_ptr<Connection::Conn> connection, const std::string& deviceTypeName);
    // Sets the stop flag and waits for the loop's end; the loop silences the
    // device ("!DIAG 0", "!SR 0") before it ends. A dead connection ends the
    // loop through its time-outs.
    ~ProtocolThread();

    void Start();

    // Any thread. Hands command (no line feed) to the thread and waits up to
    // timeoutMs for the answer line, which it returns. Throws wruntime_error
    // on a time-out or when the thread has ended; the answer is empty when
    // the thread ended while this caller waited.
    //
    // A caller who times out after its command was sent leaves the exchange
    // behind: the late answer goes to the next caller, who rejects it by its
    // echo, and the exchange after that is in step again. A command that was
    // not yet sent when its caller returned (time-out, or a late answer
    // received instead) is withdrawn and never reaches the device.
    std::string SendAndExpectAnswer(const std::string& command, unsigned timeoutMs);

    // Consumer side of the FIFO (one thread only).
    std::string PopActualDataLine();
    // Any thread. While set, "@" lines are dropped as they arrive instead of
    // queued: a caller that cannot take them for a while (a long parameter
    // read on a slow link) must not let the queue overflow.
    void DiscardLiveData(bool discard);

    // Time-outs of the loop, in milliseconds.
    static constexpr uint16_t kFlushTimeoutMs = 1000;
    static constexpr uint16_t kIdleLineTimeoutMs = 1000;
    static constexpr uint16_t kAnswerLineTimeoutMs = 3000;
    // How long the thread waits for a follow-up request after an answer.
    static constexpr unsigned kLingerMs = 3;
    // Rest after an empty poll; unsolicited lines are read at least this often.
    static constexpr unsigned kIdleRestMs = 90;
    // Far above any line a device sends; a longer one is dropped whole.
    static constexpr size_t kMaxLineBytes = 64 * 1024;

private:
    void Run();
    void Loop();
    bool SendPendingRequest();
    void WaitForFollowUp();
    void WatchIdle();
    void RestBetweenPolls();
    void ReceiveAnswer();
    // Reads the rest of a line (line may hold its start). False when the line
    // was longer than kMaxLineBytes (then dropped and logged) or the thread
    // is stopping; a line not ended within the time-out throws
    // Connection::Timeout, however many bytes arrived.
    bool ReadLine(std::string& line, uint16_t timeoutMs);
    [[noreturn]] void ThrowLineTimeout(size_t received);
    // Handles every line already received before a request goes out.
    void TakeBufferedLines();
    // "@" live data to the FIFO, "#" device messages to the log; false for
    // any other line, which is the caller's to handle. Only a record that
    // arrived while idle is checked for a second record inside it.
    bool DispatchUnsolicited(std::string& line, bool whileIdle);
    void PushActualData(std::string line);
    void LogDeviceMessage(const std::string& line);
    void Shutdown();
    void Fail(const wxString& reason);
    void Finish();
    [[noreturn]] void ThrowTerminated();

    std::unique_ptr<Connection::Conn> connection_;
    const wxString name_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> discardLiveData_{false};
    bool idle_ = true;           // the loop's state; the thread's own

    std::mutex requestLock_;
    std::mutex exchangeLock_;
    // Guarded by exchangeLock_:
    std::condition_variable exchangeCondition_;  // answer stored, loop finished
    std::condition_variable requestCondition_;   // request handed over, stop
    bool finished_ = false;
    wxString errorMessage_;
    std::string request_;
    bool requestPending_ = false;
    std::string answer_;
    bool answerReady_ = false;

    ActualDataFifo fifo_;
    std::thread thread_;
};
