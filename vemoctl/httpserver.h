#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "monitor/connectionpolicy.h"

struct MHD_Daemon;

// A small read-only HTTP server for the monitoring endpoint, on
// libmicrohttpd driven by a thread of its own: GET and HEAD only, a bounded
// request size, and connections closed by ConnectionPolicy (a request not
// whole within a few seconds of the accept, whatever trickles in; idle or
// slow ones first when a new client waits), so that slow or hostile clients
// cost a socket each for a while and never the device's thread or another
// client's turn.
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
    HttpServer(const std::string& listen, Handler handler, const Limits& limits);
    HttpServer(const std::string& listen, Handler handler) : HttpServer(listen, std::move(handler), Limits()) {}
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // The port bound (useful with port 0).
    unsigned short Port() const { return port_; }

    // For libmicrohttpd's callbacks, on the server's thread.
    const Handler& GetHandler() const { return handler_; }
    ConnectionPolicy& Connections() { return connections_; }

private:
    void Run();

    Handler handler_;
    ConnectionPolicy connections_;
    MHD_Daemon* daemon_ = nullptr;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
