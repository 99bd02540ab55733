#pragma once

#include <chrono>

// What vemoctl serve tells the service manager that runs it (systemd's
// notify protocol on Linux; nothing elsewhere). Outside a service every call
// does nothing.
namespace ServiceNotify {

// The server listens: the service counts as started.
void Ready();
// SIGTERM has come: the service is ending on purpose.
void Stopping();
// How often the service manager wants to hear that the service is alive
// (half its watchdog time), or zero when it watches none.
std::chrono::microseconds WatchdogPeriod();
// The service is alive: its threads have come round their loops.
void Alive();

}  // namespace ServiceNotify
