/*
 * Helpers that drive a Vemo::Box against a ScriptedPeer. Each method first adds the exchanges the
 * device should see and then calls the box, so the script is queued before the box talks. A
 * session opens with the firmware's opening exchange and connects to the peer's port. Closing adds
 * the closing exchange, destroys the box and returns the peer's verdict.
 */
#include "boxsession.h"

#include <gtest/gtest.h>

#include <sstream>

#include "devicescript.h"

DeviceValues DefaultDeviceValues() {
    return {
        {"NIC", "1193046"},   {"IP", "192.168.1.20"}, {"NETMASK", "255.255.255.0"}, {"IPPORT", "4010"},
        {"DHCP", "0"},        {"DETVOLT", "8501"},    {"DEADTIME", "250"},          {"LLCHI", "30"},
        {"LLCHI2", "40"},     {"DETGAIN", "77"},      {"MGAIN", "600"},             {"GAIN", "610"},
        {"DETTYPE", "2"},     {"DETID", "12"},        {"BKGCHA", "13"},             {"BKGCHB", "250"},
        {"ANOUTCHA", "1"},    {"ANOUTCHB", "2"},      {"SMOOTHCHA", "3"},           {"SMOOTHCHB", "4"},
        {"BASELINE", "190"},  {"ANOUTOFFSET1", "-3"}, {"ANOUTOFFSET2", "5"},        {"TRIGGER", "21"},
        {"POLYCORR", "0.1,1.2,0.3,0.04"},             {"DETSCINTI", "2"},           {"DETVER", "105"},
        {"DETSERNO", "4711"}, {"DETTYPE2", "129"},    {"DETHWREV", "3"},            {"PTTHRESH", "15"},
        {"ESCALE", "480000"},
    };
}

std::string ReadTranscript(const std::string& names, const DeviceValues& values) {
    std::istringstream in(names);
    std::string name;
    std::string transcript;
    // values.at throws std::out_of_range for a name with no value, so a missing entry stops the
    // helper instead of producing an empty answer.
    while (in >> name)
        transcript += script::Read(name, values.at(name));
    return transcript;
}

BoxSession::BoxSession(int firmware) : version(firmware), peer(script::BoxOpening(firmware)) {
    box = std::make_unique<Vemo::Box>(ConnectTo(peer.Port()));
}

BoxSession::~BoxSession() {
    // This is skipped once Close has run, because box is then empty. An unfinished talk fails the
    // test with the peer's text.
    if (box) {
        EXPECT_EQ(Close(), "");
    }
}

std::string BoxSession::Close() {
    peer.Add(script::BoxClosing());
    // The box is destroyed before Finish, so whatever it sends while closing is in before the peer
    // judges the talk.
    box.reset();
    return peer.Finish();
}

void BoxSession::ReadFirmwareVersion(int fpga) {
    peer.Add(script::Read("FPGA", std::to_string(version) + "," + std::to_string(fpga)));
    EXPECT_EQ(box->ReadFirmwareVersion(), version);
}

void BoxSession::ReadSystemParameters(const std::string& names, const DeviceValues& values) {
    peer.Add(ReadTranscript(names, values));
    box->ReadSystemParameters();
}

std::string ExpectedSystemReads(int version, int detectorType) {
    const char* network = "NIC IP NETMASK IPPORT DHCP DETVOLT DEADTIME LLCHI ";
    const char* channels = " BKGCHA BKGCHB ANOUTCHA ANOUTCHB SMOOTHCHA SMOOTHCHB";
    std::string gains;
    if (version >= 187)
        gains += " LLCHI2";
    if (version >= 188)
        gains += " DETGAIN";
    if (version >= 189)
        gains += " MGAIN GAIN";
    // network ends with a blank and each gains entry starts with one, so version 188 gives "LLCHI
    // LLCHI2 DETGAIN". The double blank is harmless because ReadTranscript splits on whitespace.
    std::string names = network + gains;
    if (version >= 210)
        names += " DETTYPE";
    if (version >= 211)
        names += " DETID";
    names += channels;
    // BASELINE belongs to versions 198 and 199 only, while every other name stays once its version
    // is reached.
    if (version == 198 || version == 199)
        names += " BASELINE";
    if (version >= 228)
        names += " ANOUTOFFSET1 ANOUTOFFSET2";
    if (version >= 210 && detectorType == 4)
        names += " TRIGGER";
    if (version >= 230)
        names += " POLYCORR";
    names += " DETSCINTI DETVER DETSERNO";
    if (version >= 211)
        names += " DETTYPE2 DETHWREV";
    if (version >= 242)
        names += " PTTHRESH ESCALE";
    return names;
}
