// vemoctl run as a process against vemo-sim: what it prints, what it leaves
// in the device, what it sends on the wire and how it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "loopback.h"
#include "simprocess.h"
#include "tempdir.h"
#include "toolprocess.h"
#include "vemoctlrun.h"
#include "wiretap.h"

namespace {

// Splits text at newlines with getline. A trailing newline leaves no empty last element, so
// "a\nb\n" gives two lines and empty text gives none; the line counts of stream, watch and report
// output below rely on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The exact identify output for a simulator started with serial 4321, trailing newline included.
// It is compared byte for byte, so any change in label, order or spacing fails both the TCP and
// the USB check.
const char* const kIdentity =
    "Device type: VEMO\n"
    "Firmware version: 2.42\n"
    "Serial number: 4321\n"
    "Bootloader mode: no\n"
    "Detector: MCA (1\"-PMT+NaI), Rev 1.05, HW Rev 3, SN 4711\n";

}  // namespace

TEST(Vemoctl, IdentifiesOverTcpAndUsb) {
    SimProcess sim({"--serial", "4321"});
    const ToolResult tcp = Vemoctl(Tcp(sim, {"identify"}));
    EXPECT_EQ(tcp.code, 0) << tcp.err;
    EXPECT_EQ(tcp.out, kIdentity);
    const ToolResult usb = Vemoctl({"--usb", "identify"}, {{"VEMO_USB_SIM", sim.UsbSocket()}});
    EXPECT_EQ(usb.code, 0) << usb.err;
    EXPECT_EQ(usb.out, kIdentity);
}

// Without --host or --usb the tool reads the settings under VEMO_CONTROL_ROOT. connType=1 with an
// empty TCPHost sends it to USB, which VEMO_USB_SIM points at the simulator.
TEST(Vemoctl, FindsTheDeviceAsTheProgramDoesByDefault) {
    SimProcess sim({"--serial", "4321"});
    TempDir root;
    std::filesystem::create_directories(root / "Config");
    // No host in the settings file: the program's search takes USB.
    WriteFileText(root / "Config/VemoControl.ini", "[CommSetup]\nconnType=1\nTCPHost=\n");
    const ToolResult result =
        Vemoctl({"identify"}, {{"VEMO_CONTROL_ROOT", root.Path()}, {"VEMO_USB_SIM", sim.UsbSocket()}});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, kIdentity);
    // A root folder that was never created ends with exit code 1 and the program's message on
    // stderr, before any device is sought.
    const ToolResult noRoot = Vemoctl({"identify"}, {{"VEMO_CONTROL_ROOT", root / "missing"}});
    EXPECT_EQ(noRoot.code, 1);
    EXPECT_NE(noRoot.err.find("Root folder does not exist."), std::string::npos) << noRoot.err;
}

// --boot-ver 101 is printed as 1.01, hundreds then two decimals. The bootloader reports serial 0
// and gives no detector line, so the output has four lines where kIdentity has five.
TEST(Vemoctl, IdentifiesABootloaderOnUsb) {
    SimProcess sim({"--start-bootloader", "--boot-ver", "101"});
    const ToolResult usb = Vemoctl({"--usb", "identify"}, {{"VEMO_USB_SIM", sim.UsbSocket()}});
    EXPECT_EQ(usb.code, 0) << usb.err;
    EXPECT_EQ(usb.out, "Device type: BOOTLOADER\nFirmware version: 1.01\nSerial number: 0\nBootloader mode: yes\n");
}

// set takes display values and names in any case (bkgcha). The simulator holds raw integers:
// DETVOLT 712.5 becomes 7125 and BKGCHA 12.5 becomes 1250, while SMOOTHCHB and DHCP are stored as
// given. An empty stdout means set prints nothing on success.
TEST(Vemoctl, SetIsHeldByTheDeviceAndGetReadsItBackScaled) {
    SimProcess sim;
    const ToolResult set = Vemoctl(Tcp(sim, {"set", "DETVOLT=712.5", "bkgcha=12.5", "SMOOTHCHB=3", "DHCP=0"}));
    ASSERT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(Param(sim, "DETVOLT"), "OK 7125");
    EXPECT_EQ(Param(sim, "BKGCHA"), "OK 1250");
    EXPECT_EQ(Param(sim, "SMOOTHCHB"), "OK 3");
    EXPECT_EQ(Param(sim, "DHCP"), "OK 0");
    // get undoes the scaling. IP and DEADTIME were never set, so they show the simulator's
    // starting values.
    const ToolResult get = Vemoctl(Tcp(sim, {"get", "DETVOLT", "BKGCHA", "SMOOTHCHB", "DHCP", "IP", "DEADTIME"}));
    ASSERT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out, "DETVOLT=712.5\nBKGCHA=12.5\nSMOOTHCHB=3\nDHCP=0\nIP=192.168.1.20\nDEADTIME=0.5\n");
    // A lower-case name on the command line is printed back in upper case.
    const ToolResult usb = Vemoctl({"--usb", "get", "detvolt", "BKGCHA"}, {{"VEMO_USB_SIM", sim.UsbSocket()}});
    ASSERT_EQ(usb.code, 0) << usb.err;
    EXPECT_EQ(usb.out, "DETVOLT=712.5\nBKGCHA=12.5\n");
}

