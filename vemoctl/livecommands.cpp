// vemoctl stream and watch: the live rates, as the main window's tick makes them.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/translation.h>

#include "alarmoptions.h"
#include "commands.h"
#include "lab/csvrecord.h"
#include "lab/isotime.h"
#include "lab/ratealarm.h"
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
    // Seconds() gives 0 when --seconds is absent, and that becomes the largest time point, so the
    // run then ends only on a stop request or when the handler returns false.
    const Clock::time_point end =
        seconds > 0 ? Clock::now() + std::chrono::seconds(seconds) : Clock::time_point::max();
    // Each tick is scheduled from the previous deadline, not from when the tick finished, so a
    // slow tick is followed at once by the next and the cadence does not drift.
    Clock::time_point next = Clock::now();
    try {
        while (!Console::StopRequested() && Clock::now() < end) {
            if (!handle(session.Tick()))
                break;
            next += std::chrono::milliseconds(DeviceSession::kTickMs);
            std::this_thread::sleep_until(next);
        }
    } catch (...) {
        // The device is dropped before the error goes on, so its closing sequence is sent even
        // when a tick or the handler throws.
        session.Drop();
        throw;
    }
    session.Drop();
}

wxString Now() {
    return wxDateTime::UNow().Format("%Y-%m-%d %H:%M:%S.%l");
}

// Gives the time, then e.g. A=12.3 B=0.0 I=45.6 STATUS=0x0004; ALARM= is added only when the
// alarm's channel text is not empty.
wxString StreamLine(const wxString& time, const DeviceSession::Rates& rates, const std::string& alarm) {
    wxString line = wxString::Format("%s A=%.1f B=%.1f I=%.1f STATUS=0x%04X", time, rates.channel[0],
                                     rates.channel[1], rates.input, static_cast<unsigned>(rates.status));
    if (!alarm.empty())
        line << " ALARM=" << alarm;
    return line + "\n";
}

// The optional record of the stream: the main window's recording format.
std::unique_ptr<Lab::CsvRecorder> OpenCsv(const wxString& path) {
    if (path.empty())
        return nullptr;
    return std::make_unique<Lab::CsvRecorder>(path, Lab::LineFile::Start::Truncate);
}

long Seconds(const wxCmdLineParser& parser) {
    long seconds = 0;
    // Found leaves seconds at 0 when the option is absent, which means no limit; a given 0 or
    // negative value is a usage error with exit code 2.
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
    parser.AddOption("", "csv", _("record every line with its counts and uncertainties in this CSV file"));
    DescribeAlarmOption(parser);
}

int RunStream(const GlobalOptions& options, const wxCmdLineParser& parser) {
    const long seconds = Seconds(parser);
    wxString path;
    parser.Found("csv", &path);
    // The alarm levels are read and the CSV file is opened before the device is searched for, so a
    // bad option fails without touching the device.
    Lab::RateAlarm alarm;
    alarm.SetLevels(AlarmLevels(parser));
    const std::unique_ptr<Lab::CsvRecorder> csv = OpenCsv(path);
    DeviceSession session;
    OpenSession(session, options.Settings());
    RunLive(session, seconds, [&csv, &alarm](const DeviceSession::TickResult& tick) {
        if (!tick.rates)
            return true;
        // One time string serves the alarm update and each change's report, so both carry the same
        // moment.
        const std::string time = Lab::IsoLocalTimeNow();
        for (const Lab::RateAlarm::Change& change : alarm.Update(tick.rates->channel, time))
            ReportAlarm(change, time);
        if (csv)
            csv->Write(*tick.rates, alarm.Channels());
        // Out returns false once the reader has gone, for instance a closed pipe, and that ends
        // RunLive.
        return Console::Out(StreamLine(Now(), *tick.rates, alarm.Channels()));
    });
    return kExitOk;
}

// What the main window's rate panel and status line show.
class WatchView {
public:
    WatchView(const DeviceSession& session, bool terminal) : session_(session), terminal_(terminal) {}

    bool Show(const DeviceSession::TickResult& tick) {
        bool changed = false;
        // status_ starts at -1, so the first status the device reports counts as a change unless
        // it is itself -1.
        if (tick.status && *tick.status != status_) {
            status_ = *tick.status;
            changed = true;
        }
        if (tick.rates) {
            rates_ = *tick.rates;
            haveRates_ = changed = true;
        }
        // Without a new status or rates nothing is written; otherwise a failed write stops the
        // run, as in stream.
        return !changed || Console::Out(Line());
    }
    void End() {
        // On a terminal the line was redrawn in place with no newline; this ends it so that what
        // follows starts on a fresh line.
        if (terminal_)
            Console::Out("\n");
    }

private:
    wxString Line() const {
        // On a terminal, carriage return and erase-to-end-of-line let each Line overwrite the
        // last; elsewhere each changed view becomes its own line.
        wxString text = terminal_ ? wxString("\r\033[K") : wxString();
        const OpParameters& parameters = session_.ChannelParameters();
        const Vemo::DetectorKind& kind = Vemo::DetectorKindOf(session_.DetectorType());
        // Channel A shows when it is enabled in the parameters or when the detector kind has no
        // channel rows; channel B shows only for kinds with rateB.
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
