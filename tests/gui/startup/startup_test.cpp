#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <sys/stat.h>

#include "appprocess.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// A private world for one program run: root folder, home and user settings.
// The settings file names a device address where nothing answers, so the
// device search ends quickly in the disconnected view.
class StartupEnv : public ::testing::Test {
protected:
    void SetUp() override {
        chmod(tmp_.Path().c_str(), 0755);
        fs::create_directories(tmp_ / "root/Config");
        fs::create_directories(tmp_ / "home");
        WriteFileText(tmp_ / "root/Config/VemoControl.ini", "[CommSetup]\nconnType=1\nTCPHost=\n");
    }
    std::map<std::string, std::string> Env(const std::string& root) {
        return {{"VEMO_CONTROL_ROOT", root},
                {"HOME", tmp_ / "home"},
                {"XDG_CONFIG_HOME", tmp_ / "home/.config"},
                {"XDG_DATA_HOME", tmp_ / "home/.local/share"},
                {"LANG", "C"},
                {"LANGUAGE", ""},
                {"VEMO_USB_SIM", tmp_ / "no-usb.sock"}};
    }
    // The main window is the large one; message boxes are much smaller.
    static bool IsMainWindow(const AppProcess::Window& w) { return w.width >= 600 && w.height >= 400; }
    // The device search fails here (nothing answers) and says so in a box;
    // answer it so that the program can end cleanly.
    static void DismissErrorBox(AppProcess& app) {
        bool seen = false;
        for (int i = 0; i < 300; ++i) {
            bool open = false;
            for (const auto& w : app.Windows("^Vemo Control$"))
                if (!IsMainWindow(w)) {
                    open = seen = true;
                    app.Key(w, "Return");
                }
            if (seen && !open)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(open ? 500 : 100));
        }
    }

    TempDir tmp_;
};

TEST_F(StartupEnv, ValidRootShowsWindowAndWritesLogHeader) {
    AppProcess app(Env(tmp_ / "root"));
    AppProcess::Window w;
    ASSERT_TRUE(app.WaitForWindow("^Vemo Control$", 15000, &w));
    EXPECT_TRUE(IsMainWindow(w)) << w.width << "x" << w.height;
    const std::string log = ReadFileText(tmp_ / "root/Logs/VemoControl.log");
    const std::string first = log.substr(0, log.find('\n'));
    EXPECT_NE(first.find("Log started on "), std::string::npos) << first;
    EXPECT_NE(first.find("Vemo Control V1.2.0 Build 310 on "), std::string::npos) << first;
    EXPECT_NE(first.find("Linux"), std::string::npos) << "OS description: " << first;
    DismissErrorBox(app);
    app.Terminate();
    EXPECT_EQ(app.WaitForExit(15000), 0);
    const std::string settings = ReadFileText(tmp_ / "home/.config/Vemo Control.conf");
    EXPECT_NE(settings.find("Width="), std::string::npos) << "geometry kept on a clean end:\n" << settings;
}

TEST_F(StartupEnv, ElevenStartsKeepTenLogs) {
    for (int run = 0; run < 11; ++run) {
        AppProcess app(Env(tmp_ / "root"));
        ASSERT_TRUE(app.WaitForWindow("^Vemo Control$", 15000))
            << "run " << run << (app.Running() ? ", still running" : ", ended with " + std::to_string(app.WaitForExit(0)));
        DismissErrorBox(app);
        app.Terminate();
        ASSERT_EQ(app.WaitForExit(15000), 0) << "run " << run;
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp_ / "root/Logs"))
        names.insert(entry.path().filename().string());
    std::set<std::string> expected{"VemoControl.log"};
    for (int n = 1; n <= 9; ++n)
        expected.insert("VemoControl" + std::to_string(n) + ".log");
    EXPECT_EQ(names, expected);
}

// A missing root folder ends the program with an error box and no main window.
TEST_F(StartupEnv, MissingRootShowsOnlyTheErrorBox) {
    AppProcess app(Env(tmp_ / "nowhere"));
    AppProcess::Window box;
    ASSERT_TRUE(app.WaitForWindow("^Vemo Control$", 15000, &box));
    EXPECT_FALSE(IsMainWindow(box)) << box.width << "x" << box.height;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const auto& w : app.Windows("."))
        EXPECT_FALSE(IsMainWindow(w)) << w.width << "x" << w.height;
    // Another test's window may take the key; try again until the box is gone.
    for (int attempt = 0; attempt < 5 && app.Running(); ++attempt) {
        app.Key(box, "Return");
        for (int i = 0; i < 20 && app.Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const int code = app.WaitForExit(10000);
    EXPECT_NE(code, -1) << "the box did not end the program";
    EXPECT_NE(code, 0) << "start-up must fail";
    EXPECT_FALSE(fs::exists(tmp_ / "nowhere"));
}

// A logout or `systemctl stop` sends SIGTERM while the "USB Device not found"
// box waits for an answer: the program ends the box and closes as the close
// box does, keeping its geometry. How long it takes is kept as a property:
// under a sanitizer the leak check at exit alone can take seconds on a busy
// machine, so the bound only tells an end from a hang.
TEST_F(StartupEnv, SigtermWithAnErrorBoxOpenEndsTheProgramCleanly) {
    AppProcess app(Env(tmp_ / "root"));
    bool boxOpen = false;
    for (int i = 0; i < 150 && !boxOpen; ++i) {
        for (const auto& w : app.Windows("^Vemo Control$"))
            boxOpen = boxOpen || !IsMainWindow(w);
        if (!boxOpen)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(boxOpen) << "no error box";
    const auto start = std::chrono::steady_clock::now();
    app.Terminate();
    const int code = app.WaitForExit(15000);
    RecordProperty("seconds_to_exit",
                   std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
    EXPECT_EQ(code, 0) << "not ended (-1) or not cleanly";
    const std::string settings = ReadFileText(tmp_ / "home/.config/Vemo Control.conf");
    EXPECT_NE(settings.find("Width="), std::string::npos) << settings;
}

}  // namespace
