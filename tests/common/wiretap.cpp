/*
 * Relays one TCP connection at a time from a loopback listener to the upstream port, on a thread
 * of its own, and copies what the client sends into sent_. That thread and the reading methods
 * share sent_, accepted_, open_ and firstAccept_ under mutex_, while stop_ is read without the
 * lock.
 */
#include "wiretap.h"

#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int ConnectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback::Address(static_cast<unsigned short>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool Forward(int from, int to, std::string* keep) {
    char buffer[4096];
    const ssize_t n = recv(from, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    if (keep)
        keep->append(buffer, static_cast<size_t>(n));
    // Returns false on end of stream, on error or on a short send, and any of these ends the
    // relay.
    return send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) == n;
}

}  // namespace

WireTap::WireTap(int upstreamPort) : upstreamPort_(upstreamPort) {
    // thread_ is the last member, so listener_ is already open when Run uses it.
    thread_ = std::thread(&WireTap::Run, this);
}

WireTap::~WireTap() {
    // The 50 ms poll time-outs in Run and Relay bound how long the join waits.
    stop_ = true;
    thread_.join();
}

std::string WireTap::Sent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

bool WireTap::FirstAccept(Clock::time_point* when) const {
    std::lock_guard<std::mutex> lock(mutex_);
    *when = firstAccept_;
    return accepted_;
}

bool WireTap::WaitClosed(int timeoutMs) const {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (accepted_ && !open_)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void WireTap::Run() {
    while (!stop_) {
        pollfd p{listener_.fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int client = accept(listener_.fd, nullptr, nullptr);
        if (client < 0)
            continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!accepted_)
                firstAccept_ = Clock::now();
            accepted_ = open_ = true;
        }
        const int device = ConnectLoopback(upstreamPort_);
        // If the device cannot be reached, the client is closed at once.
        if (device >= 0) {
            Relay(client, device);
            close(device);
        }
        close(client);
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
}

void WireTap::Relay(int client, int device) {
    while (!stop_) {
        pollfd p[3] = {{client, POLLIN, 0}, {device, POLLIN, 0}, {listener_.fd, POLLIN, 0}};
        if (poll(p, 3, 50) <= 0)
            continue;
        if (p[2].revents & POLLIN)
            return;  // a new connection replaces this one
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            std::string bytes;
            // Bytes are kept before the end is checked, so the last data read is recorded too;
            // bytes from the device to the client are not kept.
            const bool more = Forward(client, device, &bytes);
            std::lock_guard<std::mutex> lock(mutex_);
            sent_ += bytes;
            if (!more)
                return;
        }
        if ((p[1].revents & (POLLIN | POLLHUP | POLLERR)) && !Forward(device, client, nullptr))
            return;
    }
}
