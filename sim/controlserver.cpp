#include "controlserver.h"

#include <sys/socket.h>
#include <unistd.h>

ControlServer::ControlServer(const std::string& path, bool useStdin, Handler handler)
    : path_(path), useStdin_(useStdin), handler_(std::move(handler)) {
    if (!path_.empty())
        listenFd_ = net::ListenUnix(path_);
}

ControlServer::~ControlServer() { Stop(); }

void ControlServer::Start() {
    if (listenFd_ >= 0)
        acceptThread_ = std::thread([this] { AcceptLoop(); });
    if (useStdin_)
        stdinThread_ = std::thread([this] { Serve(STDIN_FILENO, STDOUT_FILENO); });
}

void ControlServer::Stop() {
    stop_.Fire();
    if (acceptThread_.joinable())
        acceptThread_.join();
    if (stdinThread_.joinable())
        stdinThread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : clients_) {
        if (c->thread.joinable())
            c->thread.join();
        close(c->fd);
    }
    clients_.clear();
    if (listenFd_ >= 0)
        unlink(path_.c_str());
    net::CloseFd(listenFd_);
}

void ControlServer::ReapFinished() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (!(*it)->finished) {
            ++it;
            continue;
        }
        (*it)->thread.join();
        close((*it)->fd);
        it = clients_.erase(it);
    }
}

void ControlServer::AcceptLoop() {
    while (net::WaitReadable(listenFd_, stop_, -1) == net::Wait::Ready) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        ReapFinished();
        if (fd < 0)
            continue;
        auto client = std::make_unique<Client>();
        client->fd = fd;
        Client& c = *client;
        std::lock_guard<std::mutex> lock(mutex_);
        clients_.push_back(std::move(client));
        c.thread = std::thread([this, &c] {
            Serve(c.fd, c.fd);
            c.finished = true;
        });
    }
}

void ControlServer::Serve(int inFd, int outFd) {
    std::string line;
    while (net::RecvLine(inFd, line, stop_)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::string answer = handler_(line) + "\n";
        const char* p = answer.data();
        size_t left = answer.size();
        while (left > 0) {
            ssize_t n = write(outFd, p, left);
            if (n <= 0)
                return;
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
}
