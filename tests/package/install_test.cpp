// The Debian package as a user meets it: built by CPack from this build,
// installed with apt-get, the installed programs started from another
// folder, then removed with --purge. It changes the machine while it runs,
// so it needs root and leaves nothing behind, also when a check fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "preconditions.h"
#include "appprocess.h"
#include "simprocess.h"
#include "tempdir.h"
#include "toolprocess.h"

namespace fs = std::filesystem;

namespace {

const char* const kPackage = "vemo-control";
// Left while the package is installed by this test; a run that was killed
// before it could purge is cleaned up by the next one.
const char* const kStamp = "/var/tmp/vemo-control-package-test.installed";
const char* const kSkip = "Package test skipped: ";
const char* const kDesktopFile = "/usr/share/applications/com.brelta_vestrak.VemoControl.desktop";
// Waits for another apt or dpkg run (an engineer's install) to finish.
const char* const kAptWait = "-o DPkg::Lock::Timeout=300 ";

ToolResult Sh(const std::string& script, int timeoutMs = 120000) {
    return RunTool("/bin/sh", {"-c", script}, {{"DEBIAN_FRONTEND", "noninteractive"}, {"LC_ALL", "C.UTF-8"}},
                   timeoutMs);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// dpkg's state of the package: "installed", "half-configured", "config-files",
// ..., or empty when dpkg does not know it.
std::string PackageState() {
    const std::string state =
        Sh(std::string("dpkg-query -W -f='${db:Status-Status}' ") + kPackage + " 2>/dev/null").out;
    return state == "not-installed" ? std::string() : state;
}

bool Installed() {
    return PackageState() == "installed";
}

ToolResult Purge() {
    ToolResult result = Sh(std::string("apt-get remove --purge -y -q ") + kAptWait + kPackage + " 2>&1", 400000);
    if (!PackageState().empty())  // a half-done installation apt refuses to touch
        result.out += Sh(std::string("dpkg --purge ") + kPackage + " 2>&1").out;
    if (PackageState().empty())
        fs::remove(kStamp);
    return result;
}

// Paths of the package (from the .deb, before installing) that did not
// exist yet: after the purge, none of them may be left.
struct World {
    TempDir dir;
    std::string deb;
    std::vector<std::string> newPaths;
    std::vector<std::string> files;  // every file of the package, installed
    std::string skip;
};
World* world = nullptr;

class PackageEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        world = new World;
        if (geteuid() != 0)
            return Skip("installing a package needs root; run the suite as root to include it.");
        if (fs::exists(kStamp))
            Purge();  // left by a run of this test that was killed
        if (!PackageState().empty())
            return Skip("vemo-control is installed on this machine, and the test would remove it.");
        umask(022);
        const ToolResult made = Sh("'" VEMO_CPACK "' --config '" VEMO_BUILD_TREE "/CPackConfig.cmake' -G DEB -B '" +
                                   world->dir.Path() + "' 2>&1", 300000);
        ASSERT_EQ(made.code, 0) << made.out;
        world->deb = Sh("ls " + world->dir.Path() + "/vemo-control_*.deb").out;
        world->deb = world->deb.substr(0, world->deb.find('\n'));
        ASSERT_FALSE(world->deb.empty()) << made.out;
        // dpkg-deb lists "./usr/bin/vemoctl" or "./usr/share/doc/vemo-control/".
        for (std::string path : Lines(Sh("dpkg-deb --fsys-tarfile '" + world->deb + "' | tar -t").out)) {
            path = path.substr(1);
            if (path.size() > 1 && path.back() == '/')
                path.pop_back();
            if (!path.empty() && !fs::exists(fs::symlink_status(path)))
                world->newPaths.push_back(path);
        }
        std::ofstream(kStamp) << "vemo-control installed by the package test\n";
        const ToolResult installed =
            Sh(std::string("apt-get install -y -q --no-install-recommends ") + kAptWait + "'" + world->deb + "' 2>&1",
               400000);
        ASSERT_EQ(installed.code, 0) << installed.out;
        for (const std::string& path : Lines(Sh(std::string("dpkg -L ") + kPackage).out))
            if (fs::is_regular_file(fs::symlink_status(path)))
                world->files.push_back(path);
    }
    void TearDown() override {
        // Also after a failed or half-done installation.
        if (fs::exists(kStamp)) {
            const ToolResult purged = Purge();
            EXPECT_EQ(PackageState(), "") << purged.out;
        }
        delete world;
        world = nullptr;
    }

private:
    void Skip(const std::string& why) {
        // Not worded as a skip, which CTest would take the failure for.
        if (TestsRequireAll())
            FAIL() << "Required by this run (VEMO_TESTS_REQUIRE_ALL), but the package test cannot run: " << why;
        world->skip = kSkip + why;
        GTEST_SKIP() << world->skip;
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new PackageEnvironment);

bool HasFile(const std::string& path) {
    return std::find(world->files.begin(), world->files.end(), path) != world->files.end();
}

// The build's own data, as the program finds it next to its executable.
std::vector<std::string> BuiltFiles(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == suffix)
                names.push_back(entry.path().filename().string());
    return names;
}

