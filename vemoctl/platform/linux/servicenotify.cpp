#include "platform/servicenotify.h"

#include <systemd/sd-daemon.h>

namespace ServiceNotify {

void Ready() {
    sd_notify(0, "READY=1");
}

void Stopping() {
    sd_notify(0, "STOPPING=1");
}

std::chrono::microseconds WatchdogPeriod() {
    uint64_t usec = 0;
    // Also false when the watchdog is meant for another process.
    if (sd_watchdog_enabled(0, &usec) <= 0)
        return std::chrono::microseconds(0);
    return std::chrono::microseconds(usec / 2);
}

void Alive() {
    sd_notify(0, "WATCHDOG=1");
}

}  // namespace ServiceNotify