// Each refused command line must send nothing, print nothing on stdout, and exit 1 for a refused
// name or value, or 2 for a malformed command line. Several cases put a valid DETVOLT=720 before
// the refused entry, so the whole line is checked before any write.
TEST(Vemoctl, RefusedNamesAndValuesSendNothing) {
    SimProcess sim;
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;
    };
    const Case cases[] = {
        {{"get", "FOO"}, 1, "Unknown parameter: FOO"},
        {{"set", "DETVOLT=720", "NIC=5"}, 1, "Parameter NIC is read-only."},
        {{"set", "DETVOLT=720", "DETTYPE=1"}, 1, "Parameter DETTYPE is read-only."},
        {{"set", "DETVOLT=abc"}, 1, "DETVOLT: Not a valid number"},
        {{"set", "DETVOLT=720", "SMOOTHCHA=2.5"}, 1, "SMOOTHCHA: Not a number"},
        {{"set", "DETVOLT=720", "RANGECHA=50"}, 1, "RANGECHA: Number must be in range 100..10000000"},
        {{"set", "DETVOLT=720", "BKGCHB=100.01"}, 1, "BKGCHB: Number must be in range 0.00..100.00"},
        {{"set", "DETVOLT=720", "BASELINE=3"}, 1, "Parameter BASELINE is not offered by firmware 2.42."},
        {{"set", "DETVOLT"}, 2, "Expected NAME=VALUE: DETVOLT"},
        {{"set"}, 2, ""},
        {{"frobnicate"}, 2, "Unknown command: frobnicate"},
        {{}, 2, "No command given."},
    };
    // For {"set"} the expected text is empty, and find("") is always 0, so only the exit code is
    // checked there.
    for (const Case& c : cases) {
        const ToolResult result = Vemoctl(Tcp(sim, c.args));
        EXPECT_EQ(result.code, c.code) << c.args.size() << " " << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The simulator's starting DETVOLT of 7000 must survive every case above, including those that
    // led with DETVOLT=720.
    EXPECT_EQ(Param(sim, "DETVOLT"), "OK 7000") << "a refused command line changes nothing";
    // --host and --usb together are a usage error with code 2, and no device is needed to see it.
    const ToolResult both = Vemoctl({"--host", "127.0.0.1", "--usb", "identify"});
    EXPECT_EQ(both.code, 2);
}

// --fw 205 starts firmware 2.05. There ESCALE and PTTHRESH are refused for reading and writing,
// PTTHRESH keeps its 10, and SMOOTHCHA allows only 1..10. The default firmware offers both names.
TEST(Vemoctl, VersionGatedNamesFollowTheFirmware) {
    SimProcess old({"--fw", "205"});
    const ToolResult refused = Vemoctl(Tcp(old, {"get", "ESCALE"}));
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("Parameter ESCALE is not offered by firmware 2.05."), std::string::npos)
        << refused.err;
    const ToolResult write = Vemoctl(Tcp(old, {"set", "PTTHRESH=20"}));
    EXPECT_EQ(write.code, 1);
    EXPECT_EQ(Param(old, "PTTHRESH"), "OK 10") << "nothing reached the device";
    // The old firmware's narrower range for the smoothing.
    const ToolResult smooth = Vemoctl(Tcp(old, {"set", "SMOOTHCHA=11"}));
    EXPECT_EQ(smooth.code, 1);
    EXPECT_NE(smooth.err.find("SMOOTHCHA: Number must be in range 1..10"), std::string::npos) << smooth.err;

    SimProcess current;
    const ToolResult offered = Vemoctl(Tcp(current, {"get", "ESCALE", "PTTHRESH"}));
    EXPECT_EQ(offered.code, 0) << offered.err;
    EXPECT_EQ(offered.out, "ESCALE=0.5\nPTTHRESH=10\n");
}

