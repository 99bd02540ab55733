// A device that talks too much, too long, too late or not at all: the
// protocol survives each with the outcome the device protocol defines, stays
// small, can be destroyed within its time-outs, and a fresh connection works
// afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "connect/socketconn.h"
#include "hostilepeer.h"
#include "logcapture.h"
#include "teskprotocol/teskprotocol.h"
#include "util/stopwatch.h"

namespace {

constexpr size_t kMegabyte = 1024 * 1024;
// Two closing commands, each allowed the answer time-out, plus a second.
constexpr int64_t kDestroyLimitMs = 2 * 3000 + 1000;
constexpr long kMemoryLimitBytes = 64 * 1024 * 1024;

// GCC names a sanitizer build with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEMO_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEMO_UNDER_SANITIZER 1
#endif
#endif
#ifndef VEMO_UNDER_SANITIZER
#define VEMO_UNDER_SANITIZER 0
#endif

std::unique_ptr<TeskProtocol> Open(const HostilePeer& peer) {
    return std::make_unique<TeskProtocol>(std::make_unique<Connection::SocketConn>("127.0.0.1", peer.Port()));
}

std::string Exchange(TeskProtocol& protocol, const std::string& command) {
    try {
        return "value:" + protocol.SendAndExpectAnswer(command, TeskProtocol::kParameterTimeoutMs);
    } catch (const std::exception& e) {
        return "error:" + std::string(e.what());
    }
}

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The most memory the process held while it was watched.
class MemoryWatch {
public:
    MemoryWatch() : start_(ResidentBytes()), peak_(start_), thread_([this] { Run(); }) {}
    ~MemoryWatch() {
        stop_ = true;
        thread_.join();
    }
    long Growth() const { return peak_ - start_; }

private:
    void Run() {
        while (!stop_) {
            peak_ = std::max<long>(peak_, ResidentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const long start_;
    std::atomic<long> peak_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Step {
    std::string command;
    std::string expected;  // prefix of the outcome: "value:5", "error:"; empty: any
    int patienceMs = 0;    // asked again until expected, for this long
};

struct HostileCase {
    const char* name;
    // Gets how many times "?X" was asked before (0 for the first).
    std::function<void(HostilePeer&, int fd, int call)> act;
    std::vector<Step> steps;
    const char* log;  // a text the log must hold; empty: none
};

void Endless(HostilePeer& peer, int fd) {
    while (!peer.Stopping() && peer.SendFiller(fd, 64 * 1024)) {
    }
}

void Trickle(HostilePeer& peer, int fd) {
    // About 4 KB/s: 400 bytes every 100 ms, never a line feed.
    while (!peer.Stopping() && peer.Send(fd, std::string(400, 't')))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void Reset(int fd) {
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    shutdown(fd, SHUT_RDWR);
}

const HostileCase kCases[] = {
    {"MegabyteLineThenAnswer",
     [](HostilePeer& p, int fd, int) { p.SendFiller(fd, kMegabyte) && p.Send(fd, "\n=X=5\n"); },
     {{"?X", "value:5"}, {"?Y", "value:7"}},
     "Line of 1048576 bytes from the device dropped"},
    {"MegabyteWithoutLineFeed", [](HostilePeer& p, int fd, int) { p.SendFiller(fd, kMegabyte); },
     {{"?X", "error:"}, {"?Y", "error:"}},
     ""},
    {"HundredMegabyteLineThenAnswer",
     [](HostilePeer& p, int fd, int) { p.SendFiller(fd, 100 * kMegabyte) && p.Send(fd, "\n=X=5\n"); },
     {{"?X", ""}, {"?Y", ""}},
     ""},
    {"HundredMegabytesWithoutLineFeed", [](HostilePeer& p, int fd, int) { p.SendFiller(fd, 100 * kMegabyte); },
     {{"?X", "error:"}, {"?Y", "error:"}},
     ""},
    {"EndlessStream", [](HostilePeer& p, int fd, int) { Endless(p, fd); }, {{"?X", "error:"}, {"?Y", "error:"}}, ""},
    {"Trickle", [](HostilePeer& p, int fd, int) { Trickle(p, fd); }, {{"?X", "error:"}, {"?Y", "error:"}}, ""},
    {"NulBytesInTheAnswer", [](HostilePeer& p, int fd, int) { p.Send(fd, std::string("=X=5\0\0\n", 7)); },
     {{"?X", "value:5"}, {"?Y", "value:7"}},
     ""},
    {"InvalidUtf8Message", [](HostilePeer& p, int fd, int) { p.Send(fd, "#\xff\xfe bad\n=X=5\n"); },
     {{"?X", "value:5"}, {"?Y", "value:7"}},
     " bad"},
    {"MalformedLiveData", [](HostilePeer& p, int fd, int) { p.Send(fd, "@@@\n@CNTA=abc;;=\n@\n=X=5\n"); },
     {{"?X", "value:5"}, {"?Y", "value:7"}},
     ""},
    {"ErrorBeforeTheRealAnswer", [](HostilePeer& p, int fd, int) { p.Send(fd, "=ERR=busy\n=X=5\n"); },
     {{"?X", "error:Error with command 'X'"}, {"?Y", "value:7"}},
     "Error for command 'X': busy"},
    {"LateAnswer",
     [](HostilePeer& p, int fd, int) {
         std::this_thread::sleep_for(std::chrono::milliseconds(1500));
         p.Send(fd, "=X=5\n");
     },
     // The late answer reaches the next caller, who refuses it by its echo;
     // the exchange after that is in step again.
     {{"?X", "error:timeout for command ?X"}, {"?Y", "error:Error with command 'Y'"}, {"?Y", "value:7"}},
     ""},
    {"DuplicatedAnswer",
     [](HostilePeer& p, int fd, int call) { p.Send(fd, call == 0 ? "=X=5\n=X=5\n" : "=X=6\n"); },
     {{"?X", "value:5"}, {"?X", "value:6"}},
     "Unexpected response: =X=5"},
    {"ShiftedAnswer", [](HostilePeer& p, int fd, int) { p.Send(fd, "=Y=7\n"); },
     {{"?X", "error:Error with command 'X'"}, {"?Y", "value:7"}},
     ""},
    {"TwoHundredThousandMessages",
     [](HostilePeer& p, int fd, int) {
         std::string burst;
         for (int i = 0; i < 200000; ++i)
             burst += "#note " + std::to_string(i) + "\n";
         p.Send(fd, burst + "=X=5\n");
     },
     // The flood takes a while to work through (much longer in a sanitizer
     // build); then the device is answered again.
     {{"?X", ""}, {"?Y", "value:7", 30000}},
     "note 199999"},
    {"ClosesMidLine",
     [](HostilePeer& p, int fd, int) {
         p.Send(fd, "=X=");
         shutdown(fd, SHUT_RDWR);
     },
     {{"?X", "error:"}, {"?Y", "error:"}},
     ""},
    {"Resets", [](HostilePeer&, int fd, int) { Reset(fd); }, {{"?X", "error:"}, {"?Y", "error:"}}, ""},
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

}  // namespace

TEST_P(Hostile, SurvivesStaysSmallAndEndsInTime) {
    const HostileCase& c = GetParam();
    LogCapture log;
    int64_t destroyMs = 0;
    long growth = 0;
    {
        auto calls = std::make_shared<int>(0);
        HostilePeer peer([&c, calls](HostilePeer& p, int fd) { c.act(p, fd, (*calls)++); });
        const MemoryWatch memory;
        std::unique_ptr<TeskProtocol> protocol = Open(peer);
        for (const Step& step : c.steps) {
            const Stopwatch patience;
            std::string outcome = Exchange(*protocol, step.command);
            while (outcome.compare(0, step.expected.size(), step.expected) != 0 &&
                   patience.ElapsedMs() < step.patienceMs)
                outcome = Exchange(*protocol, step.command);
            EXPECT_EQ(outcome.compare(0, step.expected.size(), step.expected), 0)
                << step.command << " gave " << outcome.substr(0, 200);
        }
        const Stopwatch watch;
        protocol.reset();
        destroyMs = watch.ElapsedMs();
        growth = memory.Growth();
    }
    EXPECT_LT(destroyMs, kDestroyLimitMs);
#if !VEMO_UNDER_SANITIZER
    // A sanitizer's shadow memory and quarantine of freed blocks say nothing
    // about what the program itself holds.
    EXPECT_LT(growth, kMemoryLimitBytes);
#endif
    if (*c.log) {
        EXPECT_TRUE(log.Contains(c.log)) << log.All().substr(0, 2000);
    }
    for (const std::string& line : log.Lines())
        EXPECT_LT(line.size(), 2000u) << "device text logged whole";
    // A misbehaving device leaves nothing behind that a fresh connection trips over.
    HostilePeer good;
    std::unique_ptr<TeskProtocol> fresh = Open(good);
    EXPECT_EQ(Exchange(*fresh, "?Y"), "value:7");
    RecordProperty("destroy_ms", std::to_string(destroyMs));
    RecordProperty("memory_growth_kb", std::to_string(growth / 1024));
    std::printf("%s: destroyed in %ld ms, memory grew by %ld KB\n", c.name, static_cast<long>(destroyMs),
                growth / 1024);
}

INSTANTIATE_TEST_SUITE_P(Cases, Hostile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

TEST(HostileSilent, APeerThatAcceptsAndStaysSilentFailsTheIdentification) {
    HostilePeer silent(nullptr, true);
    const Stopwatch watch;
    EXPECT_THROW(Open(silent), std::exception);
    HostilePeer good;
    EXPECT_EQ(Exchange(*Open(good), "?Y"), "value:7");
}
