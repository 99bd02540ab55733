#pragma once

#include <map>
#include <memory>
#include <string>

#include "scriptedpeer.h"
#include "device/vemo/box.h"

// The answers of a scripted Vemo to "?NAME", with values for every
// parameter the model reads.
using DeviceValues = std::map<std::string, std::string>;
DeviceValues DefaultDeviceValues();

// "?NAME" exchanges for the blank-separated names, answered from values.
std::string ReadTranscript(const std::string& names, const DeviceValues& values);

// A Vemo::Box on a scripted device of the given firmware version.
class BoxSession {
public:
    explicit BoxSession(int version = 242);
    ~BoxSession();
    BoxSession(const BoxSession&) = delete;
    BoxSession& operator=(const BoxSession&) = delete;

    // Destroys the box; returns the peer's verdict on the whole talk.
    std::string Close();
    // "?FPGA" answered "<version>,<fpga>": the write gates' version.
    void ReadFirmwareVersion(int fpga = 7);
    // ReadSystemParameters against a device that is asked names (in order).
    void ReadSystemParameters(const std::string& names, const DeviceValues& values = DefaultDeviceValues());
    // Runs call after adding transcript; returns "" or the exception text.
    template <typename Call>
    std::string Run(const std::string& transcript, Call call) {
        peer.Add(transcript);
        try {
            call(*box);
            return peer.WaitForSteps() ? std::string() : "steps left";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    int version;
    ScriptedPeer peer;
    std::unique_ptr<Vemo::Box> box;
};

// What a Vemo of the given firmware version and detector type is asked by
// ReadSystemParameters, in order (written out from the device's documented
// read order, independently of the model's own table).
std::string ExpectedSystemReads(int version, int detectorType = 2);
