// Protocol thread figures against vemo-sim on loopback:
//  - time of one GetParameter through the protocol thread (median, 99th
//    percentile), back to back with live data off and on, and one at a time
//    after a random idle pause;
//  - time of a full ReadSystemParameters plus ReadOpParameters, with the
//    fixed pause after the system read reported apart;
//  - CPU time the protocol thread uses per second while idle with live data on.
// Usage: bench_protocol [samples]   (vemo-sim is taken from this program's folder)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <wx/init.h>
#include <wx/log.h>

#include "connect/socketconn.h"
#include "simprocess.h"
#include "device/vemo/box.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}


double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
    return values[index];
}

void MeasureGetParameter(Vemo::Box& box, int samples, const char* label, bool pollLiveData) {
    std::vector<double> times;
    times.reserve(samples);
    Vemo::ActualData record;
    for (int i = 0; i < samples; ++i) {
        const auto start = Clock::now();
        box.GetParameter("LLCHA");
        times.push_back(MsSince(start));
        if (pollLiveData)
            while (box.PollActualData(record)) {
            }
    }
    std::printf("GetParameter %-16s n=%d  median %.3f ms  p99 %.3f ms  max %.3f ms\n", label, samples,
                Percentile(times, 0.5), Percentile(times, 0.99), Percentile(times, 1.0));
}

// Requests at a random moment of the idle thread's cycle, as from the GUI.
void MeasureAfterIdle(Vemo::Box& box, int samples) {
    std::vector<double> times;
    unsigned seed = 12345;
    for (int i = 0; i < samples; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + (seed >> 16) % 80));
        const auto start = Clock::now();
        box.GetParameter("LLCHA");
        times.push_back(MsSince(start));
    }
    std::printf("GetParameter %-16s n=%d  median %.3f ms  p99 %.3f ms  max %.3f ms\n", "(after idle)", samples,
                Percentile(times, 0.5), Percentile(times, 0.99), Percentile(times, 1.0));
}

void MeasureFullRead(Vemo::Box& box) {
    std::vector<double> system;
    std::vector<double> op;
    for (int i = 0; i < 5; ++i) {
        auto start = Clock::now();
        box.ReadSystemParameters();
        system.push_back(MsSince(start) - Vemo::Box::kReadPauseMs);
        start = Clock::now();
        box.ReadOpParameters();
        op.push_back(MsSince(start));
    }
    const double s = Percentile(system, 0.5);
    const double o = Percentile(op, 0.5);
    std::printf("ReadSystemParameters + ReadOpParameters (median of 5): %.1f ms traffic (system %.1f ms, "
                "operational %.1f ms) + %d ms fixed pause = %.1f ms\n",
                s + o, s, o, Vemo::Box::kReadPauseMs, s + o + Vemo::Box::kReadPauseMs);
}

// CPU time of the thread named "vemo-protocol" in nanoseconds, from the
// scheduler's per-thread statistics.
long long ProtocolThreadCpuNs() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    long long result = -1;
    while (dirent* entry = readdir(tasks)) {
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(dir + "/comm");
        std::string name;
        if (!std::getline(comm, name) || name != "vemo-protocol")
            continue;
        std::ifstream schedstat(dir + "/schedstat");
        if (schedstat >> result)
            break;
    }
    closedir(tasks);
    return result;
}

void MeasureIdleCpu(Vemo::Box& box, int seconds) {
    box.SetSR(10);
    Vemo::ActualData record;
    int records = 0;
    const long long before = ProtocolThreadCpuNs();
    const auto start = Clock::now();
    // As the main window: one poll per 50 ms tick.
    while (MsSince(start) < seconds * 1000.0) {
        records += box.PollActualData(record) ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const long long after = ProtocolThreadCpuNs();
    const double elapsedMs = MsSince(start);
    if (before < 0 || after < 0) {
        std::printf("protocol thread CPU: not available (no /proc schedstat)\n");
        return;
    }
    const double cpuMs = (after - before) / 1e6;
    std::printf("protocol thread CPU, idle with live data on: %.1f ms over %.1f s = %.2f %% of one core "
                "(%d records taken)\n",
                cpuMs, elapsedMs / 1000.0, 100.0 * cpuMs / elapsedMs, records);
    box.SetSR(0);
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer init;
    if (!init.IsOk())
        return 2;
    wxLogNull quiet;  // the device's messages are not part of the figures
    const int samples = argc > 1 ? std::atoi(argv[1]) : 2000;
    try {
        SimProcess sim({"--seed", "1"});
        Vemo::Box box(std::make_unique<Connection::SocketConn>("127.0.0.1", static_cast<unsigned short>(sim.TcpPort())));
        box.ReadFirmwareVersion();
        MeasureGetParameter(box, samples, "(live data off)", false);
        box.SetSR(10);
        MeasureGetParameter(box, samples, "(live data on)", true);
        box.SetSR(0);
        MeasureAfterIdle(box, 200);
        MeasureFullRead(box);
        MeasureIdleCpu(box, 10);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_protocol: %s\n", e.what());
        return 1;
    }
    return 0;
}
