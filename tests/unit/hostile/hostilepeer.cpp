/*
 * Plays a loopback device on one background thread: Run accepts one connection at a time, Serve
 * splits what arrives into lines, and Answer replies to each line. Every wait polls for at most 50
 * ms and then checks the shared stop flag, so the destructor's join returns soon after setting it,
 * unless an act is busy between its own checks.
 */
#include "hostilepeer.h"

#include <algorithm>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "loopback.h"

// The thread starts in the body, once the listener and stop flag it uses exist.
HostilePeer::HostilePeer(Act act, bool silent) : act_(std::move(act)), silent_(silent) {
    thread_ = std::thread(&HostilePeer::Run, this);
}

HostilePeer::~HostilePeer() {
    stop_ = true;
    thread_.join();
}

bool HostilePeer::Send(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && !stop_) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        // EAGAIN after a ready poll is retried; any other error, such as the host having closed,
        // gives false.
        if (n < 0 && errno != EAGAIN)
            return false;
        if (n > 0)
            done += static_cast<size_t>(n);
    }
    return done == bytes.size();
}

bool HostilePeer::SendFiller(int fd, size_t count, char filler) {
    const std::string block(64 * 1024, filler);
    while (count > 0) {
        // For example, 100 KB goes out as 64 KB and then 36 KB.
        const size_t n = std::min(count, block.size());
        if (!Send(fd, block.substr(0, n)))
            return false;
        count -= n;
    }
    return true;
}

void HostilePeer::Run() {
    while (!stop_) {
        pollfd p{listener_.fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int fd = accept(listener_.fd, nullptr, nullptr);
        if (fd >= 0) {
            Serve(fd);
            close(fd);
        }
    }
}

void HostilePeer::Serve(int fd) {
    std::string line;
    while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char c;
        // One byte at a time leaves the next line's bytes in the socket; a closed socket or error
        // ends the connection.
        if (recv(fd, &c, 1, 0) != 1)
            return;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (!silent_ && !Answer(fd, line))
            return;
        line.clear();
    }
}

bool HostilePeer::Answer(int fd, const std::string& line) {
    if (line == "?X" && act_) {
        act_(*this, fd);
        return !stop_;
    }
    const std::string echo = line.substr(1);
    if (line == "?DEV")
        return Send(fd, "=DEV=VEMO\n");
    if (line == "?VER")
        return Send(fd, "=VER=242\n");
    if (line == "?SN")
        return Send(fd, "=SN=1\n");
    if (line == "?Y")
        return Send(fd, "=Y=7\n");
    // The command's name is echoed, so "!RUN" gets "=RUN=OK".
    if (!line.empty() && line[0] == '!')
        return Send(fd, "=" + echo + "=OK\n");
    return Send(fd, "=ERR=unknown command\n");
}
