#include "monitor/connectionpolicy.h"

void ConnectionPolicy::Opened(int socket, Clock::time_point now) {
    Connection& c = connections_[socket];
    if (c.closing)
        --closing_;  // a socket number reused before its close was reported
    c = Connection{now};
}

void ConnectionPolicy::RequestReceived(int socket) {
    const auto found = connections_.find(socket);
    if (found != connections_.end())
        found->second.busy = true;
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
    return !c.busy && !c.closing && now - c.waitingSince >= (c.answered ? limits_.idle : limits_.request);
}

int ConnectionPolicy::MakeRoom(Clock::time_point now) const {
    int chosen = -1;
    bool chosenSlow = false;
    Clock::time_point chosenSince;
    for (const auto& [socket, c] : connections_) {
        const bool slow = !c.answered && now - c.waitingSince >= limits_.slow;
        if (c.busy || c.closing || (!slow && !c.answered))
            continue;
        // Slow requests before idle connections; of each, the longest waiting.
        if (chosen < 0 || (slow && !chosenSlow) || (slow == chosenSlow && c.waitingSince < chosenSince)) {
            chosen = socket;
            chosenSlow = slow;
            chosenSince = c.waitingSince;
        }
    }
    return chosen;
}

std::vector<int> ConnectionPolicy::ToClose(Clock::time_point now) {
    std::vector<int> close;
    for (auto& [socket, c] : connections_) {
        if (Overdue(c, now)) {
            c.closing = true;
            ++closing_;
            close.push_back(socket);
        }
    }
    while (connections_.size() - closing_ > limits_.connections) {
        const int socket = MakeRoom(now);
        if (socket < 0)
            break;
        connections_.at(socket).closing = true;
        ++closing_;
        close.push_back(socket);
    }
    return close;
}
