#include "httpserver.h"

#include <arpa/inet.h>
#include <cstring>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <wx/translation.h>

#include "util/wruntimeerror.h"

namespace {

struct SocketAddress {
    sockaddr_storage storage{};
    int family = AF_INET;
};

[[noreturn]] void BadAddress(const std::string& listen) {
    throw wruntime_error(wxString::Format(_("Expected ADDRESS:PORT to listen on: %s"), wxString::FromUTF8(listen)));
}

// "127.0.0.1:9464" or "[::1]:9464"; only numeric addresses, so that nothing
// is looked up and the socket is bound where the user said.
SocketAddress ParseListen(const std::string& listen) {
    const size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0)
        BadAddress(listen);
    std::string host = listen.substr(0, colon);
    const std::string portText = listen.substr(colon + 1);
    char* end = nullptr;
    const long port = std::strtol(portText.c_str(), &end, 10);
    if (portText.empty() || *end != '\0' || port < 0 || port > 65535)
        BadAddress(listen);
    SocketAddress address;
    if (host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) != 1)
            BadAddress(listen);
        address.family = AF_INET6;
        return address;
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) != 1)
        BadAddress(listen);
    return address;
}

MHD_Result Queue(MHD_Connection* connection, const HttpServer::Reply& reply) {
    MHD_Response* response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    if (!reply.contentType.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result Answer(void* context, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char*, size_t* uploadSize, void** state) {
    // The first call comes with the headers only; answering then refuses any
    // body without reading it.
    if (*state == nullptr) {
        static int seen;
        *state = &seen;
        if (*uploadSize == 0 && (std::strcmp(method, "GET") == 0 || std::strcmp(method, "HEAD") == 0))
            return MHD_YES;
    }
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0)
        return Queue(connection, HttpServer::Reply{405, "text/plain; charset=utf-8", "Method Not Allowed\n"});
    if (*uploadSize != 0)
        return Queue(connection, HttpServer::Reply{413, "text/plain; charset=utf-8", "Payload Too Large\n"});
    const auto* server = static_cast<const HttpServer*>(context);
    return Queue(connection, server->GetHandler()(url));
}

}  // namespace

HttpServer::HttpServer(const std::string& listen, Handler handler, const Limits& limits)
    : handler_(std::move(handler)) {
    const SocketAddress address = ParseListen(listen);
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
    if (address.family == AF_INET6)
        flags |= MHD_USE_IPv6;
    daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &Answer, this, MHD_OPTION_SOCK_ADDR, &address.storage,
                               MHD_OPTION_CONNECTION_LIMIT, limits.connections, MHD_OPTION_CONNECTION_TIMEOUT,
                               limits.idleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.requestBytes,
                               MHD_OPTION_END);
    if (!daemon_)
        throw wruntime_error(wxString::Format(_("Cannot listen on %s."), wxString::FromUTF8(listen)));
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : 0;
}

HttpServer::~HttpServer() {
    if (daemon_)
        MHD_stop_daemon(daemon_);
}

wxString HttpServerUnavailableText() {
    return wxString();
}
