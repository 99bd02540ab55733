// The monitoring service's systemd units as systemd reads them, and the
// package's maintainer scripts as dpkg runs them on a machine where systemd
// runs: the units reloaded, running services restarted on an upgrade (the
// instances of the template too), stopped on removal, forgotten on purge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tempdir.h"
#include "toolprocess.h"

namespace fs = std::filesystem;

namespace {

const std::string kPackaging = VEMO_TEST_DATA_DIR "/../../packaging/";

std::vector<std::string> Units() {
    std::vector<std::string> units;
    for (const auto& entry : fs::directory_iterator(kPackaging))
        if (entry.path().extension() == ".service")
            units.push_back(entry.path().filename().string());
    std::sort(units.begin(), units.end());
    return units;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// systemd-analyze on the units as shipped, the program they start taken
// from this build; the template also as an instance.
TEST(ServiceUnits, SystemdFindsNothingToSay) {
    const std::vector<std::string> units = Units();
    ASSERT_EQ(units, (std::vector<std::string>{"vemoctl-serve.service", "vemoctl-serve@.service"}));
    TempDir tmp;
    for (const std::string& unit : units) {
        const std::string text = Replaced(ReadFileText(kPackaging + unit), "/usr/bin/vemoctl", VEMOCTL_PATH);
        std::vector<std::string> names = {unit};
        if (unit.find("@.") != std::string::npos)
            names.push_back(Replaced(unit, "@.", "@lab1."));
        for (const std::string& name : names) {
            WriteFileText(tmp / name, text);
            // The manual page it names is checked where the package installs it.
            const ToolResult verify = RunTool("/usr/bin/systemd-analyze", {"verify", "--man=no", tmp / name});
            EXPECT_EQ(verify.code, 0) << name << "\n" << verify.out << verify.err;
            EXPECT_EQ(verify.out + verify.err, "") << name;
        }
    }
}

namespace {

// Stand-ins for systemd's tools that write down how they were called; the
// template has two instances, lab1 and lab2.
const char kFakeTool[] = R"SH(#!/bin/sh
echo "$(basename "$0") $*" >> "$FAKE_LOG"
case "$*" in
    *list-units*vemoctl-serve@\**)
        echo "vemoctl-serve@lab1.service loaded active running Vemo detector lab1"
        echo "vemoctl-serve@lab2.service loaded active running Vemo detector lab2"
        ;;
esac
exit 0
)SH";

struct ScriptCase {
    const char* what;
    const char* script;
    std::vector<std::string> args;
    std::string called;  // what the stand-ins were asked, one call a line
    bool linksLeft;      // the lab's enable links of instances still there
};

}  // namespace

TEST(MaintainerScripts, ReloadRestartStopAndForgetTheServicesAndTheirInstances) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: the scripts run in a mount namespace of their own, with systemd made to seem running";
    const std::string listUnits =
        "systemctl list-units --plain --no-legend --type=service vemoctl-serve@*.service\n";
    const ScriptCase cases[] = {
        {"first installation: units read, nothing restarted", "postinst", {"configure", ""},
         "systemctl --system daemon-reload\n", true},
        {"upgrade: units read, the running services restarted", "postinst", {"configure", "0.9.0"},
         ("systemctl --system daemon-reload\n" + listUnits +
          "deb-systemd-invoke try-restart vemoctl-serve.service vemoctl-serve@lab1.service "
          "vemoctl-serve@lab2.service\n"),
         true},
        {"removal: the services and instances stopped", "prerm", {"remove"},
         (listUnits + "deb-systemd-invoke stop vemoctl-serve.service vemoctl-serve@lab1.service "
                      "vemoctl-serve@lab2.service\n"),
         true},
        {"upgrade: the old package's prerm leaves them running", "prerm", {"upgrade", "1.1.0"}, "", true},
        {"removal: units forgotten", "postrm", {"remove"}, "systemctl --system daemon-reload\n", true},
        {"purge: units forgotten, the lab's enable links taken", "postrm", {"purge"},
         "systemctl --system daemon-reload\ndeb-systemd-helper purge vemoctl-serve.service\n", false},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        fs::create_directories(tmp / "bin");
        for (const char* tool : {"systemctl", "deb-systemd-invoke", "deb-systemd-helper"}) {
            WriteFileText(tmp / (std::string("bin/") + tool), kFakeTool);
            fs::permissions(tmp / (std::string("bin/") + tool), fs::perms::owner_all);
        }
        std::string args;
        for (const std::string& arg : c.args)
            args += " '" + arg + "'";
        // Inside: /run without udev and with systemd's mark, and the lab's
        // enable links in a /etc/systemd/system of its own.
        const std::string inside =
            "mount -t tmpfs none /run && mkdir -p /run/systemd/system && "
            "mount -t tmpfs none /etc/systemd/system && mkdir /etc/systemd/system/multi-user.target.wants && "
            "ln -s /lib/systemd/system/vemoctl-serve@.service "
            "/etc/systemd/system/multi-user.target.wants/vemoctl-serve@lab1.service && "
            "PATH='" + tmp.Path() + "/bin':$PATH sh '" VEMO_PACKAGING_BUILD_DIR "/" + c.script + "'" + args +
            " && ls /etc/systemd/system/multi-user.target.wants";
        const ToolResult run = RunTool("/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c", inside},
                                       {{"FAKE_LOG", tmp / "called.log"}});
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_EQ(fs::exists(tmp / "called.log") ? ReadFileText(tmp / "called.log") : "", c.called);
        EXPECT_EQ(run.out.find("vemoctl-serve@lab1.service") != std::string::npos, c.linksLeft) << run.out;
    }
}
