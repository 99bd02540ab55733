/*
 * Loads and saves the connection settings through a wxFileConfig over a temporary local file and
 * checks what each INI layout yields: the TCP defaults when the group is missing, connType
 * deciding between TCP and USB, and USB ids kept to 16 bits. Save is checked by reading the file
 * text after the config object is destroyed, and by loading it back.
 */
#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include "connect/commsettings.h"
#include "tempdir.h"

namespace {

// The settings file as the program opens it: a local file only.
std::unique_ptr<wxFileConfig> OpenFile(const std::string& path) {
    // Only the local filename is given (no application, vendor or global file), so the test file
    // alone decides what is read.
    return std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString::FromUTF8(path), wxEmptyString,
                                          wxCONFIG_USE_LOCAL_FILE);
}

// Each load gets its own temporary directory, so the text passed in is the whole file the settings
// see.
CommSettings LoadFrom(const std::string& text, const char* keyPath = "/CommSetup/") {
    TempDir dir;
    WriteFileText(dir / "VemoControl.ini", text);
    CommSettings s;
    s.Load(*OpenFile(dir / "VemoControl.ini"), keyPath);
    return s;
}

TEST(CommSettingsLoad, FileCases) {
    struct Case {
        const char* what;
        const char* file;
        bool useTCP;
        const char* host;
        int port;
        uint16_t vendor;
        uint16_t product;
    };
    // Defaults when entries are absent are TCP, host "", port 4010, vendor 0x3A71, product 0x000B.
    // For example, USBVendor=80497 is 0x13A71 and keeps 0x3A71, while 1240 gives 0x04D8.
    const Case cases[] = {
        {"no CommSetup group", "[Other]\nconnType=2\n", true, "", 4010, 0x3A71, 0x000B},
        {"TCP", "[CommSetup]\nconnType=1\nTCPHost=192.168.1.20\nTCPPort=4011\n", true, "192.168.1.20", 4011,
         0x3A71, 0x000B},
        {"no connType means TCP", "[CommSetup]\nTCPHost=vemo-1\n", true, "vemo-1", 4010, 0x3A71, 0x000B},
        {"USB without USBVendor", "[CommSetup]\nconnType=2\nUSBProduct=7\n", false, "", 4010, 0x3A71, 0x0007},
        {"USB ignores TCP entries", "[CommSetup]\nconnType=2\nTCPHost=h\nTCPPort=1\n", false, "", 4010, 0x3A71,
         0x000B},
        {"vendor 0x13A71 keeps its low 16 bits", "[CommSetup]\nconnType=2\nUSBVendor=80497\nUSBProduct=11\n",
         false, "", 4010, 0x3A71, 0x000B},
        {"unknown connType means USB", "[CommSetup]\nconnType=5\nUSBVendor=1240\n", false, "", 4010, 0x04D8,
         0x000B},
    };
    for (const Case& k : cases) {
        const CommSettings s = LoadFrom(k.file);
        EXPECT_EQ(s.useTCP, k.useTCP) << k.what;
        EXPECT_EQ(s.host, k.host) << k.what;
        EXPECT_EQ(s.port, k.port) << k.what;
        EXPECT_EQ(s.vendorId, k.vendor) << k.what;
        EXPECT_EQ(s.productId, k.product) << k.what;
        // The device type name stays "Vemo" whatever the file holds.
        EXPECT_EQ(s.deviceTypeName, "Vemo") << k.what;
    }
}

TEST(CommSettingsLoad, KeyPathWithoutTrailingSlashReadsTheSameEntries) {
    const char* file = "[CommSetup]\nconnType=1\nTCPHost=10.0.0.5\nTCPPort=4020\n";
    const CommSettings with = LoadFrom(file, "/CommSetup/");
    // The same entries must be found whether or not the key path ends in a slash.
    const CommSettings without = LoadFrom(file, "/CommSetup");
    EXPECT_EQ(without.host, "10.0.0.5");
    EXPECT_EQ(without.host, with.host);
    EXPECT_EQ(without.port, with.port);
}

TEST(CommSettingsSave, UsbSaveLeavesTheTcpEntries) {
    TempDir dir;
    const std::string file = dir / "VemoControl.ini";
    WriteFileText(file, "[CommSetup]\nconnType=1\nTCPHost=192.168.1.20\nTCPPort=4010\n");
    CommSettings s;
    s.useTCP = false;
    s.vendorId = 0x3A71;
    s.productId = 0x000B;
    // The temporary config from OpenFile is destroyed at the end of this statement, and
    // wxFileConfig writes its changes to disk then, so the file can be read on the next line.
    s.Save(*OpenFile(file), "/CommSetup");  // written when the object goes
    const CommSettings back = LoadFrom(ReadFileText(file));
    EXPECT_FALSE(back.useTCP);
    const std::string text = ReadFileText(file);
    EXPECT_NE(text.find("connType=2"), std::string::npos) << text;
    EXPECT_NE(text.find("TCPHost=192.168.1.20"), std::string::npos) << text;
    EXPECT_NE(text.find("TCPPort=4010"), std::string::npos) << text;
    // 14961 is 0x3A71 in decimal, so ids are stored as decimal numbers.
    EXPECT_NE(text.find("USBVendor=14961"), std::string::npos) << text;
    EXPECT_NE(text.find("USBProduct=11"), std::string::npos) << text;
}

TEST(CommSettingsSave, TcpSaveWritesOnlyTcpEntriesAndLoadsBack) {
    TempDir dir;
    const std::string file = dir / "VemoControl.ini";
    CommSettings s;
    s.host = "vemo.example";
    s.port = 4011;
    s.Save(*OpenFile(file), "/CommSetup/");
    const std::string text = ReadFileText(file);
    // A TCP save must not write any USB keys.
    EXPECT_EQ(text.find("USBVendor"), std::string::npos) << text;
    const CommSettings back = LoadFrom(text);
    EXPECT_TRUE(back.useTCP);
    EXPECT_EQ(back.host, "vemo.example");
    EXPECT_EQ(back.port, 4011);
}

}  // namespace
