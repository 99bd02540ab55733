// The full-window firmware update (7,424 records of 32 bytes) against vemo-sim
// in its bootloader, by the program's update task and by a minimal client
// doing the same exchanges on the same bus. Paced like a full-speed USB bus,
// the program should need at most 1.1 times the client's time (about 3 ms a
// record); unpaced, the difference per record is the program's own cost
// (goal under 0.2 ms), shown also as the CPU time the update's thread spends
// per record, which the simulator's own delays do not blur. The device's fixed waits (2000 ms before, 3000 ms after
// the restart) are left out of both: they are the same for any client.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <wx/log.h>

#include "firmwareupdate/updatedevices.h"
#include "firmwareupdate/updatetaskproc.h"
#include "hexfiles.h"
#include "simprocess.h"
#include "tempdir.h"
#include "tunnelclient.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRecords = 7424;
const char* kBootPath = "sim:1-1:vid_3a71&pid_0007";

std::vector<std::string> SimArgs(bool paced) {
    std::vector<std::string> args = {"--start-bootloader", "--erase-ms", "200"};
    if (paced)
        args.push_back("--usb-pace");
    return args;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Erase, every record, CRC and checksum store, as plainly as the tunnel allows.
double MinimalClient(const std::string& file, bool paced) {
    SimProcess sim(SimArgs(paced));
    TunnelClient usb(sim.UsbSocket());
    if (usb.Open(kBootPath) != 0)
        return -1;
    std::ifstream in(file);
    const auto start = Clock::now();
    if (usb.Ask("!ERS", true, 5000) != "=ERS=OK")
        return -1;
    for (std::string line; std::getline(in, line);)
        if (usb.Ask("!PRG " + line.substr(1), true) != "=PRG=OK")
            return -1;
    if (usb.Ask("?CRC 9d006000,3a000", true).rfind("=CRC=", 0) != 0 || usb.Ask("!FIN", true) != "=FIN=OK")
        return -1;
    return Seconds(start);
}

// CPU time of the calling thread, system calls included.
double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct ProgramRun {
    double seconds = -1;
    double cpuSeconds = 0;
};

// The task runs on this thread, so its CPU time is the thread's.
ProgramRun Program(const std::string& file, bool paced) {
    SimProcess sim(SimArgs(paced));
    setenv("VEMO_USB_SIM", sim.UsbSocket().c_str(), 1);
    const std::vector<USBDeviceInfo> devices = FindUpdateDevices();
    if (devices.empty())
        return {};
    UpdateTaskProc task(wxString::FromUTF8(file), devices[0], UpdateDelays{0, 0, 0});
    const auto start = Clock::now();
    const double cpu = ThreadCpuSeconds();
    if (!task.Run()) {
        std::fprintf(stderr, "update failed: %s\n", task.ErrorText().utf8_string().c_str());
        return {};
    }
    return {Seconds(start), ThreadCpuSeconds() - cpu};
}

}  // namespace

int main() {
    wxLog::EnableLogging(false);  // the task's log lines are not the figures
    TempDir dir;
    const std::string file = MakeFullWindowHex(dir.Path(), 99);
    std::printf("full-window update, %d records of 32 bytes, device in its bootloader\n", kRecords + 2);
    for (bool paced : {true, false}) {
        const double client = MinimalClient(file, paced);
        const ProgramRun run = Program(file, paced);
        const double program = run.seconds;
        if (client < 0 || program < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        std::printf("%s:\n", paced ? "paced like a full-speed bus (--usb-pace)" : "unpaced");
        std::printf("  minimal client: %.2f s, %.3f ms per record\n", client, client * 1000 / kRecords);
        std::printf("  program:        %.2f s, %.3f ms per record\n", program, program * 1000 / kRecords);
        if (paced)
            std::printf("  program / client: %.3f (goal <= 1.1)\n", program / client);
        else
            std::printf("  program's own cost: %.3f ms per record beyond the client's time, %.3f ms CPU per record"
                        " with its system calls (goal < 0.2 ms)\n",
                        (program - client) * 1000 / kRecords, run.cpuSeconds * 1000 / kRecords);
    }
    return 0;
}
