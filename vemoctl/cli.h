#pragma once

#include <stdexcept>
#include <wx/cmdline.h>
#include <wx/string.h>

#include "connect/commsettings.h"

// Exit codes scripts can rely on.
enum ExitCode { kExitOk = 0, kExitDeviceError = 1, kExitUsage = 2 };

// Wrong use of the command line: exit code 2, the text and a hint on stderr.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const wxString& text) : std::runtime_error(text.utf8_string()) {}
};

// The options every command understands, before the command's name.
struct GlobalOptions {
    wxString host;     // --host: TCP to this host instead of the settings file
    long port = -1;    // --port: -1 = the device's own port
    bool usb = false;  // --usb: USB instead of the settings file
    wxString language; // --lang: texts in this language; English otherwise
    bool verbose = false;

    // How to reach the device: the command line, else the program's settings
    // file with the device search's rules.
    CommSettings Settings() const;
};

// One command: its name, what --help says, its own options, and its body.
struct Command {
    const char* name;
    wxString (*summary)();
    void (*describe)(wxCmdLineParser& parser);
    int (*run)(const GlobalOptions& options, const wxCmdLineParser& parser);
};

// Parses argv and runs the command; returns the exit code.
int RunCommandLine(int argc, char** argv);