// The simulator starts with raw BKGCHA=2050 and DETVOLT=7125. The JSON must carry them as 20.5 and
// 712.5, group them under system, operational.A and operational.B, and leave out names the
// firmware does not offer. No --serial is given, so the serial is the simulator's own.
TEST(Vemoctl, ShowJsonParsesBack) {
    SimProcess sim({"--param", "BKGCHA=2050", "--param", "DETVOLT=7125"});
    const ToolResult show = Vemoctl(Tcp(sim, {"show", "--json"}));
    ASSERT_EQ(show.code, 0) << show.err;
    const nlohmann::json json = nlohmann::json::parse(show.out);
    EXPECT_EQ(json["device"]["serialNumber"], 12345);
    EXPECT_EQ(json["device"]["firmwareVersion"], 242);
    EXPECT_EQ(json["device"]["detector"], "MCA (1\"-PMT+NaI), Rev 1.05, HW Rev 3, SN 4711");
    EXPECT_EQ(json["system"]["DETVOLT"], 712.5);
    EXPECT_EQ(json["system"]["IP"], "192.168.1.20");
    EXPECT_EQ(json["system"]["POLYCORR"], "0,1,0,0");
    EXPECT_FALSE(json["system"].contains("BASELINE")) << "not offered by this firmware";
    EXPECT_EQ(json["operational"]["A"]["BKGCHA"], 20.5);
    EXPECT_EQ(json["operational"]["A"]["LLCHA"], 620);
    EXPECT_EQ(json["operational"]["B"]["RANGECHB"], 10000);

    // The text form lists each parameter as two spaces, NAME=value, under one heading per group.
    const ToolResult text = Vemoctl(Tcp(sim, {"show"}));
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("  DETVOLT=712.5\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Operational parameters, channel A:\n  ANOUTCHA=1\n  LLCHA=620\n"), std::string::npos)
        << text.out;
}

// The seed and the raw DEADTIME of 100000 make the dead-time correction matter. The true rates are
// read from the simulator before streaming starts. Ten seconds may yield 9 to 12 lines, as the
// first and last second may be partial.
TEST(Vemoctl, StreamsOneLineASecondNearTheTruth) {
    SimProcess sim({"--seed", "11", "--param", "DEADTIME=100000"});
    const auto truth = sim.Control("rates");
    TempDir dir;
    const ToolResult stream = Vemoctl(Tcp(sim, {"stream", "--seconds", "10", "--csv", dir / "rates.csv"}));
    ASSERT_EQ(stream.code, 0) << stream.err;
    const std::vector<std::string> lines = Lines(stream.out);
    EXPECT_GE(lines.size(), 9u);
    EXPECT_LE(lines.size(), 12u);
    const std::regex form(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) A=([\d.]+) B=([\d.]+) I=([\d.]+) STATUS=0x0000)");
    double sums[3] = {0, 0, 0};
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, form)) << line;
        for (int c = 0; c < 3; ++c)
            sums[c] += std::stod(m[c + 2]);
    }
    // The true rates, restored from the thinned counts by the correction
    // (factor about 1.3 here); the mean of one-second values carries the
    // Poisson noise of the counts seen and of the factor made from CNTI1.
    const char* names[3] = {"cnta", "cntb", "cnti1"};
    for (int c = 0; c < 3; ++c) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(truth, m, std::regex(std::string(names[c]) + R"(=([\d.]+))")));
        const double expected = std::stod(m[1]);
        // The tolerance for the mean of n one-second values has two parts. The Poisson term is
        // widened by 1.35 for the noise of the correction factor. On top of it comes 1 % of the
        // rate. For expected 1000 cps and 10 lines: sqrt(1000*1.35/10)=11.6, plus 10, gives 21.6,
        // so a mean within about 65 cps passes.
        const double sigma = std::sqrt(expected * 1.35 / lines.size()) + expected * 0.01;
        EXPECT_NEAR(sums[c] / lines.size(), expected, 3 * sigma) << names[c];
    }

    // The CSV has a header and one row per printed line. Its time is ISO 8601 with T and a UTC
    // offset, unlike stdout's space. The first row matches three rates, status 0, three integer
    // counts and five decimal values, with flags and alarm left empty.
    const std::vector<std::string> csv = Lines(ReadFileText(dir / "rates.csv"));
    ASSERT_EQ(csv.size(), lines.size() + 1);
    EXPECT_EQ(csv[0],
              "time,rate_a_cps,rate_b_cps,rate_input_cps,status,counts_a,counts_b,counts_input,dead_time_factor,"
              "corrected_a_cps,corrected_b_cps,sigma_a_cps,sigma_b_cps,flags,alarm");
    EXPECT_TRUE(std::regex_match(
        csv[1], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d,([\d.]+,){3}0,(\d+,){3}([\d.]+,){5},)")))
        << csv[1];
}

