// The alerting rules and the Grafana dashboard shipped for a lab's
// Prometheus: the rules pass their unit tests in promtool, and both name
// only metrics that vemoctl serve exposes.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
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

// The rules' text with one rule's expression (its "expr:" line and the
// lines that continue it) replaced; empty when the rule is not found.
[[maybe_unused]] std::string WithExpression(const std::string& rules, const std::string& rule, const std::string& expr) {
    std::istringstream in(rules);
    std::string out;
    bool inRule = false;
    bool replacing = false;
    bool replaced = false;
    for (std::string line; std::getline(in, line);) {
        const size_t indent = line.find_first_not_of(' ');
        if (replacing && (indent == std::string::npos || indent > 8))
            continue;  // a continuation of the expression replaced
        replacing = false;
        if (line.find("- alert: ") != std::string::npos || line.find("- record: ") != std::string::npos)
            inRule = line.substr(line.find(": ") + 2) == rule;
        if (inRule && !replaced && line.rfind("        expr:", 0) == 0) {
            out += "        expr: " + expr + "\n";
            replacing = replaced = true;
            continue;
        }
        out += line + "\n";
    }
    return replaced ? out : std::string();
}

}  // namespace

#ifndef VEMO_RULES_CHECKED_IN_NORMAL_BUILD
TEST(MonitoringFiles, AlertRulesPassTheirUnitTests) {
    ASSERT_EQ(access(kPromtool, X_OK), 0) << kPromtool << ": the package prometheus (scripts/install-deps.sh)";
    const ToolResult result = RunTool(kPromtool, {"test", "rules", VEMO_TEST_DATA_DIR "/monitoring/vemo-alerts.test.yml",
                                                  VEMO_TEST_DATA_DIR "/monitoring/vemo-alerts-long.test.yml"});
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("FAILED"), std::string::npos) << result.out << result.err;
    const size_t first = result.out.find("SUCCESS");
    EXPECT_NE(result.out.find("SUCCESS", first + 1), std::string::npos) << "both files pass\n" << result.out;
    const ToolResult check = RunTool(kPromtool, {"check", "rules", kMonitoring + "vemo-alerts.yml"});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("SUCCESS: 8 rules found"), std::string::npos) << check.out;
}

// The unit tests catch a broken rule: each rule's expression in turn made
// one that never holds, then one that always holds without the detector's
// labels, fails them. One promtool run takes every broken copy, each with
// copies of the unit test files that read it.
TEST(MonitoringFiles, EachBrokenRuleFailsItsUnitTests) {
    ASSERT_EQ(access(kPromtool, X_OK), 0) << kPromtool << ": the package prometheus (scripts/install-deps.sh)";
    const std::string rules = ReadFileText(kMonitoring + "vemo-alerts.yml");
    std::vector<std::string> names;
    const std::regex rule("- (alert|record): (\\S+)");
    for (auto it = std::sregex_iterator(rules.begin(), rules.end(), rule); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[2]);
    ASSERT_EQ(names.size(), 8u);
    TempDir tmp;
    std::vector<std::string> args = {"test", "rules"};
    std::vector<std::string> what;  // per test file given: the rule and how it is broken
    for (const std::string& name : names) {
        for (const char* broken : {"vector(1) == 0", "vector(1)"}) {
            const std::string mutated = WithExpression(rules, name, broken);
            ASSERT_FALSE(mutated.empty()) << name;
            const std::string tag = std::to_string(what.size() / 2);
            WriteFileText(tmp / ("broken" + tag + ".yml"), mutated);
            for (const char* file : {"vemo-alerts.test.yml", "vemo-alerts-long.test.yml"}) {
                std::string tests = ReadFileText(std::string(VEMO_TEST_DATA_DIR "/monitoring/") + file);
                const std::string shipped = "../../../packaging/monitoring/vemo-alerts.yml";
                ASSERT_NE(tests.find(shipped), std::string::npos) << file;
                tests.replace(tests.find(shipped), shipped.size(), "broken" + tag + ".yml");
                WriteFileText(tmp / (tag + "-" + file), tests);
                args.push_back(tmp / (tag + "-" + file));
                what.push_back(name + " as " + broken);
            }
        }
    }
    // promtool names each file on standard output and its failures on
    // standard error: one stream keeps them in order.
    std::string command = kPromtool;
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    const ToolResult result = RunTool("/bin/sh", {"-c", command + " 2>&1"}, {}, 120000);
    EXPECT_NE(result.code, 0);
    // Per file "Unit Testing:  <file>", then SUCCESS or FAILED with what
    // was expected ("exp:[") and what came.
    std::map<std::string, bool> failed;
    std::istringstream out(result.out);
    std::string current;
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("Unit Testing:", 0) == 0)
            current = line.substr(line.find_last_of(' ') + 1);
        else if (line.find("exp:[") != std::string::npos)
            failed[current] = true;
    }
    for (size_t i = 0; i < what.size(); i += 2)
        EXPECT_TRUE(failed[args[2 + i]] || failed[args[3 + i]]) << what[i] << " passes the unit tests";
}
#endif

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
                               "vemo_high_voltage_volts", "vemo_live_data", "vemo_alarm_level_cps"})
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

// A stat panel shows one value: asked over the dashboard's time range it
// shows the last one there, however old, long after vemoctl serve stopped.
// Each asks for the present value only (an instant query), which
// Prometheus gives no more once the series has gone.
TEST(MonitoringFiles, StatPanelsAskForThePresentValueOnly) {
    const nlohmann::json dashboard = nlohmann::json::parse(ReadFileText(kMonitoring + "vemo-dashboard.json"));
    size_t stats = 0;
    for (const auto& panel : dashboard["panels"]) {
        if (panel["type"] != "stat")
            continue;
        ++stats;
        for (const auto& target : panel["targets"]) {
            EXPECT_EQ(target.value("instant", false), true) << panel["title"];
            EXPECT_EQ(target.value("range", true), false) << panel["title"];
        }
        EXPECT_EQ(panel["options"]["graphMode"], "none") << panel["title"] << ": a sparkline needs a range";
        EXPECT_FALSE(panel["fieldConfig"]["defaults"].value("noValue", "").empty()) << panel["title"];
    }
    EXPECT_EQ(stats, 2u);
}
