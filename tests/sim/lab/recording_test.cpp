// The lab record against the simulated device: vemoctl stream's CSV
// recording and rate alarms, and vemoctl history.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "connect/commsettings.h"
#include "lab/isotime.h"
#include "lab/qchistory.h"
#include "session/devicesession.h"
#include "simprocess.h"
#include "tempdir.h"
#include "toolprocess.h"

namespace {

// Splits on line feeds. A final line feed gives no empty last element, so "a\nb\n" yields two
// lines; the line counts in these tests rely on that.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Splits one CSV line on commas. getline gives no empty field after a trailing comma ("x," yields
// only "x"), so one empty string is appended in that case. This keeps an empty alarm column as a
// field and the record at 15 fields. An empty line yields no fields.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    if (!line.empty() && line.back() == ',')
        fields.push_back("");
    return fields;
}

// The connection options go before the stream subcommand and the caller's own options after it,
// all aimed at the simulator's TCP port on loopback.
std::vector<std::string> Stream(const SimProcess& sim, std::vector<std::string> args) {
    std::vector<std::string> all = {"--host", "127.0.0.1", "--port", std::to_string(sim.TcpPort()), "stream"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// Asks the simulator for its true rates and reads the number after "name=". If the name is absent,
// it throws with the whole reply as the message, so the failing test shows what the simulator
// answered.
double TrueRate(SimProcess& sim, const std::string& name) {
    std::smatch m;
    const std::string rates = sim.Control("rates");
    if (!std::regex_search(rates, m, std::regex(name + R"(=([\d.]+))")))
        throw std::runtime_error(rates);
    return std::stod(m[1]);
}

// A record has 15 fields: an ISO time with milliseconds and UTC offset, three decimals, one
// integer, three integers, five decimals, a lower-case flag list joined by '|', and an alarm
// column that is empty or A, B or A+B.
const std::regex kCsvLine(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d(,[\d.]+){3},\d+(,\d+){3}(,[\d.]+){5},[a-z_|]*,(A|B|A\+B)?)");

// Every line of the file is whole: the header, then records of 15 fields,
// the last one ended by its line feed.
void ExpectWholeLines(const std::string& path, size_t atLeast) {
    // The last byte is checked here because Lines hides whether the final line had its line feed.
    // atLeast counts records; the +1 is the header. rfind with position 0 tests that the header
    // starts with the given text.
    const std::string text = ReadFileText(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), atLeast + 1);
    EXPECT_EQ(lines[0].rfind("time,rate_a_cps,", 0), 0u);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], kCsvLine)) << "line " << i << ": " << lines[i];
}

