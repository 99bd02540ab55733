/*
 * Runs the discovery with this task's stop request as its stop callback, keeping either the
 * results or the caught exception.
 */
#include "discoverip/discoverytask.h"

DiscoveryTask::DiscoveryTask(const std::string& deviceTypeName) : deviceTypeName_(deviceTypeName) {
    canStop = true;
}

bool DiscoveryTask::operator()() {
    try {
        results_ = DiscoverDevices(deviceTypeName_, [this] { return StopRequested(); });
    } catch (...) {
        failure_ = std::current_exception();
    }
    return true;
}
