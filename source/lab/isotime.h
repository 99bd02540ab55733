#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace Lab {

// Local time in ISO 8601 with milliseconds and the UTC offset
// ("2026-12-13T15:30:00.123+01:00"): records made in other time zones or
// across a daylight-saving change still sort and compare.
std::string IsoLocalTime(std::chrono::system_clock::time_point time);
std::string IsoLocalTimeNow();

// Seconds since the epoch of such a text ("Z" taken as +00:00); nothing
// when the text is not of that form.
std::optional<double> ParseIsoTime(const std::string& text);

}  // namespace Lab
