#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "netutil.h"
#include "unixserver.h"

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
    void Serve(int inFd, int outFd, const net::StopFlag& stop);

    bool useStdin_;
    Handler handler_;
    std::unique_ptr<UnixServer> socket_;
    net::StopFlag stdinStop_;
    std::thread stdinThread_;
};
