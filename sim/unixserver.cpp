/*
 * Runs a Unix stream socket server. Start spawns an accept thread that waits on the listening
 * socket until the stop flag fires. Each accepted connection gets a Client record in clients_ and
 * its own thread running serve_. Finished clients are joined and closed on each later accept. Stop
 * fires the flag and joins the accept thread, then, under mutex_, shuts down, joins and closes
 * every remaining client and removes the socket file.
 */
#include "unixserver.h"

#include <sys/socket.h>
#include <unistd.h>

UnixServer::UnixServer(const std::string& path, Serve serve) : path_(path), serve_(std::move(serve)) {
    listenFd_ = net::ListenUnix(path);
}

UnixServer::~UnixServer() { Stop(); }

void UnixServer::Start() { acceptThread_ = std::thread([this] { AcceptLoop(); }); }

void UnixServer::Stop() {
    stop_.Fire();
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : clients_) {
        // Shutting the socket down first wakes a serve_ that is blocked on it, so the join that
        // follows can return.
        shutdown(c->fd, SHUT_RDWR);
        if (c->thread.joinable())
            c->thread.join();
        close(c->fd);
    }
    clients_.clear();
    if (listenFd_ >= 0)
        unlink(path_.c_str());
    net::CloseFd(listenFd_);
}

void UnixServer::ReapFinished() {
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

void UnixServer::AcceptLoop() {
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
            serve_(c.fd, stop_);
            shutdown(c.fd, SHUT_RDWR);  // the client sees the end now
            c.finished = true;
        });
    }
}