// Polls standard output every 50 ms, so seconds*20 rounds cover the given seconds. The closing
// assertion prints the tool's standard error when the count was not reached.
void WaitForLines(const ToolProcess& tool, size_t count, int seconds = 15) {
    for (int i = 0; i < seconds * 20 && Lines(tool.Out()).size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(Lines(tool.Out()).size(), count) << tool.Err();
}

// Sixty seconds of device time: the simulator runs 1.8 times faster, still
// slower than the tool's 50 ms tick takes the records, so nothing is lost
// and every line is one second of the device's counts.
TEST(LabRecording, SixtySecondsAgreeWithTheTruthWithinTheirUncertainty) {
    // Channel A is smoothed over 1 and channel B over 4, with no background subtraction. The fixed
    // seed makes the simulator's draws repeat from run to run.
    SimProcess sim({"--seed", "21", "--speed", "1.8", "--param", "SMOOTHCHA=1", "--param", "SMOOTHCHB=4",
                    "--param", "BKGCHA=0", "--param", "BKGCHB=0", "--param", "DEADTIME=20000"});
    TempDir dir;
    const std::string path = dir / "rec.csv";
    ToolProcess stream(VEMOCTL_PATH, Stream(sim, {"--csv", path}));
    // Waits up to 60 s for 61 output lines. SIGTERM must then end the tool with status 0, and the
    // file must hold at least 61 whole records.
    WaitForLines(stream, 61, 60);
    stream.Signal(SIGTERM);
    ASSERT_EQ(stream.Wait(10000), 0) << stream.Err();
    ExpectWholeLines(path, 61);

    // Drops the header and keeps the first 60 records, the sixty seconds of the test's name.
    std::vector<std::string> lines = Lines(ReadFileText(path));
    lines.erase(lines.begin(), lines.begin() + 1);
    lines.resize(60);
    const char* truths[2] = {"cnta", "cntb"};
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(truths[channel]);
        double sumRate = 0, sumCorrected = 0, variance = 0, sumSigma = 0, sumSquares = 0;
        for (const std::string& line : lines) {
            const std::vector<std::string> f = Fields(line);
            ASSERT_EQ(f.size(), 15u) << line;
            const double rate = std::stod(f[1 + channel]);
            const double counts = std::stod(f[5 + channel]);
            // Column 8 holds the factor d. Columns 9 and 10 must equal d times the counts within
            // rounding: 0.0005 for the printed product, plus counts·0.5e-6 for d's sixth decimal.
            // With 2000 counts the tolerance is 0.0015.
            const double d = std::stod(f[8]);
            // d is written with six decimals, the product with three.
            EXPECT_NEAR(std::stod(f[9 + channel]), d * counts, 0.0005 + counts * 0.5e-6) << line;
            sumRate += rate;
            sumSquares += rate * rate;
            sumCorrected += d * counts;
            // For Poisson counts the variance of N is N, so d·N has variance d²·N. The sum over
            // the lines is the variance of the summed corrected rates.
            variance += d * d * counts;
            sumSigma += std::stod(f[11 + channel]);
        }
        const double n = static_cast<double>(lines.size());
        const double truth = TrueRate(sim, truths[channel]);
        // The mean of 60 one-second values and its standard deviation from
        // the counts behind them; 1 % more for the factor drawn from CNTI1.
        const double sigmaMean = std::sqrt(variance) / n + truth * 0.01;
        // Worked example: truth 1000 cps with d near 1 gives a variance of about 60000, √ ≈ 245,
        // divided by 60 ≈ 4.1, plus 10 (the 1 %) ≈ 14.1. The bound 3σ is then about 42 cps.
        EXPECT_NEAR(sumCorrected / n, truth, 3 * sigmaMean);
        // The mean of the shown rates is held to the same bound as the mean of the corrected ones.
        EXPECT_NEAR(sumRate / n, truth, 3 * sigmaMean);
        if (channel == 0) {
            // Smoothing 1: the spread of the shown rates is the uncertainty
            // each line states (within the 10 % a spread of 60 values has).
            const double spread = std::sqrt((sumSquares - sumRate * sumRate / n) / (n - 1));
            EXPECT_NEAR(spread, sumSigma / n, 0.3 * sumSigma / n);
        } else {
            // Smoothing 4: each line states √(4 N) / 4, half of √N.
            EXPECT_NEAR(sumSigma / n, std::sqrt(truth) / 2, 0.1 * std::sqrt(truth) / 2);
        }
    }
}

TEST(LabRecording, TheSimulatorKilledMidRecordingLeavesWholeLines) {
    SimProcess sim({"--speed", "1.5"});
    TempDir dir;
    const std::string path = dir / "rec.csv";
    ToolProcess stream(VEMOCTL_PATH, Stream(sim, {"--csv", path}));
    WaitForLines(stream, 3);
    // Killing the device side must end the tool within 20 s with status 1, and the records already
    // written must still be whole lines.
    sim.Kill();
    EXPECT_EQ(stream.Wait(20000), 1) << stream.Err();
    ExpectWholeLines(path, 3);
}

TEST(LabRecording, TheRecorderKilledLeavesWholeLines) {
    SimProcess sim({"--speed", "1.5"});
    TempDir dir;
    const std::string path = dir / "rec.csv";
    // The same path is used in every round. Each check needs the header only on the first line and
    // every later line a full record, with at least 2, 3 and 4 records in the three rounds.
    for (int round = 0; round < 3; ++round) {
        ToolProcess stream(VEMOCTL_PATH, Stream(sim, {"--csv", path}));
        WaitForLines(stream, 2 + round);
        // Somewhere inside a second, not just after a line was written.
        std::this_thread::sleep_for(std::chrono::milliseconds(170 * round));
        stream.Signal(SIGKILL);
        // Wait is expected to give -2 for a tool ended by SIGKILL.
        EXPECT_EQ(stream.Wait(5000), -2);
        ExpectWholeLines(path, 2 + round);
    }
}

// The source rate that gives channel A about this many counts per second.
double SourceRateFor(SimProcess& sim, double channelA) {
    sim.Control("source rate 0");
    const double background = TrueRate(sim, "cnta");
    sim.Control("source rate 1000");
    const double perSource = (TrueRate(sim, "cnta") - background) / 1000.0;
    return (channelA - background) / perSource;
}

