#include "platform/servicenotify.h"

// vemoctl serve is not available on Windows; no service manager to tell.
namespace ServiceNotify {

void Ready() {}

void Stopping() {}

std::chrono::microseconds WatchdogPeriod() {
    return std::chrono::microseconds(0);
}

void Alive() {}

}  // namespace ServiceNotify
