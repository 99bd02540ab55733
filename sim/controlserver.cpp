/*
 * Serves runtime control commands, one per line, from Unix-socket clients and optionally from
 * standard input, passing each line to handler_ and writing back its answer plus a newline. The
 * socket server exists only when a path is given. Start launches it and the stdin thread, Stop
 * fires both stop flags and joins the thread, and the destructor calls Stop. Serve strips a
 * trailing CR and skips blank lines.
 */
#include "controlserver.h"

#include <unistd.h>

ControlServer::ControlServer(const std::string& path, bool useStdin, Handler handler)
    : useStdin_(useStdin), handler_(std::move(handler)) {
    if (!path.empty())
        socket_ = std::make_unique<UnixServer>(
            path, [this](int fd, const net::StopFlag& stop) { Serve(fd, fd, stop); });
}

ControlServer::~ControlServer() { Stop(); }

void ControlServer::Start() {
    if (socket_)
        socket_->Start();
    if (useStdin_)
        stdinThread_ = std::thread([this] { Serve(STDIN_FILENO, STDOUT_FILENO, stdinStop_); });
}

void ControlServer::Stop() {
    if (socket_)
        socket_->Stop();
    stdinStop_.Fire();
    if (stdinThread_.joinable())
        stdinThread_.join();
}

void ControlServer::Serve(int inFd, int outFd, const net::StopFlag& stop) {
    std::string line;
    while (net::RecvLine(inFd, line, stop)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::string answer = handler_(line) + "\n";
        const char* p = answer.data();
        size_t left = answer.size();
        // Writes repeat until the whole answer is out; a failed write ends that client's loop.
        while (left > 0) {
            ssize_t n = write(outFd, p, left);
            if (n <= 0)
                return;
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
}
