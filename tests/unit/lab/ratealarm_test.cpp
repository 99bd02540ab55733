/*
 * Checks the two-channel rate alarm. SetLevels gives channels A and B each an optional level.
 * Update compares a pair of rates with those levels and returns one Change for each channel that
 * starts or ends, and Channels names the channels in alarm. Parsing a level from text and keeping
 * levels and the sound switch in a wxFileConfig are tested as well.
 */
#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include "lab/ratealarm.h"
#include "logcapture.h"
#include "tempdir.h"

namespace {

TEST(RateAlarm, FollowsARisingAndAFallingRate) {
    Lab::RateAlarm alarm;
    Lab::AlarmLevels levels;
    levels.level[0] = 1500.0;
    levels.level[1] = 100.0;
    alarm.SetLevels(levels);
    struct Step {
        double a, b;
        const char* channels;
        int changes;
    };
    // A rate equal to its level starts the alarm, and only a rate below the level ends it. So
    // 1500.0 starts A and 1499.9 ends it, while a step that changes nothing returns no Change.
    const Step steps[] = {
        {1000.0, 50.0, "", 0},
        {1499.9, 99.9, "", 0},
        {1500.0, 50.0, "A", 1},    // at the level: in alarm
        {3000.0, 100.0, "A+B", 1}, // B joins
        {2000.0, 120.0, "A+B", 0},
        {1499.9, 120.0, "B", 1},   // A ends just below the level
        {1000.0, 0.0, "", 1},
        {1000.0, 0.0, "", 0},
    };
    LogCapture log;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.a << " / " << step.b);
        const double rates[2] = {step.a, step.b};
        // Every step passes the same time text "T", which the log lines quote.
        EXPECT_EQ(alarm.Update(rates, "T").size(), static_cast<size_t>(step.changes));
        EXPECT_EQ(alarm.Channels(), step.channels);
    }
    // Log lines print both the rate and the level with one decimal, e.g. the level 1500 as 1500.0.
    EXPECT_TRUE(log.Contains("Start of rate alarm channel A at T: 1500.0 cps (level 1500.0 cps)")) << log.All();
    EXPECT_TRUE(log.Contains("End of rate alarm channel A at T: 1499.9 cps (level 1500.0 cps)")) << log.All();
    EXPECT_TRUE(log.Contains("Start of rate alarm channel B at T: 100.0 cps (level 100.0 cps)")) << log.All();
    EXPECT_TRUE(log.Contains("End of rate alarm channel B at T: 0.0 cps (level 100.0 cps)")) << log.All();
}

TEST(RateAlarm, OffByDefaultAndEndedWhenItsLevelIsSwitchedOff) {
    Lab::RateAlarm alarm;
    const double high[2] = {1e8, 1e8};
    // Default AlarmLevels set no level, so even 1e8 cps raises nothing.
    EXPECT_TRUE(alarm.Update(high, "T").empty());
    Lab::AlarmLevels levels;
    levels.level[1] = 10.0;
    alarm.SetLevels(levels);
    ASSERT_EQ(alarm.Update(high, "T").size(), 1u);
    EXPECT_TRUE(alarm.InAlarm(1));
    EXPECT_FALSE(alarm.InAlarm(0));
    // Switching a level off ends its alarm at the next Update, reported as a Change with started
    // false.
    alarm.SetLevels(Lab::AlarmLevels{});
    const std::vector<Lab::RateAlarm::Change> ended = alarm.Update(high, "T");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].channel, 1);
    EXPECT_FALSE(ended[0].started);
    EXPECT_EQ(alarm.Channels(), "");
}

TEST(AlarmLevel, ParsesChannelAndLevel) {
    struct Case {
        const char* text;
        bool ok;
        int channel;
        double level;
    };
    // Accepted: A or B in either case, then '=', then a finite number above zero and up to 1e9.
    // Refused: other or extra letters, a missing '=', zero, negatives, 1e10, nan, inf and trailing
    // characters.
    const Case cases[] = {
        {"A=1500", true, 0, 1500.0}, {"b=2.5e3", true, 1, 2500.0}, {"B=0.5", true, 1, 0.5},
        {"A=1e9", true, 0, 1e9},     {"C=5", false, 0, 0},         {"A=", false, 0, 0},
        {"A=0", false, 0, 0},        {"A=-1", false, 0, 0},        {"A=abc", false, 0, 0},
        {"A1500", false, 0, 0},      {"A=1e10", false, 0, 0},      {"A=nan", false, 0, 0},
        {"A=inf", false, 0, 0},      {"AB=5", false, 0, 0},        {"A=12x", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Lab::AlarmLevels levels;
        EXPECT_EQ(Lab::ParseAlarmLevel(c.text, levels), c.ok);
        if (!c.ok) {
            // A refused text leaves both levels unset.
            EXPECT_FALSE(levels.level[0] || levels.level[1]);
            continue;
        }
        ASSERT_TRUE(levels.level[c.channel].has_value());
        EXPECT_DOUBLE_EQ(*levels.level[c.channel], c.level);
        // Setting one channel leaves the other unset.
        EXPECT_FALSE(levels.level[1 - c.channel].has_value());
    }
}

TEST(AlarmSettings, KeptInTheUserSettingsOffByDefault) {
    TempDir dir;
    // Uses a local file in a temporary directory, so the test reads and writes only its own store.
    wxFileConfig config(wxEmptyString, wxEmptyString, wxString(dir / "user.conf"), wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE);
    Lab::AlarmSettings read = Lab::ReadAlarmSettings(config);
    // An empty store reads as both levels off and sound off.
    EXPECT_FALSE(read.levels.level[0] || read.levels.level[1] || read.sound);

    Lab::AlarmSettings settings;
    settings.levels.level[0] = 1500.0;
    settings.sound = true;
    Lab::WriteAlarmSettings(config, settings);
    read = Lab::ReadAlarmSettings(config);
    ASSERT_TRUE(read.levels.level[0].has_value());
    EXPECT_DOUBLE_EQ(*read.levels.level[0], 1500.0);
    EXPECT_FALSE(read.levels.level[1].has_value());
    EXPECT_TRUE(read.sound);

    // A level switched off is gone from the store; a refused stored value is off.
    settings.levels.level[0].reset();
    Lab::WriteAlarmSettings(config, settings);
    // Writing an unset level deletes its key; no placeholder value is stored.
    EXPECT_FALSE(config.HasEntry("LastUsed/Alarm/LevelA"));
    config.Write("LastUsed/Alarm/LevelB", -5.0);
    // A negative stored value is refused when read, which leaves B off.
    EXPECT_FALSE(Lab::ReadAlarmSettings(config).levels.level[1].has_value());
}

}  // namespace