// The WireTap sits between tool and simulator and records every byte the tool sends. The loop
// waits up to 10 s, 100 polls of 100 ms.
TEST(Vemoctl, SigtermDuringStreamSendsTheClosingSequence) {
    SimProcess sim;
    WireTap tap(sim.TcpPort());
    ToolProcess stream(VEMOCTL_PATH,
                       {"--host", "127.0.0.1", "--port", std::to_string(tap.Port()), "stream"});
    // Wait for two lines: the device is connected, live, and the watchdog
    // has been re-armed at least once.
    for (int i = 0; i < 100 && Lines(stream.Out()).size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(Lines(stream.Out()).size(), 2u) << stream.Err();
    // After SIGTERM the tool must exit with 0 within 10 s. The bytes it sent must end with exactly
    // the closing sequence, diagnostics and status off, then the watchdog off, repeated. Earlier
    // there must have been a !WATCHDOG 1.
    stream.Signal(SIGTERM);
    EXPECT_EQ(stream.Wait(10000), 0) << stream.Err();
    ASSERT_TRUE(tap.WaitClosed(5000));
    const std::string closing = "!DIAG 0\n!SR 0\n!WATCHDOG 0\n!DIAG 0\n!SR 0\n";
    const std::string sent = tap.Sent();
    ASSERT_GE(sent.size(), closing.size());
    EXPECT_EQ(sent.substr(sent.size() - closing.size()), closing);
    EXPECT_NE(sent.find("!WATCHDOG 1\n"), std::string::npos) << "the watchdog was kept alive";
}

// UnusedPort gives a loopback port where nothing listens. Each command, stream included, must fail
// with code 1, text on stderr and empty stdout.
TEST(Vemoctl, NoDeviceIsAnErrorWithTheProgramsText) {
    const std::string port = std::to_string(loopback::UnusedPort());
    for (const char* command : {"identify", "show", "stream"}) {
        const ToolResult result = Vemoctl({"--host", "127.0.0.1", "--port", port, command});
        EXPECT_EQ(result.code, 1) << command;
        EXPECT_FALSE(result.err.empty()) << command;
        EXPECT_EQ(result.out, "") << command;
    }
}

// A German LANG and LC_ALL leave the output in English; only --lang de switches it. rfind(text, 0)
// == 0 checks that the output starts with the text.
TEST(Vemoctl, LanguageOnlyWhenAskedFor) {
    SimProcess sim;
    const ToolResult english = Vemoctl(Tcp(sim, {"identify"}), {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}});
    EXPECT_EQ(english.code, 0) << english.err;
    EXPECT_EQ(english.out.rfind("Device type: VEMO\n", 0), 0u) << english.out;
    const ToolResult german = Vemoctl(Tcp(sim, {"--lang", "de", "identify"}));
    EXPECT_EQ(german.code, 0) << german.err;
    EXPECT_EQ(german.out.rfind("Gerätetyp: VEMO\n", 0), 0u) << german.out;
}

// The tool's help lists each command as two spaces, the name and a space. Each command's --help
// exits 0 with a "Usage: vemoctl <command>" line and needs no device.
TEST(Vemoctl, HelpForTheToolAndEachCommand) {
    const ToolResult tool = Vemoctl({"--help"});
    EXPECT_EQ(tool.code, 0);
    for (const char* command : {"identify", "get", "set", "show", "stream", "watch", "history"}) {
        EXPECT_NE(tool.out.find(std::string("  ") + command + " "), std::string::npos) << command;
        const ToolResult help = Vemoctl({command, "--help"});
        EXPECT_EQ(help.code, 0) << command;
        EXPECT_NE(help.out.find(std::string("Usage: vemoctl ") + command), std::string::npos) << help.out;
    }
}

// The version and build number come from the build files, as the program's.
TEST(Vemoctl, VersionNeedsNoDevice) {
    // No simulator is started and no host is given: --version must succeed without any connection.
    const ToolResult version = Vemoctl({"--version"});
    EXPECT_EQ(version.code, 0) << version.err;
    EXPECT_EQ(version.out, "vemoctl (Vemo Control) 1.2.0 Build 310\n");
}

