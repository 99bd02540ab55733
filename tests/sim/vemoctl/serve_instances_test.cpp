// One vemoctl serve per detector on one machine, as the template unit
// vemoctl-serve@.service runs them where systemd runs (this machine may have
// none): each instance's settings file is read as systemd reads an
// EnvironmentFile, the unit's ExecStart is expanded as systemd expands it,
// and two instances serve two detectors, each its own.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "serve.h"
#include "simprocess.h"
#include "tempdir.h"
#include "toolprocess.h"

using namespace servetest;

namespace {

const std::string kUnit = VEMO_TEST_DATA_DIR "/../../packaging/vemoctl-serve@.service";

// The values of a key in the unit's [Service] section, in order.
std::vector<std::string> UnitValues(const std::string& unit, const std::string& key) {
    std::vector<std::string> values;
    std::istringstream in(unit);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            values.push_back(line.substr(key.size() + 1));
    return values;
}

// "A=1 B=" as Environment= gives it: assignments separated by blanks.
void Assignments(const std::string& text, std::map<std::string, std::string>& env) {
    std::istringstream in(text);
    for (std::string item; in >> item;)
        env[item.substr(0, item.find('='))] = item.substr(item.find('=') + 1);
}

// An EnvironmentFile: KEY=VALUE lines, comments, values in double quotes.
void ReadEnvironmentFile(const std::string& path, std::map<std::string, std::string>& env) {
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.find('=') == std::string::npos)
            continue;
        std::string value = line.substr(line.find('=') + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        env[line.substr(0, line.find('='))] = value;
    }
}

// ExecStart's words with "$NAME" replaced by the variable's words (split at
// blanks, as systemd does for an unbraced reference standing alone).
std::vector<std::string> Expand(const std::string& command, const std::map<std::string, std::string>& env) {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;) {
        if (word[0] != '$') {
            words.push_back(word);
            continue;
        }
        const auto found = env.find(word.substr(1));
        std::istringstream value(found == env.end() ? std::string() : found->second);
        for (std::string part; value >> part;)
            words.push_back(part);
    }
    return words;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(VemoctlServeInstances, TwoDetectorsTwoInstancesEachWithItsSettings) {
    const std::string unit = ReadFileText(kUnit);
    const std::vector<std::string> files = UnitValues(unit, "EnvironmentFile");
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].rfind("/etc/default/", 0), 0u) << files[0] << ": a settings file the instance must have";
    const std::vector<std::string> exec = UnitValues(unit, "ExecStart");
    ASSERT_EQ(exec.size(), 1u);

    SimProcess lab1({"--serial", "1111"});
    SimProcess lab2({"--serial", "2222"});
    const unsigned short ports[2] = {loopback::UnusedPort(), loopback::UnusedPort()};
    TempDir etc;
    std::vector<std::unique_ptr<ToolProcess>> instances;
    const struct {
        const char* name;
        SimProcess& sim;
        unsigned short port;
    } labs[] = {{"lab1", lab1, ports[0]}, {"lab2", lab2, ports[1]}};
    const auto settingsFile = [&](const char* instance) {
        return Replaced(Replaced(files[0], "%i", instance), "/etc/default", etc.Path());
    };
    // The settings files as a lab writes them (see /etc/default/vemoctl-serve),
    // both before either instance starts.
    for (const auto& lab : labs) {
        WriteFileText(settingsFile(lab.name),
                      std::string("# ") + lab.name + "\nVEMO_DEVICE_ARGS=\"--host 127.0.0.1 --port " +
                          std::to_string(lab.sim.TcpPort()) + "\"\nVEMO_SERVE_ARGS=\"--listen=127.0.0.1:" +
                          std::to_string(lab.port) + " --alarm=A=1\"\n");
    }
    for (const auto& lab : labs) {
        const std::string file = settingsFile(lab.name);
        std::map<std::string, std::string> env;
        for (const std::string& line : UnitValues(unit, "Environment"))
            Assignments(line, env);
        ReadEnvironmentFile(file, env);
        std::vector<std::string> words = Expand(exec[0], env);
        ASSERT_EQ(words.front(), "/usr/bin/vemoctl");
        words.erase(words.begin());
        instances.push_back(std::make_unique<ToolProcess>(VEMOCTL_PATH, words));
    }
    const auto serial = [](unsigned short port) {
        const Samples m = Parse(HttpGet(port, "/metrics"));
        for (const auto& [name, value] : m)
            if (name.rfind("vemo_device_info{", 0) == 0)
                return name.substr(name.find("serial=") + 7, 4);
        return std::string();
    };
    for (int i = 0; i < 2; ++i) {
        std::string seen;
        for (int tries = 0; tries < 100 && seen.empty(); ++tries) {
            seen = serial(labs[i].port);
            if (seen.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_EQ(seen, i == 0 ? "1111" : "2222") << labs[i].name << ": " << instances[i]->Err();
        const std::string metrics = HttpGet(labs[i].port, "/metrics");
        EXPECT_NE(metrics.find("vemo_alarm_level_cps{channel=\"a\"} 1\n"), std::string::npos) << metrics;
    }
    for (auto& instance : instances) {
        instance->Signal(SIGTERM);
        EXPECT_EQ(instance->Wait(10000), 0) << instance->Err();
    }
}
