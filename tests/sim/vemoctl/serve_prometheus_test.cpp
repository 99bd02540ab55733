// vemoctl serve checked by the tools of the ecosystem it serves: promtool
// lints /metrics, and a real Prometheus server (Debian's package, started
// here on a free loopback port with a data folder of its own) scrapes it
// against vemo-sim once a second while slow clients hold connections: no
// scrape fails, its rate() over the raw counts agrees with the simulator's
// true rate seen through the dead time, the shipped rules load and every
// query of the shipped dashboard finds its series.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "dashboardqueries.h"
#include "loopback.h"
#include "serve.h"
#include "simprocess.h"
#include "tempdir.h"
#include "toolprocess.h"

using namespace servetest;

namespace {

// From Debian's prometheus package.
const char* const kPrometheus = "/usr/bin/prometheus";
const char* const kPromtool = "/usr/bin/promtool";
const std::string kMonitoring = VEMO_TEST_DATA_DIR "/../../packaging/monitoring/";

std::string UrlEncoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// HTTP/1.0, so that the server sends the body as it is, not in chunks.
std::string Get(unsigned short port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback::Address(port);
    std::string reply;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        loopback::SendAll(fd, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")) {
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, static_cast<size_t>(n));
    }
    loopback::CloseFd(fd);
    const size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

// A Prometheus server of the test's own, scraping one target every second
// with the shipped alerting rules loaded.
class Prometheus {
public:
    explicit Prometheus(unsigned short target) : port_(loopback::UnusedPort()) {
        WriteFileText(dir_ / "prometheus.yml",
                      "global:\n"
                      "  scrape_interval: 1s\n"
                      "  scrape_timeout: 1s\n"
                      "  evaluation_interval: 1s\n"
                      "rule_files:\n"
                      "  - '" + kMonitoring + "vemo-alerts.yml'\n"
                      "scrape_configs:\n"
                      "  - job_name: vemo\n"
                      "    static_configs:\n"
                      "      - targets: ['127.0.0.1:" + std::to_string(target) + "']\n");
        server_ = std::make_unique<ToolProcess>(
            kPrometheus, std::vector<std::string>{"--config.file=" + dir_ / "prometheus.yml",
                                                  "--storage.tsdb.path=" + dir_ / "data",
                                                  "--web.listen-address=127.0.0.1:" + std::to_string(port_),
                                                  "--log.level=warn"});
    }
    ~Prometheus() {
        server_->Signal(SIGTERM);
        server_->Wait(10000);
    }

