/*
 * Checks GetRootFolder's sources in precedence order: VEMO_CONTROL_ROOT first, then RootDir in the
 * machine file under XDG_CONFIG_DIRS, then the folder under XDG_DATA_HOME. It also checks the
 * messages for a missing or unwritable folder, the creation of the config folder and a settings
 * round trip. The fixture points these variables into a fresh temporary folder before each test
 * and removes them after, so no test sees another's setting.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/rootfolder.h"
#include "tempdir.h"

namespace {

const char* const kMissing = "Root folder does not exist.\n\nPlease reinstall the application!";
const char* const kReadOnly = "Root folder is not writeable.\n\nPlease reinstall the application!";

// Points every lookup of the root folder into a temporary world.
class RootFolderEnv : public ::testing::Test {
protected:
    void SetUp() override {
        // Opens the temporary folder to other users, so the unprivileged child of the read-only
        // test can reach folders below it.
        chmod(tmp_.Path().c_str(), 0755);
        setenv("XDG_CONFIG_DIRS", (tmp_ / "etc").c_str(), 1);
        setenv("XDG_DATA_HOME", (tmp_ / "data").c_str(), 1);
        unsetenv("VEMO_CONTROL_ROOT");
    }
    void TearDown() override {
        unsetenv("VEMO_CONTROL_ROOT");
        unsetenv("XDG_CONFIG_DIRS");
        unsetenv("XDG_DATA_HOME");
    }
    // Writes the machine file that names the root folder through RootDir.
    void WriteMachineFile(const std::string& rootDir) {
        std::filesystem::create_directories(tmp_ / "etc/vestrak");
        WriteFileText(tmp_ / "etc/vestrak/Vemo Control.conf", "RootDir=" + rootDir + "\n");
    }
    // Returns the thrown message, or an empty string when nothing was thrown.
    static std::string Message(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    TempDir tmp_;
};

TEST_F(RootFolderEnv, SourcesInOrderOfPrecedenceWithSeparatorAppended) {
    std::filesystem::create_directories(tmp_ / "data/vestrak/Vemo Control");
    std::filesystem::create_directories(tmp_ / "machine");
    std::filesystem::create_directories(tmp_ / "portable");
    // With only the data folder present it is chosen, with a separator appended.
    EXPECT_EQ(GetRootFolder("Vemo Control"), (tmp_ / "data/vestrak/Vemo Control/"));
    WriteMachineFile("");
    EXPECT_EQ(GetRootFolder("Vemo Control"), (tmp_ / "data/vestrak/Vemo Control/")) << "empty RootDir = absent";
    WriteMachineFile(tmp_ / "machine");
    EXPECT_EQ(GetRootFolder("Vemo Control"), (tmp_ / "machine/"));
    // A trailing separator given in the variable is not doubled.
    setenv("VEMO_CONTROL_ROOT", (tmp_ / "portable/").c_str(), 1);
    EXPECT_EQ(GetRootFolder("Vemo Control"), (tmp_ / "portable/")) << "no doubled separator";
}

// The same message applies whether no source names an existing folder or the variable names one
// that is gone.
TEST_F(RootFolderEnv, MissingFolderIsReportedWithReinstallHint) {
    EXPECT_EQ(Message([] { GetRootFolder("Vemo Control"); }), kMissing);
    setenv("VEMO_CONTROL_ROOT", (tmp_ / "gone").c_str(), 1);
    EXPECT_EQ(Message([] { GetRootFolder("Vemo Control"); }), kMissing);
}

// The check asks the system whether this user may write, so it is run as an
// unprivileged user when the tests run as root.
TEST_F(RootFolderEnv, ReadOnlyFolderIsReported) {
    const std::string ro = tmp_ / "readonly";
    std::filesystem::create_directories(ro);
    chmod(ro.c_str(), 0555);
    setenv("VEMO_CONTROL_ROOT", ro.c_str(), 1);
    // The check runs in a child process so that giving up root does not affect the other tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 3 tells the parent that dropping to an unprivileged user failed.
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0)
            _exit(3);
        // _exit skips atexit handlers, so the child leaves at once with 0 for the expected message
        // and 1 otherwise.
        _exit(Message([] { GetRootFolder("Vemo Control"); }) == kReadOnly ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong or no message, 3: could not drop privileges";
}

TEST_F(RootFolderEnv, ConfigFolderIsCreatedOnFirstUse) {
    setenv("VEMO_CONTROL_ROOT", tmp_.Path().c_str(), 1);
    EXPECT_EQ(GetConfigFilePath(), tmp_ / "Config/VemoControl.ini");
    EXPECT_TRUE(std::filesystem::is_directory(tmp_ / "Config"));
}

TEST_F(RootFolderEnv, SettingsFileIsReadAndWrittenBack) {
    const std::string path = tmp_ / "VemoControl.ini";
    {
        auto config = OpenConfigFile(path);
        // A missing file reads as empty settings, so the default is returned.
        EXPECT_EQ(config->Read("/CommSetup/TCPHost", "none"), "none") << "missing file gives empty settings";
        config->Write("/CommSetup/TCPHost", wxString::FromUTF8("gerät.local"));
    }
    const std::string text = ReadFileText(path);
    EXPECT_NE(text.find("[CommSetup]"), std::string::npos);
    EXPECT_NE(text.find("TCPHost=gerät.local"), std::string::npos) << "written as UTF-8";
    auto again = OpenConfigFile(path);
    EXPECT_EQ(again->Read("/CommSetup/TCPHost", ""), wxString::FromUTF8("gerät.local"));
}

}  // namespace