TEST(Package, PutsEveryFileWhereTheSystemLooks) {
    std::vector<std::string> expected = {
        "/usr/bin/VemoControl",
        "/usr/bin/vemoctl",
        "/usr/share/vemo-control/locale/de/LC_MESSAGES/VemoControl.mo",
        "/usr/share/vemo-control/app_icon.png",
        "/usr/share/vemo-control/company_logo.png",
        "/lib/udev/rules.d/70-vemo-control.rules",
        kDesktopFile,
        "/usr/share/metainfo/com.brelta_vestrak.VemoControl.metainfo.xml",
        "/usr/share/vemo-control/screenshots/main-window.png",
        "/usr/share/icons/hicolor/scalable/apps/vemo-control.svg",
        "/usr/share/man/man1/VemoControl.1.gz",
        "/usr/share/man/man1/vemoctl.1.gz",
        "/usr/share/bash-completion/completions/vemoctl",
        "/usr/share/doc/vemo-control/copyright",
        "/usr/share/doc/vemo-control/changelog.gz",
        "/usr/share/vemo-control/monitoring/vemo-alerts.yml",
        "/usr/share/vemo-control/monitoring/vemo-dashboard.json",
    };
    for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"})
        expected.push_back(std::string("/usr/share/icons/hicolor/") + size + "/apps/vemo-control.png");
    // Help files and the language list, however many this build has.
    for (const std::string& name : BuiltFiles(VEMO_BIN_DIR, ".chm"))
        expected.push_back("/usr/share/vemo-control/" + name);
    for (const std::string& name : BuiltFiles(VEMO_SOURCE_TREE "/VemoControl/resources", ".xml"))
        expected.push_back("/usr/share/vemo-control/" + name);
    // Services arrive disabled; their settings files are the lab's to edit.
    const std::string conffiles = Sh(std::string("dpkg-query -W -f='${Conffiles}' ") + kPackage).out;
    for (const std::string& name : BuiltFiles(VEMO_SOURCE_TREE "/packaging", ".service")) {
        expected.push_back("/lib/systemd/system/" + name);
        EXPECT_FALSE(fs::exists("/etc/systemd/system/multi-user.target.wants/" + name)) << name;
    }
    for (const std::string& name : BuiltFiles(VEMO_SOURCE_TREE "/packaging", ".default")) {
        const std::string path = "/etc/default/" + fs::path(name).stem().string();
        expected.push_back(path);
        EXPECT_NE(conffiles.find(path + " "), std::string::npos) << conffiles;
    }
    for (const std::string& path : expected)
        EXPECT_TRUE(HasFile(path)) << path;
    const ToolResult depends = Sh("dpkg-deb -f '" + world->deb + "' Depends");
    for (const char* library : {"libc6", "libwxgtk3.2-1", "libwxbase3.2-1", "libhidapi-hidraw0", "libusb-1.0-0",
                                "libtinyxml2-9"})
        EXPECT_NE(depends.out.find(library), std::string::npos) << "dpkg-shlibdeps: " << depends.out;
}

TEST(Package, PassesLintianAndTheDesktopValidators) {
    const ToolResult lint = Sh("lintian --no-tag-display-limit '" + world->deb + "' 2>&1", 300000);
    RecordProperty("lintian", lint.out);
    std::cout << "lintian:\n" << lint.out;
    for (const std::string& line : Lines(lint.out))
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_EQ(lint.code, 0) << lint.out;
    const ToolResult desktop =
        Sh(std::string("desktop-file-validate ") + kDesktopFile + " 2>&1");
    EXPECT_EQ(desktop.code, 0) << desktop.out;
    EXPECT_EQ(desktop.out, "");
    const ToolResult appstream =
        Sh("appstreamcli validate --no-net /usr/share/metainfo/com.brelta_vestrak.VemoControl.metainfo.xml 2>&1");
    EXPECT_EQ(appstream.code, 0) << appstream.out;
}

