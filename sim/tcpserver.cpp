/*
 * Serves the TCP command port. The constructor binds the listening socket and Start spawns the
 * accept thread. Each accepted connection becomes a TcpLink that replaces the previous client,
 * with its own Serve thread feeding received bytes to the link. The link hands each line to
 * device_.Execute. mutex_ guards client_ and clientThread_, and stop_ wakes every waiting loop.
 */
#include "tcpserver.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

TcpServer::TcpServer(const Options& options, Device& device, LiveData& live, Faults& faults)
    : options_(options), device_(device), live_(live), faults_(faults) {
    listenFd_ = net::ListenTcp(options.address, options.port, port_);
}

TcpServer::~TcpServer() { Stop(); }

void TcpServer::Start() { acceptThread_ = std::thread([this] { AcceptLoop(); }); }

void TcpServer::Stop() {
    // Firing stop_ first ends both wait loops. Joining the accept thread before
    // ReplaceClient(nullptr) ensures no new client is installed afterwards.
    stop_.Fire();
    if (acceptThread_.joinable())
        acceptThread_.join();
    ReplaceClient(nullptr);
    net::CloseFd(listenFd_);
}

void TcpServer::AcceptLoop() {
    while (net::WaitReadable(listenFd_, stop_, -1) == net::Wait::Ready) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // While the bootloader runs, connections are accepted and closed at once.
        if (!appRunning_) {
            close(fd);
            continue;
        }
        int one = 1;
        // Disables Nagle's algorithm so short answer lines leave without delay.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto link = std::make_shared<TcpLink>(fd, faults_, options_.crlf, options_.verbose);
        link->SetHandler([this](HostLink& l, const std::string& line) { return device_.Execute(l, line); });
        ReplaceClient(link);
    }
}

// Ends the present client (its thread is woken by the shutdown and joined)
// and starts serving the new one.
void TcpServer::ReplaceClient(std::shared_ptr<TcpLink> link) {
    // The join happens under mutex_, so HasClient and DropClient wait until the old thread has
    // exited. This is safe because Serve never takes mutex_.
    std::lock_guard<std::mutex> lock(mutex_);
    if (client_)
        client_->Close();
    if (clientThread_.joinable())
        clientThread_.join();
    client_ = link;
    if (!link)
        return;
    // The link is registered with live_ before its thread starts reading.
    live_.Add(link);
    clientThread_ = std::thread([this, link] { Serve(link); });
}

void TcpServer::Serve(std::shared_ptr<TcpLink> link) {
    char buffer[1024];
    while (!link->Closed() && net::WaitReadable(link->Fd(), stop_, -1) == net::Wait::Ready) {
        ssize_t n = recv(link->Fd(), buffer, sizeof buffer, 0);
        // 0 means the peer closed and a negative value means an error; either ends this client.
        if (n <= 0)
            break;
        link->Feed(buffer, static_cast<size_t>(n));
    }
    link->Close();
}

void TcpServer::DropClient() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (client_)
        client_->Close();
}

bool TcpServer::HasClient() {
    std::lock_guard<std::mutex> lock(mutex_);
    return client_ && !client_->Closed();
}

void TcpServer::SetApplicationRunning(bool running) {
    // The flag is set before dropping, so the accept loop rejects any connection arriving in
    // between.
    appRunning_ = running;
    if (!running)
        DropClient();
}
