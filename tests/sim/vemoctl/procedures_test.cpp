// vemoctl background and calibrate against the simulated device: their
// progress lines and results, what --accept writes, and Ctrl-C as Abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "tempdir.h"
#include "tunnelclient.h"
#include "vemoctlrun.h"

namespace {

// The background of the window test, ten times faster: channel A passes
// 10000 counts after about 105 s of simulated time.
const std::vector<std::string> kBackgroundSim = {
    "--seed", "31", "--speed", "10", "--source", "none", "--bkg-rate", "95", "--param", "LLCHA=0",
    "--param", "ULCHA=2000", "--param", "LLCHB=300", "--param", "ULCHB=2000", "--param", "DEADTIME=0",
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

// The calibration's window (620..710) and voltage (680 V) are in force again,
// and the tool said so.
void ExpectAllRestored(SimProcess& sim, const std::string& err) {
    EXPECT_NE(err.find("The energy window and the detector voltage from before the calibration were restored."),
              std::string::npos)
        << err;
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 620");
    EXPECT_EQ(Param(sim, "ULCHA"), "OK 710");
    EXPECT_EQ(Param(sim, "DETVOLT"), "OK 6800");
}

std::string Waited(ToolProcess& tool, const std::string& what, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs && tool.Out().find(what) == std::string::npos; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return tool.Out();
}

// The program's user settings (none: an empty folder) and root folder, so
// that neither the tester's own settings nor their QC history take part.
struct ProgramWorld {
    TempDir dir;
    ProgramWorld() { mkdir((dir / "config").c_str(), 0755); }
    explicit ProgramWorld(const std::string& settings) : ProgramWorld() {
        WriteFileText(dir / "config/Vemo Control.conf", settings);
    }
    std::map<std::string, std::string> Env() const {
        return {{"XDG_CONFIG_HOME", dir / "config"}, {"VEMO_CONTROL_ROOT", dir.Path()}};
    }
};

// Live records the simulator sent (its --verbose log) from the first to the
// last of the given voltage steps: settling and counting records of the
// steps between. A record on its way when a step begins is counted by the
// tool for the new step but by the log for the old one; over several steps
// these shifts cancel but for the two ends.
int RecordsBetweenSteps(const std::string& log, int first, int last) {
    std::istringstream lines(log);
    std::string line;
    int steps = 0, records = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("[tcp] > !DETVOLT ", 0) == 0 && ++steps == last)
            return records;
        if (steps >= first && line.rfind("[tcp] < @", 0) == 0)
            ++records;
    }
    return -1;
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
    ProgramWorld world;
    TempDir& root = world.dir;
    const ToolResult result =
        RunTool(VEMOCTL_PATH, Tcp(sim, {"calibrate", "--energy", "662", "--accept"}), world.Env(), 60000);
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
    ProgramWorld world;
    ToolProcess tool(VEMOCTL_PATH, Tcp(sim, {"calibrate", "--energy", "662", "--accept"}), world.Env());
    Waited(tool, "  618.0 V", 20000);  // about ten seconds of the scan
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 632") << "the calibration window is set";
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(10000), 1);
    EXPECT_NE(tool.Err().find("aborted"), std::string::npos) << tool.Err();
    ExpectAllRestored(sim, tool.Err());
}

TEST(VemoctlCalibrate, RefusesWhatTheDialogRefuses) {
    SimProcess sim({"--param", "DETVOLT=999"});
    struct Usage {
        std::vector<std::string> options;
        const char* told;
    };
    const Usage usages[] = {
        {{"--energy", "9"}, "Number must be in range 10..1500"},
        {{"--energy", "662", "--isotope", "F18"}, "Give either --energy or --isotope, not both."},
        {{"--isotope", "Am241"}, "Unknown isotope Am241: --isotope takes Cs137 or F18."},
        {{"--count-time", "0"}, "Number must be in range 1..60"},
    };
    for (const Usage& u : usages) {
        std::vector<std::string> args = {"calibrate"};
        args.insert(args.end(), u.options.begin(), u.options.end());
        const ToolResult usage = Vemoctl(Tcp(sim, args), ProgramWorld().Env());
        EXPECT_EQ(usage.code, 2) << usage.err;
        EXPECT_NE(usage.err.find(u.told), std::string::npos) << usage.err;
    }
    const ToolResult range = Vemoctl(Tcp(sim, {"calibrate", "--energy", "1501"}));
    EXPECT_EQ(range.code, 2);
    EXPECT_NE(range.err.find("Number must be in range 10..1500"), std::string::npos) << range.err;
    const ToolResult low = Vemoctl(Tcp(sim, {"calibrate", "--energy", "662"}));
    EXPECT_EQ(low.code, 1);
    EXPECT_EQ(low.err.rfind("Detector voltage too low!", 0), 0u) << low.err;
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 620") << "nothing sent";
}

