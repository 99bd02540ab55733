/*
 * Checks the QC history, a file with one JSON object per line. ToJsonLine turns a QcEntry into one
 * such line, QcHistory::Append adds lines to the file, and ReadNewestFirst reads them back in
 * reverse file order. The tests pin the exact text of a line and a full round trip through the
 * file. They also check that a damaged line is skipped and logged with its line number while its
 * neighbours survive, and that an append after a fragment with no line feed still starts a line of
 * its own.
 */
#include <gtest/gtest.h>

#include "lab/qchistory.h"
#include "logcapture.h"
#include "tempdir.h"

namespace {

// Builds a background entry in which only the time and the A rate vary. The detector text holds a
// quote to exercise escaping, and firmware 242 must come out as "2.42".
Lab::QcEntry Background(const std::string& time, double aCps) {
    Lab::QcEntry entry;
    entry.time = time;
    entry.kind = Lab::QcEntry::Kind::Background;
    entry.serial = 12345;
    entry.firmware = Lab::FirmwareText(242);
    entry.detector = "MCA (1\"-PMT+NaI)";
    entry.accepted = true;
    entry.background = Lab::BackgroundResult{aCps, 0.75, 3.25, 10.0, 300.0};
    return entry;
}

// Builds a refused calibration entry with firmware 105, shown as "1.05". Its detector name holds a
// real line feed, which the JSON must carry as backslash and n and give back unchanged.
Lab::QcEntry Calibration(const std::string& time) {
    Lab::QcEntry entry;
    entry.time = time;
    entry.kind = Lab::QcEntry::Kind::Calibration;
    entry.serial = 7;
    entry.firmware = Lab::FirmwareText(105);
    entry.detector = "Sonde\nzwei";
    entry.accepted = false;
    entry.calibration = Lab::CalibrationResult{661.7, 700.0, 712.5, {{690.0, 120.0}, {700.0, 340.0}}};
    return entry;
}

TEST(QcHistory, OneJsonObjectPerLine) {
    // Keys come out sorted, inside the result object too. Whole-valued doubles keep one decimal
    // (10.0, 300.0), while 12.5 stays as written. Each line ends with exactly one line feed.
    EXPECT_EQ(Lab::ToJsonLine(Background("2026-12-13T15:30:00.123+01:00", 12.5)),
              R"j({"accepted":true,"detector":"MCA (1\"-PMT+NaI)","firmware":"2.42","kind":"background",)j"
              R"j("result":{"a_cps":12.5,"a_percent":3.25,"b_cps":0.75,"b_percent":10.0,"seconds":300.0},)j"
              R"j("serial":12345,"time":"2026-12-13T15:30:00.123+01:00"})j"
              "\n");
    EXPECT_EQ(Lab::ToJsonLine(Calibration("2026-12-14T09:00:00.000+01:00")),
              R"j({"accepted":false,"detector":"Sonde\nzwei","firmware":"1.05","kind":"calibration",)j"
              R"j("result":{"energy_kev":661.7,"optimum_v":712.5,"previous_v":700.0,)j"
              R"j("scan":[{"counts":120.0,"volts":690.0},{"counts":340.0,"volts":700.0}]},)j"
              R"j("serial":7,"time":"2026-12-14T09:00:00.000+01:00"})j"
              "\n");
}

TEST(QcHistory, AppendsAndReadsBackNewestFirst) {
    TempDir dir;
    const Lab::QcHistory history(dir / "history.jsonl");
    EXPECT_TRUE(history.ReadNewestFirst().empty());  // no file yet
    history.Append(Background("2026-12-13T15:30:00.123+01:00", 12.5));
    history.Append(Calibration("2026-12-14T09:00:00.000+01:00"));
    // The clock's offset changed: the file's order still decides.
    history.Append(Background("2026-12-14T09:30:00.000+00:00", 14.0));

    // The three appends come back reversed, so index 0 holds the third append and index 2 the
    // first.
    const std::vector<Lab::QcEntry> entries = history.ReadNewestFirst();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].time, "2026-12-14T09:30:00.000+00:00");
    EXPECT_DOUBLE_EQ(entries[0].background.aCps, 14.0);
    EXPECT_EQ(entries[1].kind, Lab::QcEntry::Kind::Calibration);
    EXPECT_EQ(entries[1].detector, "Sonde\nzwei");
    EXPECT_FALSE(entries[1].accepted);
    ASSERT_EQ(entries[1].calibration.scan.size(), 2u);
    EXPECT_DOUBLE_EQ(entries[1].calibration.scan[1].counts, 340.0);
    EXPECT_DOUBLE_EQ(entries[1].calibration.optimumV, 712.5);
    EXPECT_EQ(entries[2].serial, 12345);
    EXPECT_EQ(entries[2].firmware, "2.42");
    EXPECT_DOUBLE_EQ(entries[2].background.bPercent, 10.0);
    // Writing back what was read gives the same line as the original entry, so parsing loses no
    // field and no digit.
    EXPECT_EQ(Lab::ToJsonLine(entries[2]), Lab::ToJsonLine(Background("2026-12-13T15:30:00.123+01:00", 12.5)));
}

TEST(QcHistory, ADamagedLineIsSkippedAndLogged) {
    TempDir dir;
    const std::string path = dir / "history.jsonl";
    const std::string good1 = Lab::ToJsonLine(Background("2026-12-13T15:30:00.123+01:00", 1.0));
    const std::string good2 = Lab::ToJsonLine(Background("2026-12-13T16:30:00.123+01:00", 2.0));
    struct Case {
        const char* what;
        std::string damaged;
    };
    const Case cases[] = {
        {"cut short", good1.substr(0, 40) + "\n"},
        {"not JSON", "garbage\n"},
        {"unknown kind", R"j({"time":"x","kind":"other","serial":1,"firmware":"1","detector":"","accepted":true,"result":{}})j" "\n"},
        {"field missing", R"j({"time":"x","kind":"background","serial":1,"firmware":"1","detector":"","accepted":true,"result":{"a_cps":1}})j" "\n"},
        {"wrong type", R"j({"time":"x","kind":"background","serial":"1","firmware":"1","detector":"","accepted":true,"result":{}})j" "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The damaged text becomes the file's second line. The extra line feed adds an empty third
        // line before good2, and that empty line must not produce an entry either.
        WriteFileText(path, good1 + c.damaged + "\n" + good2);
        LogCapture log;
        // A fresh QcHistory is built for each case, because each case rewrites the same path.
        const std::vector<Lab::QcEntry> entries = Lab::QcHistory(path).ReadNewestFirst();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_DOUBLE_EQ(entries[0].background.aCps, 2.0);
        EXPECT_DOUBLE_EQ(entries[1].background.aCps, 1.0);
        EXPECT_TRUE(log.Contains("Skipped damaged line 2 of")) << log.All();
    }
}

TEST(QcHistory, AnEntryAfterACutLineStaysReadable) {
    // A crash in an earlier program's write left half a line without its
    // line feed; the next append must not be glued onto it.
    TempDir dir;
    const std::string path = dir / "history.jsonl";
    // Leaves the file as a fragment with no line feed. Append must begin its own line after it,
    // and the fragment is then skipped as damaged, so only the appended entry is read.
    WriteFileText(path, "{\"time\":\"2026");
    const Lab::QcHistory history(path);
    history.Append(Background("2026-12-13T15:30:00.123+01:00", 3.0));
    const std::vector<Lab::QcEntry> entries = history.ReadNewestFirst();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_DOUBLE_EQ(entries[0].background.aCps, 3.0);
}

}  // namespace
