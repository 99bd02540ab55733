#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "lab/csvrecord.h"
#include "lab/isotime.h"
#include "session/ratesmoother.h"
#include "tempdir.h"

namespace {

DeviceSession::Rates MakeRates(double a, double b, double input, int32_t status, double countA, double countB,
                               double countI, double d, double sigmaA, double sigmaB) {
    DeviceSession::Rates rates;
    rates.channel[0] = a;
    rates.channel[1] = b;
    rates.input = input;
    rates.status = status;
    rates.counts[0] = countA;
    rates.counts[1] = countB;
    rates.counts[2] = countI;
    rates.deadTimeFactor = d;
    rates.sigma[0] = sigmaA;
    rates.sigma[1] = sigmaB;
    return rates;
}

TEST(CsvLine, ColumnsInTheHeadersOrder) {
    struct Case {
        DeviceSession::Rates rates;
        const char* alarm;
        const char* line;
    };
    const Case cases[] = {
        {MakeRates(1234.5678, 20.0, 3456.7891, 0x0120, 1200, 19, 3300, 1.25, 12.345678, 1.0), "A",
         "2026-12-13T15:30:00.123+01:00,1234.568,20.000,3456.789,288,1200,19,3300,1.250000,1500.000,23.750,12.346,"
         "1.000,fpga_interface_error|detector_error,A\n"},
        {MakeRates(0, 0, 0, 0, 0, 0, 0, 1.0, 0, 0), "",
         "2026-12-13T15:30:00.123+01:00,0.000,0.000,0.000,0,0,0,0,1.000000,0.000,0.000,0.000,0.000,,\n"},
        {MakeRates(1500, 3000.05, 4000, 0x80C0, 1500, 3000, 4000, 1.0, 38.73, 54.77), "A+B",
         "2026-12-13T15:30:00.123+01:00,1500.000,3000.050,4000.000,32960,1500,3000,4000,1.000000,1500.000,3000.000,"
         "38.730,54.770,watchdog_alert|parameters_damaged|dac_not_ready,A+B\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lab::CsvLine("2026-12-13T15:30:00.123+01:00", c.rates, c.alarm), c.line);
}

TEST(CsvLine, HeaderNamesTheColumns) {
    EXPECT_STREQ(Lab::kCsvHeader,
                 "time,rate_a_cps,rate_b_cps,rate_input_cps,status,counts_a,counts_b,counts_input,dead_time_factor,"
                 "corrected_a_cps,corrected_b_cps,sigma_a_cps,sigma_b_cps,flags,alarm\n");
}

// One standard deviation of the shown rate: with d = 1 and one-second
// values it is √N / t for the N counts of the t seconds averaged.
TEST(RateSigma, IsRootOfTheCountsOverTheTimeAveraged) {
    struct Case {
        int smooth;
        std::vector<double> counts;
        double factor;
        double sigma;
    };
    const Case cases[] = {
        {1, {400}, 1.0, 20.0},                                  // √400 / 1
        {1, {100, 900}, 1.0, 30.0},                             // only the last: √900 / 1
        {3, {100, 100, 100}, 1.0, 5.773502691896258},           // √300 / 3
        {3, {100, 200, 300, 400, 500}, 1.0, 11.547005383792516}, // √1200 / 3
        {10, std::vector<double>(10, 250), 1.0, 5.0},            // √2500 / 10
        {10, {250, 250}, 1.0, 11.180339887498949},               // √500 / 2: the window is not full yet
        {1, {100}, 2.0, 20.0},                                   // d √N
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "smoothing " << c.smooth << ", " << c.counts.size() << " values");
        RateSmoother smoother;
        for (double n : c.counts)
            smoother.Add(c.factor * n, c.smooth, 0.0, c.factor * c.factor * n);
        EXPECT_DOUBLE_EQ(smoother.Sigma(), c.sigma);
    }
}

// The C library reads the zone from TZ. On Windows the C runtime takes only
// a zone's name, offset and summer-time name from it ("CET-1CEST") and
// applies summer time by its own rule; the dates below lie clear of the
// change days of either rule, so the rules after the comma are left out there.
// The summer row stays on Linux: Wine's C runtime, under which the Windows
// build's tests run, applies no summer time from TZ at all.
void SetZone(const std::string& zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone.substr(0, zone.find(',')).c_str());
    _tzset();
#else
    if (zone.empty())
        unsetenv("TZ");
    else
        setenv("TZ", zone.c_str(), 1);
    tzset();
#endif
}

class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        SetZone(zone);
    }
    ~TimeZone() { SetZone(old_); }

private:
    std::string old_;
};

TEST(IsoTime, LocalTimeWithMillisecondsAndOffset) {
    struct Case {
        const char* zone;
        long long epochMs;
        const char* text;
    };
    // Epoch seconds from `date -u -d ... +%s`.
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1797172200123LL, "2026-12-13T15:30:00.123+01:00"},
#ifndef _WIN32
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1782907200000LL, "2026-07-01T14:00:00.000+02:00"},
#endif
        {"EST5EDT,M3.2.0,M11.1.0", 1797172200999LL, "2026-12-13T09:30:00.999-05:00"},
        {"IST-5:30", 1797172200005LL, "2026-12-13T20:00:00.005+05:30"},
        {"UTC0", 1797172200123LL, "2026-12-13T14:30:00.123+00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        TimeZone zone(c.zone);
        const std::chrono::system_clock::time_point time{std::chrono::milliseconds(c.epochMs)};
        EXPECT_EQ(Lab::IsoLocalTime(time), c.text);
        const std::optional<double> back = Lab::ParseIsoTime(c.text);
        ASSERT_TRUE(back.has_value());
        EXPECT_DOUBLE_EQ(*back, c.epochMs / 1000.0);
    }
    for (const char* bad : {"", "2026-12-13 15:30:00.123+01:00", "2026-12-13T15:30:00+01:00",
                            "2026-12-13T15:30:00.123", "2026-12-13T15:30:00.123+0100"})
        EXPECT_FALSE(Lab::ParseIsoTime(bad).has_value()) << bad;
}

TEST(CsvRecorder, HeaderOnceThenWholeLines) {
    TempDir dir;
    const std::string path = dir / "rec.csv";
    const DeviceSession::Rates rates = MakeRates(10, 20, 30, 0, 10, 20, 30, 1.0, 3.16, 4.47);
    {
        Lab::CsvRecorder recorder(path, Lab::LineFile::Start::Truncate);
        recorder.Write(rates, "");
        recorder.Write(rates, "B");
    }
    {
        // Going on into the same file adds lines, no second header.
        Lab::CsvRecorder recorder(path, Lab::LineFile::Start::Append);
        recorder.Write(rates, "A");
    }
    const std::string text = ReadFileText(path);
    const std::string header = Lab::kCsvHeader;
    ASSERT_EQ(text.substr(0, header.size()), header);
    EXPECT_EQ(text.find(header, 1), std::string::npos);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(text.back(), '\n');
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 14) << lines[i];
    EXPECT_EQ(lines[3].substr(lines[3].size() - 2), ",A");

    // Starting afresh empties the file.
    Lab::CsvRecorder again(path, Lab::LineFile::Start::Truncate);
    EXPECT_EQ(ReadFileText(path), header);
    EXPECT_THROW(Lab::CsvRecorder(dir / "missing/rec.csv", Lab::LineFile::Start::Truncate), std::exception);
}

}  // namespace
