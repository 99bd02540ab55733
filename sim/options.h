#pragma once

#include <string>
#include <vector>

// Everything vemo-sim can be told on its command line. Defaults describe a
// Vemo with firmware 2.42, a 1" NaI head and a Cs137 check source in place.
struct Options {
    // Host side
    std::string address = "127.0.0.1";
    int port = 4010;
    std::string usbSocket;
    std::string controlSocket;
    bool stdinControl = false;
    std::string stateFile;
    bool crlf = false;
    bool verbose = false;
    bool strict = false;                  // a value the device refuses as out of range or invalid, or a
                                          // record the bootloader refuses, ends the run (exit 3)

    // Identity and parameters
    int firmware = 242;
    int serial = 12345;
    int fpga = 3;
    long nic = -1;                        // -1: low 24 bits of the serial number
    std::vector<std::string> params;      // NAME=VALUE initial values, read-only ones included

    // Physical model
    double hvCal = 700.0;
    std::string source = "cs137";         // none, cs137, f18
    double sourceRate = 3000.0;
    double bkgRate = 150.0;
    double bkgE0 = 150.0;
    double photoFraction = 0.35;
    double resolution = 7.0;              // % FWHM at 662 keV
    double noiseRate = 2.0;
    double speed = 1.0;
    unsigned long seed = 0;               // 0: random
    bool seedGiven = false;

    // Bootloader and USB
    int bootVersion = 101;
    int bootVid = 0x3A71;
    int bootPid = 0x0007;
    bool startBootloader = false;
    bool flashEmpty = false;
    int bloaderDelayMs = 1000;
    int runDelayMs = 1000;
    int eraseMs = 1200;
    bool usbPace = false;
    int bulkPacketsPerFrame = 1;
    std::vector<std::string> usbExtra;    // KIND:VID:PID:SERIAL

    // Discovery
    int udpPort = -1;                     // -1: off, 0: any free port
    std::string udpAddress;               // empty: same as address
    std::string discoveryForm = "text";
    std::string discoveryName;            // empty: VEMO-<serial>
    bool discoveryBroadcast = false;      // answer to 255.255.255.255 instead of the sender

    // Control commands run once at start (faults on demand)
    std::vector<std::string> faults;
};

// Parses argv; throws std::runtime_error with a message for bad options.
// Returns false when --help was given (the help text is already printed).
bool ParseOptions(int argc, char** argv, Options& options);
