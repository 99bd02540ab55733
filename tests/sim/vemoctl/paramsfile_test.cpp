// vemoctl params save / load against vemo-sim: the file it writes, what the
// device holds after a load, and that a rejected file sends nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "simprocess.h"
#include "tempdir.h"
#include "toolprocess.h"
#include "vemoctlrun.h"
#include "wiretap.h"

namespace {

// Simulator arguments that seed the device, one "--param NAME=value" pair per setting: six
// settings for channel A and six for channel B. The saved file must reproduce them, with LL, UL,
// BKG, SMOOTH, RANGE and ANOUT becoming lowerLevel, upperLevel, bkg, smooth, range and enable.
const std::vector<std::string> kDeviceSet = {
    "--param", "LLCHA=150",  "--param", "ULCHA=900",  "--param", "BKGCHA=1250", "--param", "SMOOTHCHA=4",
    "--param", "RANGECHA=20000", "--param", "ANOUTCHA=1", "--param", "LLCHB=30", "--param", "ULCHB=2000",
    "--param", "BKGCHB=7", "--param", "SMOOTHCHB=1", "--param", "RANGECHB=1000", "--param", "ANOUTCHB=0"};

// The exact bytes the save must write for kDeviceSet: three leading bytes before the XML
// declaration, CRLF line ends and four-space indents. The comparison is byte for byte, so any
// change of layout fails it.
const char kDeviceSetFile[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<TeskParameters device=\"Vemo\">\r\n"
    "    <channel index=\"0\">\r\n"
    "        <lowerLevel value=\"150\"/>\r\n"
    "        <upperLevel value=\"900\"/>\r\n"
    "        <bkg value=\"1250\"/>\r\n"
    "        <smooth value=\"4\"/>\r\n"
    "        <range value=\"20000\"/>\r\n"
    "        <enable value=\"1\"/>\r\n"
    "    </channel>\r\n"
    "    <channel index=\"1\">\r\n"
    "        <lowerLevel value=\"30\"/>\r\n"
    "        <upperLevel value=\"2000\"/>\r\n"
    "        <bkg value=\"7\"/>\r\n"
    "        <smooth value=\"1\"/>\r\n"
    "        <range value=\"1000\"/>\r\n"
    "        <enable value=\"0\"/>\r\n"
    "    </channel>\r\n"
    "</TeskParameters>\r\n";

}  // namespace

TEST(VemoctlParams, SavedFileLoadsTheSetBackIntoTheDevice) {
    SimProcess sim(kDeviceSet);
    TempDir tmp;
    const ToolResult save = Vemoctl(OverPort(sim.TcpPort(), {"params", "save", tmp / "setup.par"}));
    ASSERT_EQ(save.code, 0) << save.err;
    EXPECT_EQ(ReadFileText(tmp / "setup.par"), kDeviceSetFile);

    // The load needs something to undo. LLCHA is read back here as 200, so the later 150 can only
    // have come from the file.
    const ToolResult change = Vemoctl(OverPort(sim.TcpPort(), {"set", "LLCHA=200", "BKGCHA=3", "RANGECHB=5000"}));
    ASSERT_EQ(change.code, 0) << change.err;
    ASSERT_EQ(sim.Control("param LLCHA"), "OK 200");

    const ToolResult load = Vemoctl(OverPort(sim.TcpPort(), {"params", "load", tmp / "setup.par"}));
    ASSERT_EQ(load.code, 0) << load.err;
    // From the file: lowerLevel 150 of channel 0, bkg 1250 and range 1000 of channels 0 and 1, and
    // enable 0 of channel 1, which the set never touched.
    EXPECT_EQ(sim.Control("param LLCHA"), "OK 150");
    EXPECT_EQ(sim.Control("param BKGCHA"), "OK 1250");
    EXPECT_EQ(sim.Control("param RANGECHB"), "OK 1000");
    EXPECT_EQ(sim.Control("param ANOUTCHB"), "OK 0");
}

TEST(VemoctlParams, RejectedFileSendsNothing) {
    SimProcess sim(kDeviceSet);
    // The tool is pointed at the tap's port, built on the simulator's port, so tap.Sent() holds
    // everything the tool sent across all the cases below.
    WireTap tap(sim.TcpPort());
    TempDir tmp;
    struct Case {
        const char* file;
        const char* text;  // empty: no file at all
        const char* err;
    };
    // Each case fails one check further on than the last. The device attribute differs from the
    // good file only in case, so that comparison is case-sensitive. The bkg value is not a number
    // and is reported as missing, with the two levels before it valid.
    const Case cases[] = {
        {"missing.par", nullptr, "XML_ERROR_FILE_NOT_FOUND"},
        {"root.par", "<Parameters device=\"Vemo\"/>", "Invalid parameter file"},
        {"device.par", "<TeskParameters device=\"vemo\"/>", "Wrong device type in parameter file"},
        {"nochannel.par", "<TeskParameters device=\"Vemo\"/>", "Missing channel data in parameter file"},
        {"bkg.par",
         "<TeskParameters device=\"Vemo\"><channel index=\"0\"><lowerLevel value=\"1\"/><upperLevel value=\"2\"/>"
         "<bkg value=\"abc\"/></channel></TeskParameters>",
         "Missing parameter in parameter file: bkg"},
    };
    for (const Case& c : cases) {
        // With no text nothing is written, so the first case loads a path that does not exist.
        if (c.text)
            WriteFileText(tmp / c.file, c.text);
        const ToolResult result = Vemoctl(OverPort(tap.Port(), {"params", "load", tmp / c.file}));
        EXPECT_EQ(result.code, 1) << c.file;
        // The expected text is matched as a substring, so the message may carry more around it.
        EXPECT_NE(result.err.find(c.err), std::string::npos) << c.file << ": " << result.err;
    }
    // Checked once after the loop, so a case that opened the device even briefly fails here.
    EXPECT_EQ(tap.Sent(), "") << "a rejected file opened the device";
    EXPECT_EQ(sim.Control("param LLCHA"), "OK 150");
}

// A value outside its field's limits reaches no device, whatever brings it:
// the file is read whole, and the session refuses the write before its first
// value goes out.
TEST(VemoctlParams, AValueOutsideItsLimitsIsRefusedAndNothingIsSent) {
    SimProcess sim(kDeviceSet);
    WireTap tap(sim.TcpPort());
    TempDir tmp;
    std::string file = kDeviceSetFile;
    // The first match is channel 0's smooth, 19 characters long, so only SMOOTHCHA goes out of
    // range: 500 against 0..99. Every other value stays valid.
    file.replace(file.find("<smooth value=\"4\"/>"), 19, "<smooth value=\"500\"/>");
    WriteFileText(tmp / "smooth.par", file);
    const ToolResult result = Vemoctl(OverPort(tap.Port(), {"params", "load", tmp / "smooth.par"}));
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "SMOOTHCHA: the value 500 is outside its limits (0 to 99); nothing was sent to the device.\n");
    // Here Sent() need not be empty. Only writes are ruled out: LLCHA, which comes before smooth
    // in the file, the bad SMOOTHCHA itself, and SAVE.
    EXPECT_EQ(tap.Sent().find("!SMOOTHCHA"), std::string::npos) << tap.Sent();
    EXPECT_EQ(tap.Sent().find("!LLCHA"), std::string::npos) << tap.Sent();
    EXPECT_EQ(tap.Sent().find("!SAVE"), std::string::npos) << tap.Sent();
}

TEST(VemoctlParams, WrongActionIsUsage) {
    // No host or port is given, so the unknown action is refused as usage (exit 2) before any
    // connection.
    const ToolResult result = Vemoctl({"params", "print", "x.par"});
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("Expected save or load: print"), std::string::npos) << result.err;
}