TEST(LabAlarm, ShowsWithinTwoSecondsOfTheRiseAndClearsWhenTheSourceIsLowered) {
    SimProcess sim({"--param", "SMOOTHCHA=1", "--param", "BKGCHA=0", "--param", "DEADTIME=0"});
    // Channel A sits near 1000 cps and rises to near 3000 cps, on either side of the alarm level
    // of 1500 given below.
    const double low = SourceRateFor(sim, 1000.0);
    const double high = SourceRateFor(sim, 3000.0);
    sim.Control("source rate " + std::to_string(low));
    TempDir dir;
    ToolProcess stream(VEMOCTL_PATH, {"--verbose", "--host", "127.0.0.1", "--port", std::to_string(sim.TcpPort()),
                                      "stream", "--alarm", "A=1500", "--csv", dir / "rec.csv"});
    WaitForLines(stream, 3);
    // before is the number of output lines when the source rises; raised is the number when it
    // falls again. Four more lines are awaited after each change.
    const size_t before = Lines(stream.Out()).size();
    sim.Control("source rate " + std::to_string(high));
    WaitForLines(stream, before + 4);
    const size_t raised = Lines(stream.Out()).size();
    sim.Control("source rate " + std::to_string(low));
    WaitForLines(stream, raised + 4);
    stream.Signal(SIGTERM);
    ASSERT_EQ(stream.Wait(10000), 0) << stream.Err();

    const std::vector<std::string> lines = Lines(stream.Out());
    for (size_t i = 0; i < before; ++i)
        EXPECT_EQ(lines[i].find("ALARM"), std::string::npos) << lines[i];
    // The first line after the change may hold records of before it; the
    // second holds only records after it, one to two seconds later.
    EXPECT_NE(lines[before + 1].find(" ALARM=A"), std::string::npos) << lines[before + 1];
    // The last line before the source is lowered must still show the alarm.
    EXPECT_NE(lines[raised - 1].find(" ALARM=A"), std::string::npos) << lines[raised - 1];
    // The second line after the lowering must be clear, as the rise's second line must show the
    // alarm.
    EXPECT_EQ(lines[raised + 1].find("ALARM"), std::string::npos) << lines[raised + 1];
    EXPECT_EQ(lines.back().find("ALARM"), std::string::npos) << lines.back();

    const std::string err = stream.Err();
    EXPECT_NE(err.find("Alarm on channel A at "), std::string::npos) << err;
    EXPECT_NE(err.find("Alarm on channel A ended at "), std::string::npos) << err;
    // --verbose puts the start and end messages on standard error. The rate has one decimal, and
    // the level is shown as 1500.0.
    EXPECT_TRUE(std::regex_search(err, std::regex(R"(Start of rate alarm channel A at \S+: \d+\.\d cps \(level 1500\.0 cps\))")))
        << err;
    EXPECT_TRUE(std::regex_search(err, std::regex(R"(End of rate alarm channel A at \S+: \d+\.\d cps)"))) << err;
    // The record's alarm column follows the same state.
    const std::vector<std::string> csv = Lines(ReadFileText(dir / "rec.csv"));
    // The file holds the header plus one record per output line, so record i matches output line
    // i-1. csv[before + 2] is therefore the record of output line before + 1.
    ASSERT_EQ(csv.size(), lines.size() + 1);
    EXPECT_EQ(Fields(csv[before + 2]).back(), "A");
    // Fields' trailing-comma rule turns the empty alarm column of the last record into "".
    EXPECT_EQ(Fields(csv.back()).back(), "");
}

TEST(LabAlarm, ALevelTheRuleRefusesIsAUsageError) {
    // The four refused forms are a zero level, an unknown channel, a non-number and a missing
    // channel. Each must exit with code 2 and name the invalid level.
    for (const char* level : {"A=0", "C=100", "A=x", "1500"}) {
        const ToolResult result =
            RunTool(VEMOCTL_PATH, {"--host", "127.0.0.1", "--port", "1", "stream", "--alarm", level});
        EXPECT_EQ(result.code, 2) << level;
        EXPECT_NE(result.err.find("Invalid alarm level"), std::string::npos) << result.err;
    }
    // Every --alarm is read, not only the last.
    const ToolResult both = RunTool(VEMOCTL_PATH, {"--host", "127.0.0.1", "--port", "1", "stream", "--alarm", "B=0",
                                                   "--alarm", "A=5"});
    EXPECT_EQ(both.code, 2);
    EXPECT_NE(both.err.find("Invalid alarm level: B=0"), std::string::npos) << both.err;
}

