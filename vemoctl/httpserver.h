#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <wx/string.h>

#include "monitor/connectionpolicy.h"
#include "monitor/hostcheck.h"

struct MHD_Daemon;

// A small read-only HTTP server for the monitoring endpoint, on
// libmicrohttpd (platform/linux/httpserver.cpp; the Windows build has no
// such library and its constructor refuses) driven by a thread of its own:
// GET and HEAD only, a bounded request size, only requests whose Host header
// HostCheck takes (no DNS rebinding), and connections closed by
// ConnectionPolicy (a request not whole within a few seconds of the accept,
// whatever trickles in; an answer not gone out within a few seconds; idle or
// slow ones first when a new client waits; one address's own when it holds
// more than its share), so that slow or hostile clients cost a socket each
// for a while and never the device's thread or another client's turn.
class HttpServer {
public:
    struct Reply {
        int status = 200;
        std::string contentType;
        std::string body;
    };
    // Called on the server's thread for every GET and HEAD; must not block.
    using Handler = std::function<Reply(const std::string& path)>;

    struct Limits {
        ConnectionPolicy::Limits connections;
        size_t requestBytes = 16 * 1024;  // the request line and headers
    };

    // Listens on "ADDRESS:PORT" ("127.0.0.1:9464", "[::1]:9464"). Throws
    // wruntime_error when the address is not of that form or cannot be bound.
    HttpServer(const std::string& listen, Handler handler, const HostCheck& hosts, const Limits& limits);
    HttpServer(const std::string& listen, Handler handler, const HostCheck& hosts)
        : HttpServer(listen, std::move(handler), hosts, Limits()) {}
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // The port bound (useful with port 0).
    unsigned short Port() const { return port_; }

    // When the server's thread last came round its loop: a time far back
    // means it hangs.
    ConnectionPolicy::Clock::time_point LastSign() const {
        return ConnectionPolicy::Clock::time_point(ConnectionPolicy::Clock::duration(lastSign_.load()));
    }

    // For libmicrohttpd's callbacks, on the server's thread.
    const Handler& GetHandler() const { return handler_; }
    const HostCheck& Hosts() const { return hosts_; }
    ConnectionPolicy& Connections() { return connections_; }

private:
    void Run();
    void Sign() { lastSign_ = ConnectionPolicy::Clock::now().time_since_epoch().count(); }

    Handler handler_;
    HostCheck hosts_;
    ConnectionPolicy connections_;
    std::atomic<ConnectionPolicy::Clock::rep> lastSign_{0};
    MHD_Daemon* daemon_ = nullptr;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Empty where the server is available; else why not, for the help text.
wxString HttpServerUnavailableText();
