/*
 * Writes and reads the timestamps of the lab records, as local time with milliseconds and its UTC
 * offset, and back to seconds since the epoch. PlatformTime breaks a time into local fields and
 * their offset for writing, and turns UTC fields back into a time for reading.
 */
#include "lab/isotime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/ctime.h"

namespace Lab {

std::string IsoLocalTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    // Floor division: times before the epoch keep 0..999 milliseconds.
    time_t seconds = static_cast<time_t>(ms / 1000);
    long milli = static_cast<long>(ms % 1000);
    // For example, -1 ms gives ms / 1000 = 0 and ms % 1000 = -1, which becomes second -1 with 999
    // ms.
    if (milli < 0) {
        milli += 1000;
        --seconds;
    }
    struct tm local = {};
    long offsetSeconds = 0;
    PlatformTime::Local(seconds, &local, &offsetSeconds);
    // The offset is in whole minutes and is printed as hours and minutes of its absolute value:
    // -19800 s gives -330 minutes and "-05:30".
    const long offset = offsetSeconds / 60;
    const long absOffset = std::labs(offset);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milli,
                  offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
    return text;
}

std::string IsoLocalTimeNow() {
    return IsoLocalTime(std::chrono::system_clock::now());
}

std::optional<double> ParseIsoTime(const std::string& text) {
    struct tm fields = {};
    int milli = 0, used = 0;
    // %n records how many characters the date and time took. Exactly 23 means
    // YYYY-MM-DDThh:mm:ss.mmm, so a field with fewer digits is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%n", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &milli, &used) != 7 ||
        used != 23)
        return std::nullopt;
    const std::string zone = text.substr(used);
    int hours = 0, minutes = 0, zoneUsed = 0;
    char sign = '+';
    // The rest must be "Z" or a sign followed by hh:mm, six characters read.
    if (zone != "Z" && (std::sscanf(zone.c_str(), "%c%2d:%2d%n", &sign, &hours, &minutes, &zoneUsed) != 3 ||
                        zoneUsed != 6 || (sign != '+' && sign != '-')))
        return std::nullopt;
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    const double offset = (sign == '-' ? -1 : 1) * (hours * 3600.0 + minutes * 60.0);
    // FromUtcFields takes the fields as UTC, so the offset is subtracted: "12:00:00.000+01:00"
    // becomes the seconds of 11:00 UTC.
    return static_cast<double>(PlatformTime::FromUtcFields(&fields)) + milli / 1000.0 - offset;
}

}  // namespace Lab
