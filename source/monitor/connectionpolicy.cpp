/*
 * Keeps per-socket state fed by Opened, RequestReceived, Answered and Closed, and from it ToClose
 * picks which sockets the server should shut. Each named socket is marked closing, so it is never
 * named twice before Closed erases it, and closing_ counts those marks, so connections_.size() -
 * closing_ is the number still counted as open.
 */
#include "monitor/connectionpolicy.h"

void ConnectionPolicy::Opened(int socket, const std::string& address, Clock::time_point now) {
    Connection& c = connections_[socket];
    if (c.closing)
        --closing_;  // a socket number reused before its close was reported
    // Replaces any earlier entry for this socket: both timers start at the accept and every flag
    // is cleared.
    c = Connection{now, now, address};
}

void ConnectionPolicy::RequestReceived(int socket, Clock::time_point now) {
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    found->second.busy = true;
    found->second.busySince = now;
}

void ConnectionPolicy::Answered(int socket, Clock::time_point now) {
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    found->second.busy = false;
    found->second.answered = true;
    found->second.waitingSince = now;
}

void ConnectionPolicy::Closed(int socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    if (found->second.closing)
        --closing_;
    connections_.erase(found);
}

bool ConnectionPolicy::Overdue(const Connection& c, Clock::time_point now) const {
    // A connection already named is never overdue, which keeps each socket once in a ToClose
    // result.
    if (c.closing)
        return false;
    if (c.busy)
        return now - c.busySince >= limits_.answer;
    // Example with the default limits: accepted at t=0 with no whole request yet, it is overdue
    // from t=5 s; after an answer at t=3 s, from t=13 s.
    return now - c.waitingSince >= (c.answered ? limits_.idle : limits_.request);
}

int ConnectionPolicy::MakeRoom(Clock::time_point now, const std::string* address, bool young) const {
    // Slow requests first, then idle connections, then young requests; of
    // each, the one waiting the longest.
    int chosen = -1;
    int chosenRank = 0;
    Clock::time_point chosenSince;
    for (const auto& [socket, c] : connections_) {
        if (c.busy || c.closing || (address && c.address != *address))
            continue;
        const bool slow = !c.answered && now - c.waitingSince >= limits_.slow;
        // Rank 0 is a first request still incomplete past the slow limit, rank 1 a kept-alive
        // connection between requests, rank 2 a young first request; the lowest rank wins, and
        // ties go to the earlier waitingSince.
        const int rank = slow ? 0 : c.answered ? 1 : 2;
        if (rank == 2 && !young)
            continue;
        if (chosen < 0 || rank < chosenRank || (rank == chosenRank && c.waitingSince < chosenSince)) {
            chosen = socket;
            chosenRank = rank;
            chosenSince = c.waitingSince;
        }
    }
    return chosen;
}

void ConnectionPolicy::Close(int socket, std::vector<int>& close) {
    connections_.at(socket).closing = true;
    ++closing_;
    close.push_back(socket);
}

void ConnectionPolicy::KeepAddressShares(Clock::time_point now, std::vector<int>& close) {
    std::map<std::string, size_t> open;
    for (const auto& [socket, c] : connections_)
        if (!c.closing)
            ++open[c.address];
    for (auto& [address, count] : open) {
        // Example: with perAddress 32 and 34 open from one address, two of that address are named;
        // the loop stops early when only busy ones remain.
        for (; count > limits_.perAddress; --count) {
            const int socket = MakeRoom(now, &address, true);
            if (socket < 0)
                break;
            Close(socket, close);
        }
    }
}

std::vector<int> ConnectionPolicy::ToClose(Clock::time_point now) {
    std::vector<int> close;
    for (auto& [socket, c] : connections_)
        if (Overdue(c, now))
            Close(socket, close);
    KeepAddressShares(now, close);
    // Counts only connections not yet named; with the default 256, a 257th accept makes one go,
    // but never a young request or one being answered.
    while (connections_.size() - closing_ > limits_.connections) {
        const int socket = MakeRoom(now, nullptr, false);
        if (socket < 0)
            break;
        Close(socket, close);
    }
    return close;
}