// Below 30 keV the window starts at 0 (the simulator runs strict: a negative
// level would end it) and the scan runs.
TEST(VemoctlCalibrate, ALowEnergyScansWithTheWindowFromZero) {
    SimProcess sim(kCalibrationSim);
    ProgramWorld world;
    ToolProcess tool(VEMOCTL_PATH, Tcp(sim, {"calibrate", "--energy", "20", "--count-time", "1"}), world.Env());
    Waited(tool, "  614.0 V", 20000);
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 0");
    EXPECT_EQ(Param(sim, "ULCHA"), "OK 50");
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(10000), 1);
    EXPECT_EQ(tool.Out().rfind("  612.0 V   ", 0), 0u) << tool.Out();
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 620");
}

// Energy and counting time as the program's window takes them from the user
// settings, and the command line's choice over them.
TEST(VemoctlCalibrate, TakesTheProgramsSettingsUnlessTold) {
    struct Case {
        std::vector<std::string> options;
        const char* lower;  // LLCHA during the scan
        int records;        // settling (6) and counting records of one step
    };
    const Case cases[] = {
        {{}, "OK 481", 16},                                      // F18 and 1 s from the settings
        {{"--isotope", "cs137", "--count-time", "2"}, "OK 632", 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lower);
        SimProcess sim({"--seed", "8", "--speed", "4", "--param", "DETVOLT=6800", "--verbose"});
        ProgramWorld world("[LastUsed/EnergyCalibration]\nEnergy=511\nCountTime=1\n");
        std::vector<std::string> args = {"calibrate"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ToolProcess tool(VEMOCTL_PATH, Tcp(sim, args), world.Env());
        Waited(tool, "  618.0 V", 20000);
        EXPECT_EQ(Param(sim, "LLCHA"), c.lower);
        tool.Signal(SIGINT);
        EXPECT_EQ(tool.Wait(10000), 1);
        // Three steps (614, 616 and 618 V); a busy machine may shift a few
        // records at either end, far fewer than the ten a second per step
        // that tell the counting times apart.
        const int records = RecordsBetweenSteps(sim.Log(), 2, 5);
        EXPECT_GE(records, 3 * c.records - 10) << records;
        EXPECT_LE(records, 3 * c.records + 10) << records;
    }
}

// Ctrl-C while the device sends no records any more (live data switched off
// from its other link) and refuses the restore: the tool ends the scan
// without waiting for a record and says what it could not put back.
TEST(VemoctlCalibrate, CtrlCWithoutRecordsTellsWhatCouldNotBeRestored) {
    std::vector<std::string> args = kCalibrationSim;
    args.push_back("--verbose");
    SimProcess sim(args);
    ProgramWorld world;
    ToolProcess tool(VEMOCTL_PATH, Tcp(sim, {"calibrate", "--energy", "662"}), world.Env());
    Waited(tool, "  614.0 V", 20000);
    TunnelClient usb(sim.UsbSocket());
    ASSERT_EQ(usb.Open("sim:1-1:vid_3a71&pid_000b"), 0);
    EXPECT_EQ(usb.Ask("!INIT", false), "=INIT=OK");  // live data off on every link
    // The tool's next watchdog refresh comes from a tick that took every
    // record still on its way: from then on it gets none.
    for (int waited = 0; waited < 5000; waited += 20) {
        const std::string log = sim.Log();
        if (log.find("[tcp] > !WATCHDOG 1", log.find("> !INIT")) != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const char* name : {"LLCHA", "DETVOLT"})
        ASSERT_EQ(sim.Control(std::string("err-param ") + name + " on").substr(0, 2), "OK");
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(20000), 1);
    EXPECT_EQ(tool.Err().rfind("The energy calibration was aborted.", 0), 0u) << tool.Err();
    EXPECT_NE(tool.Err().find("The energy window and the detector voltage from before the calibration could not "
                              "be restored."),
              std::string::npos)
        << tool.Err();
    EXPECT_EQ(tool.Err().find("were restored"), std::string::npos) << tool.Err();
    sim.Control("err-param off");
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 632") << "the scan's window is still there, as told";
}

// A device that stops answering altogether: the session drops it, and the
// tool says that nothing was put back.
TEST(VemoctlCalibrate, ADeviceThatGoesQuietIsToldAsNotRestored) {
    SimProcess sim(kCalibrationSim);
    ProgramWorld world;
    ToolProcess tool(VEMOCTL_PATH, Tcp(sim, {"calibrate", "--energy", "662"}), world.Env());
    Waited(tool, "  614.0 V", 20000);
    ASSERT_EQ(sim.Control("mute all").substr(0, 2), "OK");
    EXPECT_EQ(tool.Wait(20000), 1);
    // The session tells the calibration before it drops the device: it tries
    // to put window and voltage back, and says it could not.
    EXPECT_NE(tool.Err().find("The connection to the device was lost during the energy calibration.\n\nThe energy "
                              "window and the detector voltage from before the calibration could not be restored."),
              std::string::npos)
        << tool.Err();
    sim.Control("resume");
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 632");
}

// The device refuses a voltage step while its link answers: the window goes
// back, the voltage cannot (every DETVOLT is refused now), and the tool says
// exactly that.
TEST(VemoctlCalibrate, ARefusedStepIsToldWithWhatWasRestored) {
    SimProcess sim(kCalibrationSim);
    ProgramWorld world;
    ToolProcess tool(VEMOCTL_PATH, Tcp(sim, {"calibrate", "--energy", "662", "--count-time", "1"}), world.Env());
    Waited(tool, "  612.0 V", 20000);
    ASSERT_EQ(sim.Control("err-param DETVOLT on").substr(0, 2), "OK");
    EXPECT_EQ(tool.Wait(20000), 1);
    EXPECT_NE(tool.Err().find("The device refused a step of the energy calibration"), std::string::npos)
        << tool.Err();
    EXPECT_NE(tool.Err().find("The energy window from before the calibration was restored, but the detector voltage "
                              "could not be restored."),
              std::string::npos)
        << tool.Err();
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 620");
    EXPECT_EQ(Param(sim, "ULCHA"), "OK 710");
}

// A garbled answer to a voltage step, on a link that still answers: window
// and voltage go back first, then the scan ends, saying so.
TEST(VemoctlCalibrate, AGarbledStepIsPutBackFirst) {
    SimProcess sim(kCalibrationSim);
    ProgramWorld world;
    ToolProcess tool(VEMOCTL_PATH, Tcp(sim, {"calibrate", "--energy", "662", "--count-time", "1"}), world.Env());
    Waited(tool, "  612.0 V", 20000);
    ASSERT_EQ(sim.Control("garbage-answer !DETVOLT"), "OK");
    EXPECT_EQ(tool.Wait(20000), 1);
    EXPECT_EQ(tool.Err().rfind("The device did not answer a step of the energy calibration properly; the calibration "
                               "has ended.\n\nError with command 'DETVOLT ",
                               0),
              0u)
        << tool.Err();
    ExpectAllRestored(sim, tool.Err());
}

// An energy the dialog would refuse, from a hand-edited setting, is refused
// before the device is touched.
TEST(VemoctlCalibrate, AStoredEnergyTheDialogRefusesIsRefused) {
    SimProcess sim(kCalibrationSim);
    for (const char* energy : {"5", "1990"}) {
        SCOPED_TRACE(energy);
        ProgramWorld world(std::string("[LastUsed/EnergyCalibration]\nEnergy=") + energy + "\n");
        const ToolResult result = Vemoctl(Tcp(sim, {"calibrate"}), world.Env());
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err, std::string("The calibration energy in the program's settings (") + energy +
                                  " keV) is one the calibration dialog refuses: Number must be in range 10..1500\n\n"
                                  "Give --energy or --isotope.\n");
        EXPECT_EQ(Param(sim, "LLCHA"), "OK 620");
    }
}

