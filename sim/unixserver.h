#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "netutil.h"

// A Unix stream socket whose connections are each served on a thread of
// their own (the control channel and the USB tunnel). The serving function
// returns when its client is done; the connection is then shut down, and
// closed once its thread has been joined.
class UnixServer {
public:
    using Serve = std::function<void(int fd, const net::StopFlag& stop)>;

    UnixServer(const std::string& path, Serve serve);
    ~UnixServer();
    UnixServer(const UnixServer&) = delete;
    UnixServer& operator=(const UnixServer&) = delete;

    void Start();
    void Stop();  // wakes every waiting client thread and joins them

private:
    struct Client {
        int fd = -1;
        std::atomic<bool> finished{false};
        std::thread thread;
    };
    void AcceptLoop();
    void ReapFinished();

    std::string path_;
    Serve serve_;
    net::StopFlag stop_;
    int listenFd_ = -1;
    std::mutex mutex_;
    std::list<std::unique_ptr<Client>> clients_;
    std::thread acceptThread_;
};
