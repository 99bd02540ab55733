// vemoctl serve: the device's live state for a lab's monitoring system
// (Prometheus text format on /metrics) and a small live page on /.
#include <chrono>
#include <thread>
#include <wx/translation.h>

#include "alarmoptions.h"
#include "commands.h"
#include "console.h"
#include "httpserver.h"
#include "lab/ratealarm.h"
#include "livepage.h"
#include "monitor/monitor.h"

namespace {

// Only this machine unless the user names another address.
constexpr const char* kDefaultListen = "127.0.0.1:9464";

HttpServer::Reply Route(const Monitor& monitor, const std::string& path) {
    if (path == "/metrics")
        return {200, "text/plain; version=0.0.4; charset=utf-8", MetricsText(monitor.Snapshot())};
    if (path == "/state.json")
        return {200, "application/json", StateJson(monitor.Snapshot())};
    if (path == "/")
        return {200, "text/html; charset=utf-8", LivePage()};
    return {404, "text/plain; charset=utf-8", "Not Found\n"};
}

wxString Summary() {
    const wxString summary = _("serve the live state for a monitoring system (Prometheus /metrics) and a live page");
    const wxString unavailable = HttpServerUnavailableText();
    return unavailable.empty() ? summary : summary + " (" + unavailable + ")";
}

void Describe(wxCmdLineParser& parser) {
    parser.AddOption("", "listen", _("ADDRESS:PORT to listen on (default 127.0.0.1:9464)"));
    DescribeAlarmOption(parser);
}

int Run(const GlobalOptions& options, const wxCmdLineParser& parser) {
    wxString listen = kDefaultListen;
    parser.Found("listen", &listen);
    Monitor monitor(options.Settings(), AlarmLevels(parser), ReportAlarm);
    const HttpServer server(listen.utf8_string(),
                            [&monitor](const std::string& path) { return Route(monitor, path); });
    // With port 0 the system chose one: say which.
    const wxString address = listen.BeforeLast(':') + wxString::Format(":%u", server.Port());
    Console::Err(wxString::Format(_("Serving on http://%s/ (metrics on /metrics); Ctrl-C ends."), address) + "\n");
    std::thread device([&monitor] {
        Console::RouteThreadLog();
        monitor.Run();
        Console::RouteThreadLog(true);
    });
    while (!Console::StopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    monitor.Stop();
    device.join();
    return kExitOk;
}

}  // namespace

const Command& ServeCommand() {
    static const Command command{"serve", Summary, Describe, Run};
    return command;
}