// The device refuses the save of an accepted optimum: the voltage goes back,
// the calibration is in the QC history as not accepted, with the reason.
TEST(VemoctlCalibrate, AnOptimumWhoseSaveIsRefusedIsPutBackAndRecorded) {
    std::vector<std::string> args = kCalibrationSim;
    args.insert(args.end(), {"--fault", "err-param SAVE write"});
    SimProcess sim(args);
    ProgramWorld world;
    const ToolResult result = RunTool(
        VEMOCTL_PATH, Tcp(sim, {"calibrate", "--energy", "662", "--count-time", "1", "--accept"}), world.Env(), 60000);
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.out.find("Complete. Optimum HV found at "), std::string::npos) << result.out;
    const std::string told = "The device refused SAVE 2: simulated failure.\n\nThe settings sent before were put "
                             "back: nothing was changed on the device.";
    EXPECT_EQ(result.err, told + "\n");
    EXPECT_EQ(Param(sim, "DETVOLT"), "OK 6800");
    EXPECT_EQ(sim.Control("saved DETVOLT"), "OK 6800");
    const std::string history = ReadFileText(world.dir / "QC/history.jsonl");
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
    EXPECT_NE(history.find("\"kind\":\"calibration\""), std::string::npos) << history;
    EXPECT_NE(history.find("\"accepted\":false"), std::string::npos) << history;
    EXPECT_NE(history.find("\"reason\":\"The device refused SAVE 2: simulated failure."), std::string::npos)
        << history;
}

