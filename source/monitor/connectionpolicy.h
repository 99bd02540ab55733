#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

// Which connections of the monitoring endpoint to close, so that clients
// that trickle a request byte by byte, sit idle on a kept-alive connection,
// pipeline requests and never read the answers, or open connection after
// connection from one address, never keep a new client out. Bookkeeping
// only: the HTTP server reports what happens to each connection (by its
// socket) and closes the ones named.
//
// Thread contract: one thread at a time, the server's while it runs.
class ConnectionPolicy {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        // Connections kept at most; one more is taken in only to see who
        // must make room for it.
        size_t connections = 256;
        // Connections kept at most from one address: beyond it, that
        // address's own connections make room, never another's.
        size_t perAddress = 32;
        // From the accept to the whole first request, whatever trickles in.
        Clock::duration request = std::chrono::seconds(5);
        // From an answer to the whole next request on a kept-alive connection.
        Clock::duration idle = std::chrono::seconds(10);
        // From a whole request to its answer gone out: the answers are a few
        // kilobytes made at once, so one still going out this long after is
        // held up by a client that does not read.
        Clock::duration answer = std::chrono::seconds(5);
        // When room is needed: a request still incomplete this long after the
        // accept is taken for a slow client's (a real one takes milliseconds).
        Clock::duration slow = std::chrono::milliseconds(500);
    };

    explicit ConnectionPolicy(const Limits& limits) : limits_(limits) {}

    // `address` is the client's (any text that is equal for equal addresses).
    void Opened(int socket, const std::string& address, Clock::time_point now);
    // A whole request has come in and is being answered.
    void RequestReceived(int socket, Clock::time_point now);
    // The answer is out; the connection is kept alive for the next request.
    void Answered(int socket, Clock::time_point now);
    void Closed(int socket);

    // The connections to close now, each named once: those past their time
    // (a request, an idle spell or an answer that takes too long); while an
    // address holds more than its share, that address's slowest request,
    // then its connection idle the longest, then its oldest young request;
    // and while more are open than the limit allows, first the slowest
    // request, then the connection idle the longest. Room is never made by
    // closing one that is being answered, nor, for the overall limit, one
    // whose request may still be coming at a normal pace.
    std::vector<int> ToClose(Clock::time_point now);

    size_t Open() const { return connections_.size(); }

private:
    struct Connection {
        Clock::time_point waitingSince;  // the accept, or the end of the last answer
        Clock::time_point busySince;     // the request being answered came in
        std::string address;
        bool answered = false;           // kept alive after at least one answer
        bool busy = false;               // a request is being answered
        bool closing = false;            // named by ToClose, not yet closed
    };

    bool Overdue(const Connection& c, Clock::time_point now) const;
    // The next connection to make room (of that address only, when one is
    // given), or -1 when none may go. Young requests only when `young` says so.
    int MakeRoom(Clock::time_point now, const std::string* address, bool young) const;
    void Close(int socket, std::vector<int>& close);
    void KeepAddressShares(Clock::time_point now, std::vector<int>& close);

    Limits limits_;
    std::map<int, Connection> connections_;
    size_t closing_ = 0;
};
