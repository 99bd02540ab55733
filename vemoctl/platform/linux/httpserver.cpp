/*
 * Serves HTTP with libmicrohttpd on a thread of its own, which HttpServer starts once the daemon
 * is listening and stops before the daemon is freed. Answer refuses bad hosts, methods other than
 * GET and HEAD, and requests with a body on their first, headers-only call, then hands the URL to
 * the handler on the next call. OnConnection and OnAnswered report each connection's opening,
 * request end and close to the ConnectionPolicy, keyed by socket. On each round Run shuts the
 * sockets the policy names, and the library closes them itself.
 */
#include "httpserver.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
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
    // An empty or trailing-text port such as "80x" fails, and so does anything outside 0..65535.
    if (portText.empty() || *end != '\0' || port < 0 || port > 65535)
        BadAddress(listen);
    SocketAddress address;
    // Only brackets select IPv6: an unbracketed "::1:9464" leaves host "::1", which the IPv4 parse
    // below rejects.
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

using Clock = ConnectionPolicy::Clock;

// How long the server's thread waits for the network before it looks at
// the connections' times again.
constexpr int kPollMs = 100;

MHD_Result Queue(MHD_Connection* connection, const HttpServer::Reply& reply) {
    // MUST_COPY has the library copy the body, so reply may go away once this returns; the
    // const_cast only satisfies the call's non-const parameter.
    MHD_Response* response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    if (!reply.contentType.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    // A 405 reply carries an Allow header listing the two methods Answer accepts.
    if (reply.status == MHD_HTTP_METHOD_NOT_ALLOWED)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return result;
}

int SocketOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info ? info->connect_fd : -1;
}

// The client's address as text, which is all the policy compares.
std::string AddressOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return std::string();
    char text[INET6_ADDRSTRLEN] = "";
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

bool AnnouncesBody(MHD_Connection* connection) {
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    // "Content-Length: 0" announces no body; any other length, or any Transfer-Encoding header,
    // does.
    return (length && std::strcmp(length, "0") != 0) ||
           MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
}

MHD_Result Answer(void* context, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char*, size_t*, void** state) {
    // context is the HttpServer passed to MHD_start_daemon as this.
    auto* server = static_cast<HttpServer*>(context);
    const auto plain = [](int status, const char* text) {
        return HttpServer::Reply{status, "text/plain; charset=utf-8", text};
    };
    // The first call comes with the headers only. Refusals are answered
    // there: the library takes no answer while a body comes in, and a body
    // is never read.
    if (*state == nullptr) {
        // Any non-null pointer marks the request as seen; the address of this static serves for
        // every request, and only nullness is tested.
        static int seen;
        *state = &seen;
        server->Connections().RequestReceived(SocketOf(connection), Clock::now());
        if (!server->Hosts().Allowed(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST)))
            return Queue(connection, plain(403, "Forbidden: this server does not answer to that host name "
                                                "(vemoctl serve --allow-host)\n"));
        if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0)
            return Queue(connection, plain(405, "Method Not Allowed\n"));
        if (AnnouncesBody(connection))
            return Queue(connection, plain(413, "Content Too Large\n"));
        // Returning yes without a reply makes the library call again, which then takes the branch
        // below.
        return MHD_YES;
    }
    // Second call: the handler builds the reply from the URL alone.
    return Queue(connection, server->GetHandler()(url));
}

void OnConnection(void* context, MHD_Connection* connection, void** socketState,
                  MHD_ConnectionNotificationCode what) {
    ConnectionPolicy& connections = static_cast<HttpServer*>(context)->Connections();
    // The socket is remembered: it is still open when its close is reported.
    if (what == MHD_CONNECTION_NOTIFY_STARTED) {
        const int socket = SocketOf(connection);
        *socketState = reinterpret_cast<void*>(static_cast<intptr_t>(socket));
        connections.Opened(socket, AddressOf(connection), Clock::now());
    } else {
        // Any other notification is the close: the socket comes from the pointer stored at the
        // start.
        connections.Closed(static_cast<int>(reinterpret_cast<intptr_t>(*socketState)));
    }
}

void OnAnswered(void* context, MHD_Connection* connection, void**, MHD_RequestTerminationCode) {
    // Each finished request, answered or ended, gives the policy the time of that end for the
    // socket.
    static_cast<HttpServer*>(context)->Connections().Answered(SocketOf(connection), Clock::now());
}

}  // namespace

HttpServer::HttpServer(const std::string& listen, Handler handler, const HostCheck& hosts, const Limits& limits)
    : handler_(std::move(handler)), hosts_(hosts), connections_(limits.connections) {
    const SocketAddress address = ParseListen(listen);
    // No thread of the library's own: this one runs it and closes, between
    // its rounds, the connections that the policy names.
    unsigned flags = MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
    if (address.family == AF_INET6)
        flags |= MHD_USE_IPv6;
    // One more than the limit, so that a waiting client is taken in and the
    // policy can make room for it.
    const unsigned accepted = static_cast<unsigned>(limits.connections.connections) + 1;
    // The library takes whole seconds: an idle limit of 1500 ms becomes 2 s, never less than
    // asked.
    const auto idle = std::chrono::ceil<std::chrono::seconds>(limits.connections.idle).count();
    daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &Answer, this, MHD_OPTION_SOCK_ADDR, &address.storage,
                               MHD_OPTION_CONNECTION_LIMIT, accepted, MHD_OPTION_CONNECTION_TIMEOUT,
                               static_cast<unsigned>(idle), MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.requestBytes,
                               MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, this, MHD_OPTION_NOTIFY_COMPLETED,
                               &OnAnswered, this, MHD_OPTION_END);
    if (!daemon_)
        throw wruntime_error(wxString::Format(_("Cannot listen on %s."), wxString::FromUTF8(listen)));
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    // Read back rather than parsed, so a listen port of 0 reports the port the system chose.
    port_ = info ? info->port : 0;
    Sign();
    // The thread starts last, after every member Run uses is set.
    thread_ = std::thread([this] { Run(); });
}

HttpServer::~HttpServer() {
    // The thread sees stop_ within about one kPollMs round; it is joined before the daemon stops,
    // since Run drives that daemon.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (daemon_)
        MHD_stop_daemon(daemon_);
}

void HttpServer::Run() {
    while (!stop_) {
        Sign();
        // Waits for network events or at most kPollMs, then processes them on this thread.
        if (MHD_run_wait(daemon_, kPollMs) != MHD_YES)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));  // never a busy loop
        // The library sees the shut socket in its next round and closes it.
        for (int socket : connections_.ToClose(Clock::now()))
            shutdown(socket, SHUT_RDWR);
    }
}

wxString HttpServerUnavailableText() {
    // Empty on Linux, where the server exists; the Windows build returns the reason it is not
    // available.
    return wxString();
}
