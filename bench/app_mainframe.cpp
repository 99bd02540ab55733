// The main window against vemo-sim, in this process (run under Xvfb):
//  - time from creating the window to the connected view and to the first
//    rates, with the search's fixed pauses reported apart;
//  - CPU use of the whole program (GUI and protocol thread) while connected
//    and live over 30 s, and whether the device's watchdog stayed quiet over
//    a minute of connection.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "mainframe/mainframe.h"
#include "simprocess.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Pauses the search makes by design: identification settles 200 ms and then
// waits for 100 ms of quiet input, once for the probe and once for the device
// object; 500 ms before the second connection; 500 ms after reading the
// system parameters.
constexpr double kFixedPausesMs = 2 * (200 + 100) + 500 + 500;

// vemo-sim with its USB tunnel named to the program, as the README's run
// command does it.
class Simulator {
public:
    explicit Simulator(const fs::path&) { setenv("VEMO_USB_SIM", sim_.UsbSocket().c_str(), 1); }
    std::string Control(const std::string& command) { return sim_.Control(command); }

private:
    SimProcess sim_;
};

// Runs the toolkit's main loop until the condition holds or the time is up.
bool RunUntil(const std::function<bool()>& condition, int timeoutMs) {
    wxGUIEventLoop loop;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool met = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (wxEventLoopBase::GetActive() != &loop)
            return;  // the search's dialog is running inside this loop
        met = condition();
        if (met || Clock::now() > deadline)
            loop.Exit();
    });
    timer.Start(5);
    loop.Run();
    return met;
}

// Runs the toolkit's main loop for a while, without waking it up otherwise,
// so that only the program's own work is measured.
void RunFor(int milliseconds) {
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(milliseconds);
    loop.Run();
}

bool Shown(wxWindow* frame, const char* name) {
    wxWindow* window = wxWindow::FindWindowByName(name, frame);
    return window && window->IsShown();
}

wxString RateA(wxWindow* frame) {
    return static_cast<wxStaticText*>(wxWindow::FindWindowByName("rateA", frame))->GetLabel();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void CloseFrame(MainFrame* frame) {
    wxWeakRef<MainFrame> ref(frame);
    frame->Close(true);
    RunUntil([&] { return !ref; }, 10000);
}

fs::path g_folder;

void BM_StartToConnectedView(benchmark::State& state) {
    Simulator sim(g_folder);
    double connectedMs = 0, ratesMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* frame = new MainFrame();
        frame->Show();
        if (!RunUntil([&] { return Shown(frame, "ratePanel"); }, 20000)) {
            state.SkipWithError("no connected view");
            CloseFrame(frame);
            break;
        }
        const auto connected = Clock::now();
        RunUntil([&] { return !RateA(frame).empty(); }, 5000);
        const auto rates = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(connected - start).count());
        connectedMs += std::chrono::duration<double, std::milli>(connected - start).count();
        ratesMs += std::chrono::duration<double, std::milli>(rates - start).count();
        CloseFrame(frame);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["connected_ms"] = connectedMs / n;
    state.counters["fixed_pauses_ms"] = kFixedPausesMs;
    state.counters["beyond_pauses_ms"] = connectedMs / n - kFixedPausesMs;
    state.counters["first_rates_ms"] = ratesMs / n;
}

void BM_CpuWhileConnected(benchmark::State& state) {
    Simulator sim(g_folder);
    for (auto _ : state) {
        auto* frame = new MainFrame();
        frame->Show();
        if (!RunUntil([&] { return Shown(frame, "ratePanel") && !RateA(frame).empty(); }, 20000)) {
            state.SkipWithError("no connected view");
            CloseFrame(frame);
            break;
        }
        const auto connected = Clock::now();
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        RunFor(30000);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = CpuSeconds() - cpu0;
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;

        // A minute of connection in all: the device's watchdog must not trip.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - connected);
        RunFor(60000 - static_cast<int>(elapsed.count()));
        const std::string status = sim.Control("status");
        state.counters["watchdog_alert"] =
            status.find("status=0x0000") == std::string::npos ? 1.0 : 0.0;
        std::printf("simulator after 60 s connected: %s\n", status.c_str());
        CloseFrame(frame);
    }
}

BENCHMARK(BM_StartToConnectedView)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuWhileConnected)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs a display: run under xvfb-run -a\n");
        return 2;
    }
    // A private root folder whose settings file has no host, so the search
    // uses USB, here the simulator's tunnel.
    char pattern[] = "/tmp/bench_app_mainframe.XXXXXX";
    g_folder = mkdtemp(pattern);
    fs::create_directories(g_folder / "root/Config");
    fs::create_directories(g_folder / "home/.config");
    std::ofstream(g_folder / "root/Config/VemoControl.ini") << "[CommSetup]\nconnType=1\nTCPHost=\n";
    setenv("VEMO_CONTROL_ROOT", (g_folder / "root").c_str(), 1);
    setenv("HOME", (g_folder / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_folder / "home/.config").c_str(), 1);

    if (!wxEntryStart(argc, argv))
        return 2;
    wxTheApp->CallOnInit();
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    delete wxLog::SetActiveTarget(new wxLogStderr);  // no GUI log boxes waiting for a user
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    fs::remove_all(g_folder);
    return 0;
}
