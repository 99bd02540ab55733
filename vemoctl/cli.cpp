/*
 * Runs vemoctl's command line in two parses: the global options up to the command name, then the
 * command's own options, with argv shifted so that the command name stands in the program's place.
 * Run finds the name with CommandIndex, parses and checks the global options, sets the language
 * and log routing, then hands over to RunCommand. RunCommandLine turns a UsageError into a message
 * and kExitUsage, and any other exception into kExitDeviceError. GlobalOptions::Settings turns the
 * options into connection settings.
 */
#include "cli.h"

#include <string>
#include <vector>
#include <wx/translation.h>

#include "commands.h"
#include "connect/deviceaddress.h"
#include "device/vemo/systemfields.h"
#include "console.h"
#include "session/searchvemoproc.h"
#include "util/exceptiontext.h"
#include "util/platformpaths.h"
#include "util/programnames.h"

namespace {

// A function-local static built on first use; this order is the order of the commands in the help.
const std::vector<const Command*>& Commands() {
    static const std::vector<const Command*> commands = {&IdentifyCommand(), &GetCommand(),    &SetCommand(),
                                                         &ShowCommand(),     &StreamCommand(), &WatchCommand(),
                                                         &ParamsCommand(),   &ReportCommand(),
                                                         &DiscoverCommand(),  &HexCommand(),
                                                         &FlashCommand(),    &HistoryCommand(),
                                                         &ServeCommand(),     &BackgroundCommand(),
                                                         &CalibrateCommand()};
    return commands;
}

// An exact, case-sensitive match on the name; nullptr when no command has it.
const Command* FindCommand(const wxString& name) {
    for (const Command* command : Commands())
        if (name == command->name)
            return command;
    return nullptr;
}

void DescribeGlobal(wxCmdLineParser& parser) {
    parser.AddSwitch("h", "help", _("show this help"), wxCMD_LINE_OPTION_HELP);
    parser.AddOption("", "host", _("connect over TCP/IP to this host"));
    parser.AddOption("", "port", _("TCP port (default 4010)"), wxCMD_LINE_VAL_NUMBER);
    parser.AddSwitch("", "usb", _("connect over USB"));
    parser.AddOption("", "lang", _("language of the texts, e.g. de (default English)"));
    parser.AddSwitch("", "verbose", _("write the device conversation's log to standard error"));
    parser.AddSwitch("", "version", _("show the program's version and build number"));
}

// Uses a parser described by DescribeGlobal, the same as Run's, so the options listed match the
// ones accepted.
wxString GlobalUsage() {
    wxCmdLineParser parser;
    DescribeGlobal(parser);
    wxString text = _("Usage: vemoctl [options] COMMAND [arguments]") + "\n\n" + _("Commands:") + "\n";
    for (const Command* command : Commands())
        text += wxString::Format("  %-10s %s\n", command->name, command->summary());
    text += "\n" + _("Options:") + "\n";
    const wxString options = parser.GetUsageString();
    // Drops the first line of wx's usage text, its own usage line, so that only the option list
    // follows the heading.
    text += options.AfterFirst('\n');
    text += "\n" + _("\"vemoctl COMMAND --help\" describes a command.") + "\n";
    return text;
}

// Where the command's name stands: the first argument that is neither an
// option nor an option's value.
int CommandIndex(int argc, char** argv) {
    // For "vemoctl --host box --usb show" this gives 4: --host skips box, and --usb is a switch.
    // Only --host, --port and --lang skip their next argument, and never past argc.
    for (int i = 1; i < argc; ++i) {
        const wxString arg = wxString::FromUTF8(argv[i]);
        if (!arg.StartsWith("-"))
            return i;
        if ((arg == "--host" || arg == "--port" || arg == "--lang") && i + 1 < argc)
            ++i;
    }
    // argc means no command was given; Run reports that only after --help and --version have had
    // their turn.
    return argc;
}

void SetLanguage(const wxString& code) {
    if (code.empty())
        return;  // the texts as written: output does not depend on the user's language
    // The lookup path must be in place before AddCatalog searches for the catalog.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    // wxTranslations::Set takes ownership of the object.
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage(code);
    translations->AddCatalog("VemoControl");
}

// Parses one part of the command line; false when --help was asked for.
bool Parse(wxCmdLineParser& parser, int argc, char** argv) {
    parser.SetCmdLine(argc, argv);
    // The parser itself names what it did not understand on standard error.
    const int result = parser.Parse(false);
    // wx returns -1 when the help switch was given, and another nonzero value for a parse error.
    if (result == -1)
        return false;
    if (result != 0)
        throw UsageError(_("Invalid command line."));
    return true;
}

GlobalOptions ReadGlobal(const wxCmdLineParser& parser) {
    GlobalOptions options;
    parser.Found("host", &options.host);
    parser.Found("port", &options.port);
    options.usb = parser.Found("usb");
    parser.Found("lang", &options.language);
    options.verbose = parser.Found("verbose");
    if (!options.host.empty() && options.usb)
        throw UsageError(_("--host and --usb exclude each other."));
    // Only a port that was given is checked, against the limit of the device's IPPORT field. An
    // empty text from CheckFieldValue means the value passed, and the message names the limit's
    // bounds.
    if (parser.Found("port")) {
        // The same rule as the device's own IP port setting.
        const FieldLimit& limit = *Vemo::SystemFieldNamed("IPPORT").limit;
        if (!CheckFieldValue(limit, 0, wxString::Format("%ld", options.port)).empty())
            throw UsageError(wxString::Format(_("The port must be in range %d..%d."),
                                              static_cast<int>(limit.min.before), static_cast<int>(limit.max.before)));
    }
    return options;
}

int RunCommand(const Command& command, const GlobalOptions& options, int argc, char** argv) {
    // The command's usage names the tool and the command.
    std::string program = std::string("vemoctl ") + command.name;
    // A copy of the pointers, so that argv[0] can be replaced without touching the caller's array.
    // program must stay alive through the parse, since arguments[0] points into it.
    std::vector<char*> arguments(argv, argv + argc);
    arguments[0] = program.data();
    wxCmdLineParser parser;
    // Every command gets -h/--help ahead of its own options.
    parser.AddSwitch("h", "help", _("show this help"), wxCMD_LINE_OPTION_HELP);
    command.describe(parser);
    parser.SetLogo(command.summary());
    if (!Parse(parser, argc, arguments.data())) {
        Console::Out(parser.GetUsageString());
        return kExitOk;
    }
    return command.run(options, parser);
}

int Run(int argc, char** argv) {
    // The global parser sees argv only up to the command name, so the command's options never
    // reach it.
    const int at = CommandIndex(argc, argv);
    wxCmdLineParser global;
    DescribeGlobal(global);
    // --help and --version are handled before ReadGlobal, so they work even when --host and --usb
    // are both given.
    if (!Parse(global, at, argv)) {
        Console::Out(GlobalUsage());
        return kExitOk;
    }
    if (global.Found("version")) {
        Console::Out(wxString::Format("vemoctl (%s) %s Build %d\n", kAppName, kProgramVersion, kProgramBuild));
        return kExitOk;
    }
    const GlobalOptions options = ReadGlobal(global);
    // The language takes effect only after ReadGlobal, so ReadGlobal's errors stay in English
    // while the command-lookup errors are translated.
    SetLanguage(options.language);
    Console::RouteLog(options.verbose);
    if (at >= argc)
        throw UsageError(_("No command given."));
    const Command* command = FindCommand(wxString::FromUTF8(argv[at]));
    if (!command)
        throw UsageError(wxString::Format(_("Unknown command: %s"), wxString::FromUTF8(argv[at])));
    // The command's argv starts at its name, which RunCommand replaces with "vemoctl NAME".
    return RunCommand(*command, options, argc - at, argv + at);
}

}  // namespace

// --host takes precedence, then --usb; with neither, the saved search settings apply. The port is
// set in every case, with a negative value taken as none given and replaced by Vemo::kTcpPort.
CommSettings GlobalOptions::Settings() const {
    CommSettings settings;
    if (!host.empty()) {
        settings.useTCP = true;
        settings.host = host;
    } else if (usb) {
        settings.useTCP = false;
    } else {
        settings = ReadSearchSettings();
    }
    settings.port = port >= 0 ? static_cast<int>(port) : Vemo::kTcpPort;
    return settings;
}

// Every exception ends here as an exit code. A usage error is printed with a pointer to --help and
// returns kExitUsage; anything else is printed through CurrentExceptionText and returns
// kExitDeviceError.
int RunCommandLine(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const UsageError& e) {
        Console::Err(wxString::FromUTF8(e.what()) + "\n" + _("\"vemoctl --help\" lists the commands and options.") +
                     "\n");
        return kExitUsage;
    } catch (...) {
        Console::Err(CurrentExceptionText("%s") + "\n");
        return kExitDeviceError;
    }
}