// Fills both results whatever the kind. value becomes channel A's background rate and the
// calibration optimum, and only background entries are accepted. Per the expected listing, the
// background fields give "A 13.50 cps (2.0 %), B 1.50 cps (4.0 %), 300 s".
Lab::QcEntry Entry(Lab::QcEntry::Kind kind, const std::string& time, double value) {
    Lab::QcEntry entry;
    entry.time = time;
    entry.kind = kind;
    entry.serial = 4321;
    entry.firmware = "2.42";
    entry.detector = "MCA";
    entry.accepted = kind == Lab::QcEntry::Kind::Background;
    entry.background = Lab::BackgroundResult{value, 1.5, 2.0, 4.0, 300};
    entry.calibration = Lab::CalibrationResult{661.7, 700, value, {{700, 10}}};
    return entry;
}

TEST(LabHistory, VemoctlListsTheHistoryNewestFirst) {
    TempDir root;
    std::filesystem::create_directories(root / "QC");
    const Lab::QcHistory history(root / "QC/history.jsonl");
    history.Append(Entry(Lab::QcEntry::Kind::Background, "2026-12-01T10:00:00.000+01:00", 12.25));
    history.Append(Entry(Lab::QcEntry::Kind::Calibration, "2026-12-02T10:00:00.000+01:00", 712.5));
    // A broken line is placed between the second and third entries. The listing below still shows
    // all three, so unreadable lines are passed over and later appends are still read.
    WriteFileText(root / "QC/history.jsonl", ReadFileText(root / "QC/history.jsonl") + "{broken\n");
    history.Append(Entry(Lab::QcEntry::Kind::Background, "2026-12-03T10:00:00.000+01:00", 13.5));

    // The tool reads QC/history.jsonl under VEMO_CONTROL_ROOT.
    const std::map<std::string, std::string> env = {{"VEMO_CONTROL_ROOT", root.Path()}};
    const ToolResult text = RunTool(VEMOCTL_PATH, {"history"}, env);
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out,
              "2026-12-03T10:00:00.000+01:00  Background   accepted     SN 4321  MCA  A 13.50 cps (2.0 %), B 1.50 cps "
              "(4.0 %), 300 s\n"
              "2026-12-02T10:00:00.000+01:00  Calibration  not accepted SN 4321  MCA  661.7 keV: 700.0 V -> 712.5 V\n"
              "2026-12-01T10:00:00.000+01:00  Background   accepted     SN 4321  MCA  A 12.25 cps (2.0 %), B 1.50 cps "
              "(4.0 %), 300 s\n");

    const ToolResult json = RunTool(VEMOCTL_PATH, {"history", "--json"}, env);
    ASSERT_EQ(json.code, 0) << json.err;
    const nlohmann::json array = nlohmann::json::parse(json.out);
    ASSERT_TRUE(array.is_array());
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[0]["time"], "2026-12-03T10:00:00.000+01:00");
    EXPECT_EQ(array[0]["result"]["a_cps"], 13.5);
    EXPECT_EQ(array[1]["kind"], "calibration");
    EXPECT_EQ(array[1]["result"]["optimum_v"], 712.5);
    EXPECT_EQ(array[1]["result"]["scan"][0]["volts"], 700.0);
    EXPECT_EQ(array[2]["serial"], 4321);

    // A root without a QC folder must still exit with 0 and list an empty array.
    TempDir empty;
    const ToolResult none = RunTool(VEMOCTL_PATH, {"history", "--json"}, {{"VEMO_CONTROL_ROOT", empty.Path()}});
    EXPECT_EQ(none.code, 0) << none.err;
    EXPECT_EQ(none.out, "[]\n");
}

}  // namespace

namespace {

// The entry a procedure starts from names the device it ran on.
TEST(LabHistory, NewEntryNamesTheSessionsDevice) {
    // The simulator's firmware 242 must reach the entry as "2.42".
    SimProcess sim({"--serial", "4321", "--fw", "242"});
    CommSettings settings;
    settings.useTCP = true;
    settings.host = "127.0.0.1";
    settings.port = sim.TcpPort();
    DeviceSession session;
    // Before Connect the session has no device, and NewQcEntry throws logic_error.
    EXPECT_THROW(Lab::NewQcEntry(session, Lab::QcEntry::Kind::Background), std::logic_error);
    session.Connect(settings, DeviceSession::Live::Off);
    const Lab::QcEntry entry = Lab::NewQcEntry(session, Lab::QcEntry::Kind::Calibration);
    EXPECT_EQ(entry.kind, Lab::QcEntry::Kind::Calibration);
    EXPECT_EQ(entry.serial, 4321);
    EXPECT_EQ(entry.firmware, "2.42");
    EXPECT_EQ(entry.detector, "MCA (1\"-PMT+NaI), Rev 1.05, HW Rev 3, SN 4711");
    EXPECT_TRUE(Lab::ParseIsoTime(entry.time).has_value()) << entry.time;
    EXPECT_FALSE(entry.accepted);
}

}  // namespace
