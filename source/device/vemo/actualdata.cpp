/*
 * Decodes a live-data line of NAME=VALUE items into a Vemo::ActualData through a fixed table of
 * names. Each entry points at one field and says whether the value is stored as a signed number,
 * an unsigned count, or a real divided by a divisor; DecodeActualDataLine splits the line at
 * semicolons and StoreItem looks each name up.
 */
#include "device/vemo/actualdata.h"

#include "teskprotocol/devicetext.h"

namespace Vemo {

ActualData::~ActualData() = default;

namespace {

// Tick rate of LIVETIME and REALTIME: 240000000 ticks decode as 2.0 s.
constexpr double kClockHz = 120000000.0;

// One live-data item: its name, the field it fills and how.
struct Item {
    const char* name;
    int32_t ActualData::*signedField;
    uint32_t ActualData::*countField;
    double ActualData::*realField;
    double divisor;
};

constexpr Item Signed(const char* name, int32_t ActualData::*field) {
    return {name, field, nullptr, nullptr, 1.0};
}
constexpr Item Count(const char* name, uint32_t ActualData::*field) {
    return {name, nullptr, field, nullptr, 1.0};
}
constexpr Item Real(const char* name, double ActualData::*field, double divisor) {
    return {name, nullptr, nullptr, field, divisor};
}

const Item kItems[] = {
    Signed("STATUS", &ActualData::status),
    Real("V", &ActualData::V, 10.0),
    Real("T", &ActualData::T, 10.0),
    Real("T2", &ActualData::T2, 10.0),
    Real("T3", &ActualData::T3, 10.0),
    Real("T4", &ActualData::T4, 10.0),
    Signed("DIN", &ActualData::digitalInputs),
    Count("CNTA", &ActualData::countA),
    Count("CNTB", &ActualData::countB),
    Count("CNTI1", &ActualData::countI1),
    Count("CNTI2", &ActualData::countI2),
    Count("CNTPLUP", &ActualData::pileUpCount),
    Count("CNTOVFLW", &ActualData::overflowCount),
    Count("CNTNOISE", &ActualData::noiseCount),
    Real("LIVETIME", &ActualData::liveTime, kClockHz),
    Real("REALTIME", &ActualData::realTime, kClockHz),
};

void StoreItem(const std::string& name, const std::string& value, ActualData& record) {
    for (const Item& item : kItems) {
        if (name != item.name)
            continue;
        // Converted only once the name is known, so an unknown item with a bad value is skipped
        // without throwing.
        const int32_t number = StoiOrThrow(value);
        // Reals divide, so V=123 gives 12.3; a count takes the signed result's bits, so -1 becomes
        // 4294967295.
        if (item.signedField)
            record.*item.signedField = number;
        else if (item.countField)
            record.*item.countField = static_cast<uint32_t>(number);
        else
            record.*item.realField = number / item.divisor;
        return;
    }
}

}  // namespace

void DecodeActualDataLine(const std::string& line, ActualData& record) {
    // For the empty line start stays 0 and the loop runs once over an empty item, which stores
    // nothing.
    size_t start = line.empty() ? 0 : 1;  // after the "@"
    // The <= lets a last item with no ';' after it be read; a line ending in ';' yields a final
    // empty item, skipped for lacking '='.
    while (start <= line.size()) {
        size_t end = line.find(';', start);
        if (end == std::string::npos)
            end = line.size();
        const std::string item = line.substr(start, end - start);
        const size_t equals = item.find('=');
        if (equals != std::string::npos)
            StoreItem(item.substr(0, equals), item.substr(equals + 1), record);
        start = end + 1;
    }
}

}  // namespace Vemo
