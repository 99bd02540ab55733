// vemoctl serve: the device's live state for a lab's monitoring system
// (Prometheus text format on /metrics) and a small live page on /.
#include <chrono>
#include <thread>
#include <wx/translation.h>
#include <wx/utils.h>

#include "alarmoptions.h"
#include "commands.h"
#include "console.h"
#include "httpserver.h"
#include "lab/ratealarm.h"
#include "livepage.h"
#include "monitor/hostcheck.h"
#include "monitor/monitor.h"
#include "platform/servicenotify.h"

namespace {

using Clock = std::chrono::steady_clock;

// Only this machine unless the user names another address.
constexpr const char* kDefaultListen = "127.0.0.1:9464";

HttpServer::Reply Route(const Monitor& monitor, const std::string& path) {
    if (path == "/metrics")
        return {200, "text/plain; version=0.0.4; charset=utf-8", MetricsText(monitor.Snapshot())};
    if (path == "/state.json")
        return {200, "application/json", StateJson(monitor.Snapshot())};
    if (path == "/history.json")
        return {200, "application/json", HistoryJson(monitor.History())};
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
    parser.AddOption("", "allow-host",
                     _("NAME[,NAME...] a client may call this machine by (besides its addresses, localhost and its "
                       "host name)"));
    DescribeAlarmOption(parser);
}

// The names a browser's request may carry in its Host header.
HostCheck Hosts(const wxCmdLineParser& parser) {
    std::vector<std::string> names = {wxGetHostName().utf8_string()};
    for (const wxCmdLineArg& arg : parser.GetArguments()) {
        if (arg.GetKind() != wxCMD_LINE_OPTION || arg.GetLongName() != "allow-host")
            continue;
        for (const std::string& name : SplitHostNames(arg.GetStrVal().utf8_string()))
            names.push_back(name);
    }
    return HostCheck(names);
}

void ReportLive(bool live, const std::string& time) {
    const wxString text = live ? _("Live data from the device again at %s.")
                               : _("No live data from the device since %s: rates, alarms and status withdrawn.");
    Console::Err(wxString::Format(text, wxString::FromUTF8(time)) + "\n");
}

// Tells a service manager that watches the service that it is alive, as long
// as both of its threads come round their loops: a device call or a network
// round that never returns stops the signs, and the manager restarts it.
class Liveness {
public:
    Liveness() : period_(ServiceNotify::WatchdogPeriod()), next_(Clock::now()) {}

    void Check(const Monitor& monitor, const HttpServer& server) {
        if (period_.count() == 0 || Clock::now() < next_)
            return;
        const Clock::time_point recent = Clock::now() - period_;
        if (monitor.LastSign() >= recent && server.LastSign() >= recent) {
            ServiceNotify::Alive();
            next_ = Clock::now() + period_ / 2;
        }
    }

private:
    std::chrono::microseconds period_;
    Clock::time_point next_;
};

int Run(const GlobalOptions& options, const wxCmdLineParser& parser) {
    wxString listen = kDefaultListen;
    parser.Found("listen", &listen);
    Monitor monitor(options.Settings(), AlarmLevels(parser), ReportAlarm, ReportLive);
    const HttpServer server(
        listen.utf8_string(), [&monitor](const std::string& path) { return Route(monitor, path); }, Hosts(parser));
    // With port 0 the system chose one: say which.
    const wxString address = listen.BeforeLast(':') + wxString::Format(":%u", server.Port());
    Console::Err(wxString::Format(_("Serving on http://%s/ (metrics on /metrics); Ctrl-C ends."), address) + "\n");
    std::thread device([&monitor] {
        Console::RouteThreadLog();
        monitor.Run();
        Console::RouteThreadLog(true);
    });
    ServiceNotify::Ready();
    Liveness liveness;
    while (!Console::StopRequested()) {
        liveness.Check(monitor, server);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ServiceNotify::Stopping();
    monitor.Stop();
    device.join();
    return kExitOk;
}

}  // namespace

const Command& ServeCommand() {
    static const Command command{"serve", Summary, Describe, Run};
    return command;
}
