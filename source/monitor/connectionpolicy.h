#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <vector>

// Which connections of the monitoring endpoint to close, so that clients
// that trickle a request byte by byte, or sit idle on a kept-alive
// connection, never keep a new client out. Bookkeeping only: the HTTP
// server reports what happens to each connection (by its socket) and closes
// the ones named.
//
// Thread contract: one thread at a time, the server's while it runs.
class ConnectionPolicy {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        // Connections kept at most; one more is taken in only to see who
        // must make room for it.
        size_t connections = 256;
        // From the accept to the whole first request, whatever trickles in.
        Clock::duration request = std::chrono::seconds(5);
        // From an answer to the whole next request on a kept-alive connection.
        Clock::duration idle = std::chrono::seconds(10);
        // When room is needed: a request still incomplete this long after the
        // accept is taken for a slow client's (a real one takes milliseconds).
        Clock::duration slow = std::chrono::milliseconds(500);
    };

    explicit ConnectionPolicy(const Limits& limits) : limits_(limits) {}

    void Opened(int socket, Clock::time_point now);
    // A whole request has come in and is being answered.
    void RequestReceived(int socket);
    // The answer is out; the connection is kept alive for the next request.
    void Answered(int socket, Clock::time_point now);
    void Closed(int socket);

    // The connections to close now, each named once: those past their time,
    // and while more are open than the limit allows, first the slowest
    // request, then the connection idle the longest. Never one that is being
    // answered or one whose request may still be coming at a normal pace.
    std::vector<int> ToClose(Clock::time_point now);

    size_t Open() const { return connections_.size(); }

private:
    struct Connection {
        Clock::time_point waitingSince;  // the accept, or the end of the last answer
        bool answered = false;           // kept alive after at least one answer
        bool busy = false;               // a request is being answered
        bool closing = false;            // named by ToClose, not yet closed
    };

    bool Overdue(const Connection& c, Clock::time_point now) const;
    // The next connection to make room, or -1 when none may go.
    int MakeRoom(Clock::time_point now) const;

    Limits limits_;
    std::map<int, Connection> connections_;
    size_t closing_ = 0;
};
