#pragma once

#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <thread>

#include "netutil.h"

// The device's answer to the network discovery request: one datagram "D"
// to its UDP port is answered with the device name and MAC either as text
// lines or as type-tagged fields; to the sender, or by broadcast on the
// interface the request came in on (what a device does that cannot reach the
// sender, its own address lying outside the sender's network).
class Discovery {
public:
    struct Identity {
        std::string name;        // VEMO-<serial>
        unsigned char mac[6];
        unsigned char ip[4];
    };
    using IdentitySource = std::function<Identity()>;
    using Predicate = std::function<bool()>;

    Discovery(const std::string& address, int port, bool fieldForm, bool broadcastReply, IdentitySource identity,
              Predicate answering);
    ~Discovery();
    Discovery(const Discovery&) = delete;
    Discovery& operator=(const Discovery&) = delete;

    int Port() const { return port_; }
    void SetFieldForm(bool field) { fieldForm_ = field; }
    void Start();
    void Stop();

    static std::string TextForm(const Identity& id);
    static std::string FieldForm(const Identity& id);

private:
    void Run();
    void Answer(const std::string& answer, const sockaddr_in& from, int interfaceIndex);

    net::StopFlag stop_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> fieldForm_;
    bool broadcastReply_;
    IdentitySource identity_;
    Predicate answering_;
    std::thread thread_;
};