// The monitoring service as systemd reads it, and its alerting rules as
// Prometheus reads them, from where the package put them.
TEST(Package, ServiceUnitAndAlertRulesPassTheirTools) {
    TempDir instances;
    for (const std::string& name : BuiltFiles(VEMO_SOURCE_TREE "/packaging", ".service")) {
        const ToolResult verify = Sh("systemd-analyze verify /lib/systemd/system/" + name + " 2>&1");
        EXPECT_EQ(verify.code, 0) << name << "\n" << verify.out;
        EXPECT_EQ(verify.out, "") << name;
        // A template also as the instance a lab enables, named by a link to it.
        const size_t at = name.find("@.");
        if (at == std::string::npos)
            continue;
        const std::string instance = instances / (name.substr(0, at + 1) + "lab1" + name.substr(at + 1));
        fs::create_symlink("/lib/systemd/system/" + name, instance);
        const ToolResult verifyInstance = Sh("systemd-analyze verify '" + instance + "' 2>&1");
        EXPECT_EQ(verifyInstance.code, 0) << instance << "\n" << verifyInstance.out;
        EXPECT_EQ(verifyInstance.out, "") << instance;
    }
    EXPECT_TRUE(HasFile("/lib/systemd/system/vemoctl-serve@.service"));
    const ToolResult rules = Sh("promtool check rules /usr/share/vemo-control/monitoring/vemo-alerts.yml 2>&1");
    EXPECT_EQ(rules.code, 0) << rules.out;
    EXPECT_NE(rules.out.find("SUCCESS: 8 rules found"), std::string::npos) << rules.out;
}

// The manual page names every command and every option that the installed
// tool's own help lists.
TEST(Package, ManualPageCoversEveryCommandAndOption) {
    const std::string page = Sh("zcat /usr/share/man/man1/vemoctl.1.gz").out;
    ASSERT_FALSE(page.empty());
    auto documented = [&page](const std::string& word) {
        std::string escaped;
        for (char c : word)
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        return page.find(escaped) != std::string::npos;
    };
    const std::string help = Sh("cd / && vemoctl --help").out;
    std::vector<std::string> commands;
    bool inCommands = false;
    for (const std::string& line : Lines(help)) {
        if (line == "Commands:" || line == "Options:") {
            inCommands = line == "Commands:";
            continue;
        }
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (inCommands && line.rfind("  ", 0) == 0)
            commands.push_back(first);
    }
    ASSERT_GE(commands.size(), 9u) << help;
    std::vector<std::string> helps = {help};
    for (const std::string& command : commands) {
        EXPECT_TRUE(documented("\\fB" + command) || documented(".B " + command) || documented(".BR " + command) ||
                    documented(".BI " + command) || documented(".BI \"" + command))
            << command;
        helps.push_back(Sh("cd / && vemoctl " + command + " --help").out);
    }
    for (const std::string& text : helps) {
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            const auto option = word.find("--");
            if (option != 0)
                continue;
            std::string name = word.substr(0, word.find_first_of("=,]<\")"));
            EXPECT_TRUE(documented(name)) << name;
        }
    }
    for (const char* code : {".B 0", ".B 1", ".B 2"})
        EXPECT_TRUE(documented(code)) << code;
}

TEST(Package, CommandLineToolAnswersFromAnyFolder) {
    const std::string version = Sh("dpkg-deb -f '" + world->deb + "' Version").out;
    const ToolResult answer = Sh("cd / && vemoctl --version");
    EXPECT_EQ(answer.code, 0);
    EXPECT_NE(answer.out.find(version.substr(0, version.find('\n'))), std::string::npos) << answer.out;
    // German texts come from the installed catalogue.
    const ToolResult german = Sh("cd / && vemoctl --lang de show --help");
    EXPECT_NE(german.out.find("diese Hilfe anzeigen"), std::string::npos) << german.out;
    const ToolResult unknown = Sh("cd / && vemoctl --lang de nonsense");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("Unbekannter Befehl: nonsense"), std::string::npos) << unknown.err;
}