    bool WaitReady(int seconds) const {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            if (Get(port_, "/-/ready").find("Ready") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The answer's "data" of GET /api/v1/<what>; null when it failed.
    nlohmann::json Api(const std::string& what) const {
        const std::string body = Get(port_, "/api/v1/" + what);
        const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
        if (reply.is_discarded() || reply.value("status", "") != "success") {
            ADD_FAILURE() << what << ": " << body;
            return nullptr;
        }
        return reply["data"];
    }
    // The instant vector of a query: one entry per series.
    nlohmann::json Query(const std::string& query) const {
        const nlohmann::json data = Api("query?query=" + UrlEncoded(query));
        return data.is_null() ? nlohmann::json::array() : data["result"];
    }
    // The value of a query that gives one series; NaN when it gives none.
    double Value(const std::string& query) const {
        const nlohmann::json result = Query(query);
        if (result.size() != 1)
            return std::nan("");
        return std::stod(result[0]["value"][1].get<std::string>());
    }
    std::string Err() const { return server_->Err(); }

private:
    TempDir dir_;
    unsigned short port_;
    std::unique_ptr<ToolProcess> server_;
};

// Clients that hold connections with a request never finished: one byte
// now and then.
class SlowClients {
public:
    // From ten addresses, each within its share of the server's places.
    SlowClients(unsigned short port, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = loopback::ConnectFrom(10 + i % 10, port);
            if (fd >= 0)
                fds_.push_back(fd);
        }
        Trickle();
    }
    ~SlowClients() {
        for (int fd : fds_)
            loopback::CloseFd(fd);
    }
    void Trickle() {
        static const std::string request = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
        for (int fd : fds_)
            send(fd, &request[step_ % request.size()], 1, MSG_NOSIGNAL);
        ++step_;
    }
    size_t Count() const { return fds_.size(); }

private:
    std::vector<int> fds_;
    size_t step_ = 0;
};

}  // namespace

TEST(VemoctlServePrometheus, ScrapedOnceASecondThroughSlowClients) {
    ASSERT_EQ(access(kPrometheus, X_OK), 0) << kPrometheus << ": the package prometheus (scripts/install-deps.sh)";
    SimProcess sim({"--seed", "11"});
    // An alarm level far above the rate: the dashboard draws it, none sounds.
    Serve serve(sim.TcpPort(), {"--alarm", "A=100000"});
    ASSERT_NE(serve.Port(), 0) << serve.Tool().Err();
    Prometheus prometheus(serve.Port());
    ASSERT_TRUE(serve.WaitFor("vemo_connected", 1, 20)) << serve.Tool().Err();
    ASSERT_TRUE(prometheus.WaitReady(20)) << prometheus.Err();
    const std::string job = "{job=\"vemo\"}";
    const auto scraped = Clock::now() + std::chrono::seconds(10);
    while (prometheus.Value("up" + job) != 1 && Clock::now() < scraped)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(prometheus.Value("up" + job), 1) << prometheus.Err();

    // Ten seconds of scrapes while 300 clients trickle their requests.
    constexpr int kWindow = 10;
    SlowClients slow(serve.Port(), 300);
    EXPECT_EQ(slow.Count(), 300u);
    const auto start = Clock::now();
    for (int second = 1; second <= kWindow + 1; ++second) {
        std::this_thread::sleep_until(start + std::chrono::seconds(second));
        if (second % 2 == 0)
            slow.Trickle();
    }

    // promtool's linter on what the server serves, every family present.
    {
        TempDir tmp;
        WriteFileText(tmp / "metrics.txt", HttpGet(serve.Port(), "/metrics"));
        EXPECT_NE(ReadFileText(tmp / "metrics.txt").find("vemo_rate_sigma_cps{"), std::string::npos);
        const ToolResult lint = RunTool("/bin/sh", {"-c", std::string(kPromtool) + " check metrics < '" +
                                                              tmp / "metrics.txt" + "'"});
        EXPECT_EQ(lint.code, 0) << lint.out << lint.err;
        EXPECT_EQ(lint.out + lint.err, "");
    }

    const std::string window = "[" + std::to_string(kWindow) + "s]";
    EXPECT_EQ(prometheus.Value("min_over_time(up" + job + window + ")"), 1) << "a scrape failed";
    EXPECT_GE(prometheus.Value("count_over_time(up" + job + window + ")"), kWindow - 1) << "not once a second";
    std::printf("scrapes in %d s: %.0f, slowest %.3f s\n", kWindow,
                prometheus.Value("count_over_time(up" + job + window + ")"),
                prometheus.Value("max_over_time(scrape_duration_seconds" + job + window + ")"));

    // The raw counts grow at the true rate thinned by the dead time; over
    // the window Poisson statistics allow four standard deviations, and the
    // 0.1 s records at either end of the window a little more.
    const auto truth = SimRates(sim);
    const double seen = truth.at("cnta") * truth.at("live");
    const double rate = prometheus.Value("rate(vemo_counts_total{job=\"vemo\",channel=\"a\"}" + window + ")");
    const double span = kWindow - 1;
    const double allowed = 4 * std::sqrt(seen * span) / span + seen * 0.2 / span;
    EXPECT_NEAR(rate, seen, allowed);
    std::printf("rate() %.1f cps, true rate through the dead time %.1f cps (allowed +-%.1f)\n", rate, seen, allowed);

    // The shipped rules loaded and evaluate.
    const nlohmann::json rules = prometheus.Api("rules");
    size_t healthy = 0;
    for (const auto& group : rules["groups"]) {
        for (const auto& rule : group["rules"]) {
            EXPECT_EQ(rule.value("health", ""), "ok") << rule.dump();
            ++healthy;
        }
    }
    EXPECT_EQ(healthy, 8u) << rules.dump();

    // Each query of the shipped dashboard, for this detector, finds series.
    const nlohmann::json dashboard = nlohmann::json::parse(ReadFileText(kMonitoring + "vemo-dashboard.json"));
    for (std::string query : DashboardQueries(dashboard["panels"])) {
        query = std::regex_replace(query, std::regex("\\$job"), "vemo");
        query = std::regex_replace(query, std::regex("\\$instance"), "127.0.0.1:" + std::to_string(serve.Port()));
        query = std::regex_replace(query, std::regex("\\$__rate_interval"), "4s");
        EXPECT_FALSE(prometheus.Query(query).empty()) << query;
    }
}

// Once vemoctl serve stops, the dashboard's stat panels show nothing rather
// than the last value: their queries, asked for the present value as the
// panels ask, find no series once Prometheus has seen the scrape fail,
// while the last value over the time range is still there to be shown.
TEST(VemoctlServePrometheus, StatPanelsShowNothingOnceServeStops) {
    ASSERT_EQ(access(kPrometheus, X_OK), 0) << kPrometheus << ": the package prometheus (scripts/install-deps.sh)";
    SimProcess sim;
    auto serve = std::make_unique<Serve>(sim.TcpPort());
    ASSERT_NE(serve->Port(), 0) << serve->Tool().Err();
    const std::string instance = "127.0.0.1:" + std::to_string(serve->Port());
    Prometheus prometheus(serve->Port());
    ASSERT_TRUE(serve->WaitFor("vemo_live_data", 1, 20)) << serve->Tool().Err();
    ASSERT_TRUE(prometheus.WaitReady(20)) << prometheus.Err();
    const nlohmann::json dashboard = nlohmann::json::parse(ReadFileText(kMonitoring + "vemo-dashboard.json"));
    std::vector<std::string> stats;
    for (const auto& panel : dashboard["panels"])
        if (panel["type"] == "stat")
            for (std::string query : DashboardQueries(panel["targets"])) {
                query = std::regex_replace(query, std::regex("\\$job"), "vemo");
                query = std::regex_replace(query, std::regex("\\$instance"), instance);
                stats.push_back(query);
            }
    ASSERT_EQ(stats.size(), 2u);
    const auto end = Clock::now() + std::chrono::seconds(15);
    while (prometheus.Value(stats[0]) != 2 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(prometheus.Value(stats[0]), 2) << "connected with live data";
    EXPECT_EQ(prometheus.Value(stats[1]), 700);

    serve->Tool().Signal(SIGTERM);
    EXPECT_EQ(serve->Tool().Wait(10000), 0) << serve->Tool().Err();
    const auto down = Clock::now() + std::chrono::seconds(15);
    while (prometheus.Value("up{job=\"vemo\"}") != 0 && Clock::now() < down)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(prometheus.Value("up{job=\"vemo\"}"), 0) << prometheus.Err();
    for (const std::string& query : stats) {
        EXPECT_TRUE(prometheus.Query(query).empty()) << query << " still gives a value";
        EXPECT_FALSE(prometheus.Query("last_over_time((" + query + ")[1h:1s])").empty())
            << query << ": the old value, which a range query would show, is not in the store";
    }
}
