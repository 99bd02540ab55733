#include "platform/ctime.h"

namespace PlatformTime {

// The C runtime keeps no offset in its fields: the local fields read as UTC
// are ahead of the time by exactly the offset.
void Local(time_t time, struct tm* local, long* utcOffsetSeconds) {
    localtime_s(local, &time);
    struct tm copy = *local;
    *utcOffsetSeconds = static_cast<long>(_mkgmtime(&copy) - time);
}

time_t FromUtcFields(struct tm* fields) {
    return _mkgmtime(fields);
}

}  // namespace PlatformTime