TEST(Package, CompletesCommandsOptionsAndFiles) {
    if (!fs::exists("/usr/share/bash-completion/bash_completion"))
        VEMO_SKIP_OR_FAIL("bash-completion is not installed");
    TempDir folder;
    fs::create_directories(folder / "sub");
    for (const char* name : {"fw.hex", "notes.txt", "set.par", "rates.csv"})
        WriteFileText(folder / name, "");
    struct Case {
        std::string line;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"vemoctl pa", "params"},
        {"vemoctl params ", "load save"},
        {"vemoctl params load ", "set.par sub"},
        {"vemoctl --lang ", "de en"},
        {"vemoctl --host h cal", "calibrate"},
        {"vemoctl calibrate --", "--accept --count-time --energy --help --isotope"},
        {"vemoctl --ver", "--verbose --version"},
        {"vemoctl hex ", "fw.hex sub"},
        {"vemoctl stream --csv ", "rates.csv sub"},
    };
    for (const Case& c : cases) {
        const std::string script = "cd '" + folder.Path() + "' && . /usr/share/bash-completion/bash_completion; "
                                   ". /usr/share/bash-completion/completions/vemoctl; "
                                   "COMP_LINE='" + c.line + "'; COMP_POINT=${#COMP_LINE}; "
                                   "read -ra COMP_WORDS <<< \"$COMP_LINE\"; "
                                   "[ \"${COMP_LINE% }\" != \"$COMP_LINE\" ] && COMP_WORDS+=(''); "
                                   "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vemoctl; "
                                   "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '";
        const ToolResult result = RunTool("/bin/bash", {"-c", script});
        EXPECT_EQ(result.out, c.expected + " ") << c.line << "\n" << result.err;
    }
}

std::string DesktopKey(const std::string& key) {
    for (const std::string& line : Lines(ReadFileText(kDesktopFile)))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return std::string();
}

// The installed program, started from a folder that is not the build tree,
// finds its German catalogue below /usr/share and connects to the device.
TEST(Package, InstalledProgramShowsItsWindowInGerman) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under Xvfb (scripts/test.sh)";
    // Started as the desktop menu starts it: the entry's command, found on PATH.
    const std::string program = Sh("command -v " + DesktopKey("Exec")).out;
    ASSERT_EQ(program, "/usr/bin/VemoControl\n");
    SimProcess sim;
    TempDir tmp;
    chmod(tmp.Path().c_str(), 0755);
    fs::create_directories(tmp / "root/Config");
    fs::create_directories(tmp / "home");
    fs::create_directories(tmp / "elsewhere");
    WriteFileText(tmp / "root/Config/VemoControl.ini",
                  "[CommSetup]\nconnType=1\nTCPHost=\n");
    AppProcess app({{"VEMO_CONTROL_ROOT", tmp / "root"},
                    {"HOME", tmp / "home"},
                    {"XDG_CONFIG_HOME", tmp / "home/.config"},
                    {"XDG_DATA_HOME", tmp / "home/.local/share"},
                    {"LANG", "de_DE.UTF-8"},
                    {"LANGUAGE", ""},
                    {"LC_ALL", ""},
                    {"VEMO_USB_SIM", sim.UsbSocket()}},
                   program.substr(0, program.size() - 1), tmp / "elsewhere");
    AppProcess::Window window;
    ASSERT_TRUE(app.WaitForWindow("^Vemo Control$", 20000, &window));
    EXPECT_GE(window.width, 600);
    // Docks match the window to the menu entry by its class.
    const std::string windowClass = RunCommand("xprop -id " + std::to_string(window.id) + " WM_CLASS");
    EXPECT_NE(windowClass.find("\"" + DesktopKey("StartupWMClass") + "\""), std::string::npos) << windowClass;
    bool connected = false;
    for (int i = 0; i < 150 && !connected; ++i) {
        connected = ReadFileText(tmp / "root/Logs/VemoControl.log").find("Detector found") != std::string::npos;
        if (!connected)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(connected) << ReadFileText(tmp / "root/Logs/VemoControl.log");
    if (const char* shots = std::getenv("VEMO_SCREENSHOT_DIR")) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        RunCommand("import -window " + std::to_string(window.id) + " '" + std::string(shots) +
                   "/package-installed-de.png'");
    }
    app.Terminate();
    EXPECT_EQ(app.WaitForExit(15000), 0);
    // The language is remembered only once its catalogue has loaded.
    const std::string settings = ReadFileText(tmp / "home/.config/Vemo Control.conf");
    EXPECT_NE(settings.find("Language=de_DE"), std::string::npos) << settings;
}

// Runs last: the purge takes every file and every folder the package made.
TEST(Package, RemovePurgeLeavesNothingBehind) {
    ASSERT_TRUE(Installed());
    const ToolResult purged = Purge();
    ASSERT_EQ(purged.code, 0) << purged.out;
    EXPECT_EQ(PackageState(), "");
    ASSERT_GT(world->newPaths.size(), 20u);
    for (const std::string& path : world->newPaths)
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    EXPECT_FALSE(fs::exists("/usr/share/vemo-control"));
}

}  // namespace