// The loop waits up to 5 s, 100 polls of 50 ms, for the first "Channel A:" line, so the status
// change below lands while watch is running. watch ends by itself after its 4 seconds, and the
// wait allows 15 s.
TEST(Vemoctl, WatchShowsTheRatesAndTheStatusLineAsTheyChange) {
    SimProcess sim;
    ToolProcess watch(VEMOCTL_PATH, Tcp(sim, {"watch", "--seconds", "4"}));
    for (int i = 0; i < 100 && watch.Out().find("Channel A:") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sim.Control("status-set fpga");
    ASSERT_EQ(watch.Wait(15000), 0) << watch.Err();
    const std::vector<std::string> lines = Lines(watch.Out());
    ASSERT_FALSE(lines.empty());
    // At least one line before the change reads Device status: OK. The last line must name the
    // FPGA fault set by status-set fpga, so the status is printed anew as it changes.
    const std::regex ok(R"(Channel A: [\d.]+ cps   Channel B: [\d.]+ cps   Device status: OK)");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, ok); }))
        << watch.Out();
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(Channel A: [\d.]+ cps   Channel B: [\d.]+ cps   FPGA Interface Error)")))
        << lines.back();
    // stdout is a pipe here, so no escape character (\033) may appear.
    EXPECT_EQ(watch.Out().find('\033'), std::string::npos) << "no terminal codes into a pipe";
}

// The simulator runs firmware 2.30 with DETTYPE 4. Raw DETVOLT=8125 shows as 812.5 V and raw
// DEADTIME=250 as 0.250 µs. --nic 0x123456 fills the last three bytes of the MAC address. With
// DHCP=0 the report says No to a dynamic address.
TEST(Vemoctl, ReportPrintsTheConfigurationReportAsUtf8Text) {
    SimProcess sim({"--fw", "230", "--dettype", "4", "--serial", "4321", "--nic", "0x123456", "--param",
                    "DEADTIME=250", "--param", "DETVOLT=8125", "--param", "DHCP=0", "--param", "ANOUTCHA=1",
                    "--param", "ANOUTCHB=0"});
    // The C locale cannot show "µ": the text still goes out in UTF-8.
    const ToolResult result = Vemoctl(Tcp(sim, {"report"}), {{"LANG", "C"}, {"LC_ALL", "C"}});
    ASSERT_EQ(result.code, 0) << result.err;
    std::vector<std::string> lines = Lines(result.out);
    ASSERT_GT(lines.size(), 5u) << result.out;
    // The sixth line holds the current date. It is checked against its pattern, then replaced by a
    // fixed text so the whole report can be compared with one list.
    EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(Date: \d\d/\d\d/\d\d \d\d:\d\d:\d\d)"))) << lines[5];
    lines[5] = "Date: (now)";
    // The operator and signature lines end in 51 dots.
    const std::string dots(51, '.');
    // The SiPM head drives both outputs: both are on whatever the device's flags.
    const std::vector<std::string> expected = {
        "Vemo Configuration", "", "Software: Vemo Control Rev. 1.2.0", "Device: Vemo Rev 2.30, SN 4321, FPGA Rev 3",
        "Detector: SiPM+NaI, Rev 1.05, HW Rev 3, SN 4711", "Date: (now)", "", "Operator Name: " + dots, "",
        "Signature: " + dots, "", "TCP/IP Configuration", "MAC Address: 3E:91:5B:12:34:56",
        "Dynamic IP Address: No", "IP Port: 4010", "Static IP Address: 192.168.1.20",
        "Static Netmask: 255.255.255.0", "", "Detector Configuration",
        "Detector: SiPM+NaI, Rev 1.05, HW Rev 3, SN 4711", "Detector Voltage: 812.5 V", "Detector Trigger: 100",
        "Dead Time: 0.250 \xC2\xB5s", "", "Channel A Parameters", "Background: 0.00 cps", "Smoothing: 1 s",
        "Analog range: 1000 cps/V", "Output: AnOut 1", "", "Channel B Parameters", "Background: 0.00 cps",
        "Smoothing: 1 s", "Analog range: 10000 cps/V", "Output: AnOut 2"};
    EXPECT_EQ(lines, expected) << result.out;

    // In German under the C locale the umlauts must still come out as UTF-8 bytes.
    const ToolResult german = Vemoctl(Tcp(sim, {"--lang", "de", "report"}), {{"LANG", "C"}, {"LC_ALL", "C"}});
    ASSERT_EQ(german.code, 0) << german.err;
    EXPECT_NE(german.out.find("Ger\xC3\xA4t: Vemo Rev 2.30"), std::string::npos) << german.out;
    EXPECT_NE(german.out.find("Gl\xC3\xA4ttung: 1 s"), std::string::npos) << german.out;
}
