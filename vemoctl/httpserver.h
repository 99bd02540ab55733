#pragma once

#include <functional>
#include <string>
#include <wx/string.h>

struct MHD_Daemon;

// A small read-only HTTP server for the monitoring endpoint, on
// libmicrohttpd (platform/linux/httpserver.cpp; the Windows build has no
// such library and its constructor refuses): one polling thread of its own, GET and HEAD only, a bounded
// request size, a connection limit and an idle time-out, so that slow or
// hostile clients cost a socket each and never the device's thread.
class HttpServer {
public:
    struct Reply {
        int status = 200;
        std::string contentType;
        std::string body;
    };
    // Called on the server's thread for every GET; must not block.
    using Handler = std::function<Reply(const std::string& path)>;

    struct Limits {
        unsigned connections = 256;
        unsigned idleSeconds = 10;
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

    // For libmicrohttpd's callback.
    const Handler& GetHandler() const { return handler_; }

private:
    Handler handler_;
    MHD_Daemon* daemon_ = nullptr;
    unsigned short port_ = 0;
};

// Empty where the server is available; else why not, for the help text.
wxString HttpServerUnavailableText();
