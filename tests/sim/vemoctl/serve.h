/*
 * Helpers for tests of vemoctl serve. Serve starts the tool with a listen port of 0 and learns the
 * real port by polling the tool's stderr for its serving address. Metrics and WaitFor fetch
 * /metrics with HttpGet and turn the text into a sample map with Parse. Parse runs the Prometheus
 * client's own parser under python3, so a malformed exposition fails the test instead of being
 * read loosely.
 */
#pragma once

// vemoctl serve for the tests: started on a port the system chooses, its
// /metrics read over plain HTTP and parsed by the Prometheus client's own
// text parser.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "loopback.h"
#include "simprocess.h"
#include "tempdir.h"
#include "toolprocess.h"
#include "vemoctlrun.h"

namespace servetest {

using Clock = std::chrono::steady_clock;
using Samples = std::map<std::string, double>;  // "name{label=value}" -> value

// Parses the exposition with prometheus_client's own text parser, which
// refuses what the format does not allow.
const char kParser[] = R"PY(
import json, sys
from prometheus_client.parser import text_string_to_metric_families
samples = {}
for family in text_string_to_metric_families(open(sys.argv[1]).read()):
    for s in family.samples:
        labels = ",".join("%s=%s" % kv for kv in sorted(s.labels.items()))
        samples[s.name + ("{" + labels + "}" if labels else "")] = s.value
print(json.dumps(samples))
)PY";

// Sends one request with Connection: close and reads until the server closes, with no timeout. It
// returns only what follows the first blank line, whatever the status. It returns an empty string
// if connect fails or no header end arrives.
inline std::string HttpGet(unsigned short port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback::Address(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        loopback::CloseFd(fd);
        return std::string();
    }
    loopback::SendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<size_t>(n));
    loopback::CloseFd(fd);
    const size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

// Writes the text and the script to a temporary directory and runs python3 on them. On a nonzero
// exit it records a failure showing stderr and the input, then returns an empty map. Keys carry
// sorted, unquoted labels, such as vemo_status_flag{flag=detector_error}.
inline Samples Parse(const std::string& metrics) {
    TempDir tmp;
    WriteFileText(tmp / "metrics.txt", metrics);
    WriteFileText(tmp / "parse.py", kParser);
    const ToolResult parsed = RunTool("/usr/bin/python3", {tmp / "parse.py", tmp / "metrics.txt"});
    EXPECT_EQ(parsed.code, 0) << parsed.err << "\n" << metrics;
    Samples samples;
    if (parsed.code != 0)
        return samples;
    const nlohmann::json json = nlohmann::json::parse(parsed.out);
    for (const auto& [name, value] : json.items())
        samples[name] = value.get<double>();
    return samples;
}

inline std::map<std::string, double> SimRates(SimProcess& sim) {
    std::map<std::string, double> values;
    // Drops the first three characters of the reply, then reads blank-separated name=value items.
    // For example, "a=12.5" gives values["a"] = 12.5.
    std::istringstream in(sim.Control("rates").substr(3));
    for (std::string item; in >> item;)
        values[item.substr(0, item.find('='))] = std::stod(item.substr(item.find('=') + 1));
    return values;
}

// vemoctl serve on a port the system chooses, until the test ends.
class Serve {
public:
    explicit Serve(int devicePort, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = OverPort(devicePort, {"serve", "--listen", "127.0.0.1:0"});
        args.insert(args.end(), extra.begin(), extra.end());
        tool_ = std::make_unique<ToolProcess>(VEMOCTL_PATH, args);
        const auto end = Clock::now() + std::chrono::seconds(10);
        // Stops once the port is known or after ten seconds; if the line never appears, port_
        // stays 0, which tests check before use.
        while (port_ == 0 && Clock::now() < end) {
            const std::string err = tool_->Err();
            const size_t at = err.find("http://127.0.0.1:");
            if (at != std::string::npos)
                port_ = static_cast<unsigned short>(std::stoi(err.substr(at + 17)));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    unsigned short Port() const { return port_; }
    Samples Metrics() const { return Parse(HttpGet(port_, "/metrics")); }
    // Polls /metrics until the sample has the value or the time is up.
    bool WaitFor(const std::string& sample, std::optional<double> value, int seconds) const {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            const Samples now = Parse(HttpGet(port_, "/metrics"));
            // With no value, the sample only has to be present; otherwise the match must be exact.
            if (now.count(sample) && (!value || now.at(sample) == *value))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    }
    bool WaitForSample(const std::string& sample, int seconds) const { return WaitFor(sample, std::nullopt, seconds); }
    ToolProcess& Tool() { return *tool_; }

private:
    std::unique_ptr<ToolProcess> tool_;
    unsigned short port_ = 0;
};

}  // namespace servetest
