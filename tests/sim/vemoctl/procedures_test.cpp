// vemoctl background and calibrate against the simulated device: their
// progress lines and results, what --accept writes, and Ctrl-C as Abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tempdir.h"
#include "vemoctlrun.h"

namespace {

// The background of the window test, ten times faster: channel A passes
// 10000 counts after about 105 s of simulated time.
const std::vector<std::string> kBackgroundSim = {
    "--seed", "31", "--speed", "10", "--source", "none", "--bkg-rate", "95", "--param", "LLCHA=0",
    "--param", "ULCHA=3000", "--param", "LLCHB=300", "--param", "ULCHB=3000", "--param", "DEADTIME=0",
    "--param", "BKGCHA=150", "--param", "BKGCHB=250"};

// Cs137 calibrated at 700 V, the device at 680 V, twenty times faster.
const std::vector<std::string> kCalibrationSim = {"--seed", "8", "--speed", "20", "--hv-cal", "700",
                                                  "--param", "DETVOLT=6800"};

double Number(const std::string& text, const std::regex& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, pattern))
        return -1;
    return std::stod(match[1]);
}

std::string Waited(ToolProcess& tool, const std::string& what, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs && tool.Out().find(what) == std::string::npos; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return tool.Out();
}

TEST(VemoctlBackground, AcceptStoresTheRatesItShows) {
    SimProcess sim(kBackgroundSim);
    TempDir root;
    const ToolResult result =
        RunTool(VEMOCTL_PATH, Tcp(sim, {"background", "--accept"}), {{"VEMO_CONTROL_ROOT", root.Path()}}, 60000);
    ASSERT_EQ(result.code, 0) << result.err;
    // One line per second of counting, then the result as the dialog shows it.
    EXPECT_TRUE(std::regex_search(result.out, std::regex(R"(^  1\.0 s   A: \d+ counts, [\d.]+ cps ±\d+%   B: )")))
        << result.out;
    EXPECT_NE(result.out.find("Complete.\nChannel A: "), std::string::npos) << result.out;
    const double rateA = Number(result.out, std::regex(R"(Channel A: ([\d.]+) cps ±1%)"));
    const double rateB = Number(result.out, std::regex(R"(Channel B: ([\d.]+) cps ±\d+%)"));
    ASSERT_GT(rateA, 80) << result.out;
    ASSERT_GT(rateB, 5) << result.out;
    const double seconds = Number(result.out, std::regex(R"((\d+\.\d) s   A: \d+ counts[^\n]*\nComplete)"));
    EXPECT_GT(rateA * seconds, 10000);
    EXPECT_LT(rateA * (seconds - 1), 10000) << "ended in the second that passed 10000 counts";
    EXPECT_EQ(Param(sim, "BKGCHA"), "OK " + std::to_string(std::lround(rateA * 100)));
    EXPECT_EQ(Param(sim, "BKGCHB"), "OK " + std::to_string(std::lround(rateB * 100)));
    // One line of the lab's QC history for the completed measurement.
    const std::string history = ReadFileText(root / "QC/history.jsonl");
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
    EXPECT_NE(history.find("\"kind\":\"background\""), std::string::npos) << history;
    EXPECT_NE(history.find("\"accepted\":true"), std::string::npos) << history;
}

TEST(VemoctlBackground, WithoutAcceptNothingIsWrittenAndSigtermAborts) {
    SimProcess sim(kBackgroundSim);
    ToolProcess tool(VEMOCTL_PATH, Tcp(sim, {"background"}));
    Waited(tool, "3.0 s", 20000);
    tool.Signal(SIGTERM);
    EXPECT_EQ(tool.Wait(10000), 1);
    EXPECT_NE(tool.Err().find("aborted"), std::string::npos) << tool.Err();
    EXPECT_EQ(Param(sim, "BKGCHA"), "OK 150");

    const ToolResult plain = RunTool(VEMOCTL_PATH, Tcp(sim, {"background"}), {}, 60000);
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_NE(plain.out.find("Nothing was written to the device"), std::string::npos) << plain.out;
    EXPECT_EQ(Param(sim, "BKGCHA"), "OK 150");
    EXPECT_EQ(Param(sim, "BKGCHB"), "OK 250");
}

TEST(VemoctlCalibrate, AcceptAppliesTheOptimumFoundNear700Volts) {
    SimProcess sim(kCalibrationSim);
    TempDir root;
    const ToolResult result = RunTool(VEMOCTL_PATH, Tcp(sim, {"calibrate", "--energy", "662", "--accept"}),
                                      {{"VEMO_CONTROL_ROOT", root.Path()}}, 60000);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out.rfind("  612.0 V   ", 0), 0u) << "each step: voltage and counts\n" << result.out;
    EXPECT_NE(result.out.find("\n  816.0 V   "), std::string::npos) << result.out;
    const double optimum = Number(result.out, std::regex(R"(Complete\. Optimum HV found at ([\d.]+)V\.)"));
    EXPECT_NEAR(optimum, 700.0, 3.0) << result.out;
    // One decimal shown, so the stored tenths are exactly what was printed.
    EXPECT_EQ(Param(sim, "DETVOLT"), "OK " + std::to_string(std::lround(optimum * 10)));
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 620");
    EXPECT_EQ(Param(sim, "ULCHA"), "OK 710");
    const std::string history = ReadFileText(root / "QC/history.jsonl");
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
    EXPECT_NE(history.find("\"kind\":\"calibration\""), std::string::npos) << history;
    EXPECT_NE(history.find("\"energy_kev\":662"), std::string::npos) << history;
}

TEST(VemoctlCalibrate, CtrlCRestoresWindowAndVoltage) {
    SimProcess sim(kCalibrationSim);
    ToolProcess tool(VEMOCTL_PATH, Tcp(sim, {"calibrate", "--energy", "662", "--accept"}));
    Waited(tool, "  618.0 V", 20000);  // about ten seconds of the scan
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 632") << "the calibration window is set";
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(10000), 1);
    EXPECT_NE(tool.Err().find("aborted"), std::string::npos) << tool.Err();
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 620");
    EXPECT_EQ(Param(sim, "ULCHA"), "OK 710");
    EXPECT_EQ(Param(sim, "DETVOLT"), "OK 6800");
}

TEST(VemoctlCalibrate, RefusesWhatTheDialogRefuses) {
    SimProcess sim({"--param", "DETVOLT=999"});
    const ToolResult range = Vemoctl(Tcp(sim, {"calibrate", "--energy", "1501"}));
    EXPECT_EQ(range.code, 2);
    EXPECT_NE(range.err.find("Number must be in range 10..1500"), std::string::npos) << range.err;
    const ToolResult low = Vemoctl(Tcp(sim, {"calibrate", "--energy", "662"}));
    EXPECT_EQ(low.code, 1);
    EXPECT_EQ(low.err.rfind("Detector voltage too low!", 0), 0u) << low.err;
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 620") << "nothing sent";
}

}  // namespace
