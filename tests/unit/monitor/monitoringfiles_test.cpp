// The alerting rules and the Grafana dashboard shipped for a lab's
// Prometheus: the rules pass their unit tests in promtool, and both name
// only metrics that vemoctl serve exposes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <unistd.h>
#include <string>
#include <vector>

#include "dashboardqueries.h"
#include "monitor/monitorsnapshot.h"
#include "tempdir.h"
#include "toolprocess.h"

namespace {

const std::string kMonitoring = VEMO_TEST_DATA_DIR "/../../packaging/monitoring/";
// From Debian's prometheus package.
const char* const kPromtool = "/usr/bin/promtool";

// Every family /metrics can have, from a snapshot in which all are present.
std::set<std::string> ExposedMetrics() {
    MonitorSnapshot s;
    s.connected = s.live = s.haveRates = s.haveStatus = s.haveDevice = true;
    s.lastRecordTime = 1797184258;
    s.alarmLevel[0] = 1500;
    const std::string text = MetricsText(s);
    std::set<std::string> names;
    const std::regex type("# TYPE (\\w+) ");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), type); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// The metric names a PromQL expression reads: what remains after strings,
// label matchers, ranges and label lists are taken out, less functions and
// keywords.
std::set<std::string> MetricsIn(std::string expr) {
    for (const char* pattern : {"\"[^\"]*\"", "\\{[^}]*\\}", "\\[[^\\]]*\\]",
                                "\\b(on|ignoring|by|without|group_left|group_right)\\s*\\([^)]*\\)"})
        expr = std::regex_replace(expr, std::regex(pattern), " ");
    static const std::set<std::string> keywords = {"and", "or", "unless", "offset", "bool"};
    std::set<std::string> names;
    const std::regex identifier("[A-Za-z_:][A-Za-z0-9_:]*(\\s*\\()?");
    for (auto it = std::sregex_iterator(expr.begin(), expr.end(), identifier); it != std::sregex_iterator(); ++it)
        if (!(*it)[1].matched && !keywords.count((*it)[0]))
            names.insert((*it)[0]);
    return names;
}

}  // namespace

TEST(MonitoringFiles, AlertRulesPassTheirUnitTests) {
    ASSERT_EQ(access(kPromtool, X_OK), 0) << kPromtool << ": the package prometheus (scripts/install-deps.sh)";
    const ToolResult result = RunTool(kPromtool, {"test", "rules", VEMO_TEST_DATA_DIR "/monitoring/vemo-alerts.test.yml"});
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("SUCCESS"), std::string::npos) << result.out << result.err;
    const ToolResult check = RunTool(kPromtool, {"check", "rules", kMonitoring + "vemo-alerts.yml"});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("SUCCESS: 6 rules found"), std::string::npos) << check.out;
}

TEST(MonitoringFiles, DashboardAndRulesReadOnlyExposedMetrics) {
    std::set<std::string> known = ExposedMetrics();
    ASSERT_EQ(known.size(), 13u);
    EXPECT_TRUE(known.count("vemo_counts_total"));
    known.insert("up");  // the scrape's own
    const nlohmann::json dashboard = nlohmann::json::parse(ReadFileText(kMonitoring + "vemo-dashboard.json"));
    const std::vector<std::string> queries = DashboardQueries(dashboard["panels"]);
    ASSERT_GE(queries.size(), 10u);
    std::set<std::string> read;
    for (const std::string& query : queries) {
        const std::set<std::string> names = MetricsIn(query);
        EXPECT_FALSE(names.empty()) << query;
        for (const std::string& name : names) {
            EXPECT_TRUE(known.count(name)) << name << " in " << query;
            read.insert(name);
        }
    }
    for (const char* needed : {"vemo_rate_cps", "vemo_rate_sigma_cps", "vemo_alarm", "vemo_connected",
                               "vemo_high_voltage_volts"})
        EXPECT_TRUE(read.count(needed)) << needed << " not on the dashboard";
    // The template variables list the detectors by a metric every one has.
    for (const auto& variable : dashboard["templating"]["list"]) {
        if (variable["type"] == "query") {
            EXPECT_NE(variable["definition"].get<std::string>().find("vemo_connected"), std::string::npos);
        }
    }
    // The rules: every vemo_ name they use.
    const std::string rules = ReadFileText(kMonitoring + "vemo-alerts.yml");
    const std::regex vemo("\\bvemo_\\w+");
    size_t used = 0;
    for (auto it = std::sregex_iterator(rules.begin(), rules.end(), vemo); it != std::sregex_iterator(); ++it, ++used)
        EXPECT_TRUE(known.count((*it)[0])) << (*it)[0];
    EXPECT_GE(used, 6u);
}
