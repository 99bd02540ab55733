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
    const std::string display = AllocatedDisplay(std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAY"));
    if (!display.empty())
        setenv("DISPLAY", (":" + display).c_str(), 1);
}
