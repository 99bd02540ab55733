#include "testdisplay.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The display number in CTest's allocation text ("id:91,slots:1").
std::string AllocatedDisplay(const char* allocation) {
    if (!allocation)
        return std::string();
    const char* id = std::strstr(allocation, "id:");
    if (!id)
        return std::string();
    id += 3;
    const size_t length = std::strspn(id, "0123456789");
    return length ? std::string(id, length) : std::string();
}

}  // namespace

void UseAllocatedDisplay() {
    // GTK's accessibility bridge opens a bus connection at start and keeps it
    // for the life of the process. The test machine has no accessibility bus;
    // the bridge stays off for the tests and the windows they start, so that
    // a sanitizer build does not report its connection as a leak (its
    // allocations cannot be told from others of GLib's in a report).
    setenv("NO_AT_BRIDGE", "1", 0);
    const std::string display = AllocatedDisplay(std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAY"));
    if (!display.empty())
        setenv("DISPLAY", (":" + display).c_str(), 1);
}
