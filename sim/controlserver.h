#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "netutil.h"

// The runtime control channel: a Unix stream socket (any number of clients,
// each with any number of commands) and optionally standard input. One
// command per line, one answer line per command.
class ControlServer {
public:
    using Handler = std::function<std::string(const std::string&)>;

    ControlServer(const std::string& path, bool useStdin, Handler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    void Start();
    void Stop();

private:
    struct Client {
        int fd;
        std::atomic<bool> finished{false};
        std::thread thread;
    };
    void AcceptLoop();
    void Serve(int inFd, int outFd);
    void ReapFinished();

    std::string path_;
    bool useStdin_;
    Handler handler_;
    net::StopFlag stop_;
    int listenFd_ = -1;
    std::mutex mutex_;
    std::list<std::unique_ptr<Client>> clients_;
    std::thread acceptThread_;
    std::thread stdinThread_;
};
