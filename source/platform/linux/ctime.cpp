/*
 * Linux forms of the calendar calls: localtime_r with its tm_gmtoff offset, and timegm.
 */
#include "platform/ctime.h"

namespace PlatformTime {

void Local(time_t time, struct tm* local, long* utcOffsetSeconds) {
    localtime_r(&time, local);
    *utcOffsetSeconds = local->tm_gmtoff;
}

time_t FromUtcFields(struct tm* fields) {
    return timegm(fields);
}

}  // namespace PlatformTime