// The same for a background: the rates are put back, so "not accepted" in
// the history is what the device holds.
TEST(VemoctlBackground, ABackgroundWhoseSaveIsRefusedIsPutBackAndRecorded) {
    std::vector<std::string> args = kBackgroundSim;
    args.insert(args.end(), {"--fault", "err-param SAVE write"});
    SimProcess sim(args);
    ProgramWorld world;
    const ToolResult result = RunTool(VEMOCTL_PATH, Tcp(sim, {"background", "--accept"}), world.Env(), 60000);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "The device refused SAVE 2: simulated failure.\n\nThe settings sent before were put back: "
                          "nothing was changed on the device.\n");
    EXPECT_EQ(Param(sim, "BKGCHA"), "OK 150");
    EXPECT_EQ(Param(sim, "BKGCHB"), "OK 250");
    const std::string history = ReadFileText(world.dir / "QC/history.jsonl");
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
    EXPECT_NE(history.find("\"accepted\":false"), std::string::npos) << history;
    EXPECT_NE(history.find("\"reason\":\"The device refused SAVE 2"), std::string::npos) << history;
}

// A background the device does not take is refused, and the measurement is
// in the QC history all the same: not accepted, with the reason.
TEST(VemoctlBackground, ARefusedBackgroundIsRecordedWithTheReason) {
    std::vector<std::string> args = kBackgroundSim;
    args.insert(args.end(), {"--bkg-rate", "2500"});
    SimProcess sim(args);
    ProgramWorld world;
    const ToolResult result = RunTool(VEMOCTL_PATH, Tcp(sim, {"background", "--accept"}), world.Env(), 60000);
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("above the largest background the device takes"), std::string::npos) << result.err;
    EXPECT_EQ(Param(sim, "BKGCHA"), "OK 150");
    const std::string history = ReadFileText(world.dir / "QC/history.jsonl");
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
    EXPECT_NE(history.find("\"accepted\":false"), std::string::npos) << history;
    EXPECT_NE(history.find("\"reason\":\"The background rate "), std::string::npos) << history;
    const ToolResult listed = Vemoctl({"history"}, world.Env());
    EXPECT_NE(listed.out.find("not accepted"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\n    The background rate "), std::string::npos) << listed.out;
}

}  // namespace
