// vemoctl stream and watch: the live rates, as the main window's tick makes them.
#include <chrono>
#include <functional>
#include <thread>
#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/translation.h>

#include "commands.h"
#include "console.h"
#include "devicelink.h"
#include "session/devicesession.h"
#include "session/statusline.h"
#include "device/vemo/detectorkind.h"
#include "util/wruntimeerror.h"

namespace {

using Clock = std::chrono::steady_clock;
// false ends the run (the reader of the output has gone)
using TickHandler = std::function<bool(const DeviceSession::TickResult&)>;

// Ticks the session on the main window's cadence until the time is up or a
// stop is asked for, then closes the device: its closing sequence is sent
// however the run ends.
void RunLive(DeviceSession& session, long seconds, const TickHandler& handle) {
    const Clock::time_point end =
        seconds > 0 ? Clock::now() + std::chrono::seconds(seconds) : Clock::time_point::max();
    Clock::time_point next = Clock::now();
    try {
        while (!Console::StopRequested() && Clock::now() < end) {
            if (!handle(session.Tick()))
                break;
            next += std::chrono::milliseconds(DeviceSession::kTickMs);
            std::this_thread::sleep_until(next);
        }
    } catch (...) {
        session.Drop();
        throw;
    }
    session.Drop();
}

wxString Now() {
    return wxDateTime::UNow().Format("%Y-%m-%d %H:%M:%S.%l");
}

wxString StreamLine(const wxString& time, const DeviceSession::Rates& rates) {
    return wxString::Format("%s A=%.1f B=%.1f I=%.1f STATUS=0x%04X\n", time, rates.channel[0], rates.channel[1],
                            rates.input, static_cast<unsigned>(rates.status));
}

wxString CsvLine(const wxString& time, const DeviceSession::Rates& rates) {
    return wxString::Format("%s,%.1f,%.1f,%.1f,%d\n", time, rates.channel[0], rates.channel[1], rates.input,
                            static_cast<int>(rates.status));
}

// The optional CSV copy of the stream, flushed line by line so that a run
// cut short leaves every record taken so far.
class CsvFile {
public:
    explicit CsvFile(const wxString& path) {
        if (path.empty())
            return;
        if (!file_.Open(path, "w"))
            throw wruntime_error(wxString::Format(_("Cannot write the file %s."), path));
        Write("time,rate_a_cps,rate_b_cps,rate_input_cps,status\n");
    }
    void Write(const wxString& line) {
        if (!file_.IsOpened())
            return;
        if (!file_.Write(line, wxConvUTF8) || !file_.Flush())
            throw wruntime_error(wxString::Format(_("Cannot write the file %s."), file_.GetName()));
    }

private:
    wxFFile file_;
};

long Seconds(const wxCmdLineParser& parser) {
    long seconds = 0;
    if (parser.Found("seconds", &seconds) && seconds <= 0)
        throw UsageError(_("The number of seconds must be positive."));
    return seconds;
}

void DescribeLive(wxCmdLineParser& parser) {
    parser.AddOption("", "seconds", _("stop after this many seconds (default: until Ctrl-C)"),
                     wxCMD_LINE_VAL_NUMBER);
}

wxString StreamSummary() {
    return _("one line of rates per second: time, channels A and B, input, status word");
}

void DescribeStream(wxCmdLineParser& parser) {
    DescribeLive(parser);
    parser.AddOption("", "csv", _("also write the lines to this CSV file"));
}

int RunStream(const GlobalOptions& options, const wxCmdLineParser& parser) {
    const long seconds = Seconds(parser);
    wxString path;
    parser.Found("csv", &path);
    CsvFile csv(path);
    DeviceSession session;
    OpenSession(session, options.Settings());
    RunLive(session, seconds, [&csv](const DeviceSession::TickResult& tick) {
        if (!tick.rates)
            return true;
        const wxString time = Now();
        csv.Write(CsvLine(time, *tick.rates));
        return Console::Out(StreamLine(time, *tick.rates));
    });
    return kExitOk;
}

// What the main window's rate panel and status line show.
class WatchView {
public:
    WatchView(const DeviceSession& session, bool terminal) : session_(session), terminal_(terminal) {}

    bool Show(const DeviceSession::TickResult& tick) {
        bool changed = false;
        if (tick.status && *tick.status != status_) {
            status_ = *tick.status;
            changed = true;
        }
        if (tick.rates) {
            rates_ = *tick.rates;
            haveRates_ = changed = true;
        }
        return !changed || Console::Out(Line());
    }
    void End() {
        if (terminal_)
            Console::Out("\n");
    }

private:
    wxString Line() const {
        wxString text = terminal_ ? wxString("\r\033[K") : wxString();
        const OpParameters& parameters = session_.ChannelParameters();
        const Vemo::DetectorKind& kind = Vemo::DetectorKindOf(session_.DetectorType());
        if (haveRates_ && (parameters[0].enable || !kind.channelRows))
            text << _("Channel A:") << wxString::Format(" %.1f cps   ", rates_.channel[0]);
        if (haveRates_ && kind.rateB)
            text << _("Channel B:") << wxString::Format(" %.1f cps   ", rates_.channel[1]);
        text << StatusLine::Build(status_).text;
        return terminal_ ? text : text + "\n";
    }

    const DeviceSession& session_;
    bool terminal_;
    int32_t status_ = -1;
    DeviceSession::Rates rates_;
    bool haveRates_ = false;
};

wxString WatchSummary() {
    return _("the rates and the device status, refreshed in place");
}

int RunWatch(const GlobalOptions& options, const wxCmdLineParser& parser) {
    const long seconds = Seconds(parser);
    DeviceSession session;
    OpenSession(session, options.Settings());
    WatchView view(session, Console::StdoutIsTerminal());
    RunLive(session, seconds, [&view](const DeviceSession::TickResult& tick) { return view.Show(tick); });
    view.End();
    return kExitOk;
}

}  // namespace

const Command& StreamCommand() {
    static const Command command{"stream", StreamSummary, DescribeStream, RunStream};
    return command;
}

const Command& WatchCommand() {
    static const Command command{"watch", WatchSummary, DescribeLive, RunWatch};
    return command;
}
