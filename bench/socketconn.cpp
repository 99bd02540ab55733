// Round trip of one line sent and one answer line received through SocketConn
// over loopback TCP, against a peer that answers at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/init.h>
#include <wx/socket.h>

#include "connect/socketconn.h"

namespace {

// Answers every line "?X" with "=X=1" as soon as it is complete.
class EchoPeer {
public:
    EchoPeer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed sin_port is 0, so bind lets the kernel pick a free loopback port.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 1);
        socklen_t len = sizeof a;
        // getsockname reads back the port that was chosen, so Port() can hand it to the client.
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // The thread starts only after port_ is set. Serve accepts a single connection.
        thread_ = std::thread([this] { Serve(); });
    }
    ~EchoPeer() {
        // Shutting down the listener wakes an accept that is still blocked, so join does not hang
        // when no client connected.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    unsigned short Port() const { return port_; }

private:
    void Serve() {
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        int one = 1;
        // With TCP_NODELAY, each short answer is sent at once instead of being held back by
        // Nagle's algorithm.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string line;
        char c;
        // Reads one byte at a time until the client closes or an error occurs, then closes the
        // connection.
        while (recv(fd, &c, 1, 0) == 1) {
            if (c != '\n') {
                line.push_back(c);
                continue;
            }
            // Drops the line's first character: "?SN" becomes "=SN=1\n".
            const std::string answer = "=" + line.substr(1) + "=1\n";
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the benchmark.
            send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            line.clear();
        }
        close(fd);
    }
    int listener_;
    unsigned short port_;
    std::thread thread_;
};

void BM_SocketConnRoundTrip(benchmark::State& state) {
    EchoPeer peer;
    Connection::SocketConn conn("127.0.0.1", peer.Port());
    std::vector<double> micros;
    char buf[40];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        conn.Send("?SN\n", 4);
        // At most 39 bytes are read, which leaves the last byte of buf unused.
        conn.Receive(buf, 39, 1000);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    // The median is the middle element of the sorted list: with 2000 samples, that is index 1000.
    state.counters["median_us"] = micros[micros.size() / 2];
    // The p99 index is 2000*99/100 = 1980. The min keeps the index in range, for example 0 for a
    // single sample.
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_SocketConnRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    wxInitializer init;
    wxSocketBase::Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
