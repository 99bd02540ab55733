#pragma once

#include <ctime>

// The C library's calendar calls that differ between the systems.
namespace PlatformTime {

// Local calendar fields of a time and their offset from UTC in seconds
// (east positive).
void Local(time_t time, struct tm* local, long* utcOffsetSeconds);
// The time of calendar fields read as UTC (timegm).
time_t FromUtcFields(struct tm* fields);

}  // namespace PlatformTime
