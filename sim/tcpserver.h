#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "device.h"
#include "livedata.h"
#include "netutil.h"
#include "options.h"
#include "tcplink.h"

// The device's TCP command port: one client at a time; a new client replaces
// the old one, as on the device. While the bootloader runs there is no
// application to talk to and connections are closed at once.
class TcpServer {
public:
    TcpServer(const Options& options, Device& device, LiveData& live, Faults& faults);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    int Port() const { return port_; }
    void Start();
    void Stop();
    void DropClient();
    void SetApplicationRunning(bool running);
    bool HasClient();

private:
    void AcceptLoop();
    void Serve(std::shared_ptr<TcpLink> link);
    void ReplaceClient(std::shared_ptr<TcpLink> link);

    const Options& options_;
    Device& device_;
    LiveData& live_;
    Faults& faults_;
    net::StopFlag stop_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> appRunning_{true};
    std::mutex mutex_;
    std::shared_ptr<TcpLink> client_;
    std::thread clientThread_;
    std::thread acceptThread_;
};
