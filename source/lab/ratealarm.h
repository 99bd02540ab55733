#pragma once

#include <optional>
#include <string>
#include <vector>
#include <wx/string.h>

class wxConfigBase;

namespace Lab {

// Per channel (A, B) an optional alarm level in counts per second.
struct AlarmLevels {
    std::optional<double> level[2];
};

// What the user keeps in the user settings store: the levels (off by
// default) and whether an alarm also sounds (off by default).
struct AlarmSettings {
    AlarmLevels levels;
    bool sound = false;
};

AlarmSettings ReadAlarmSettings(wxConfigBase& config);
void WriteAlarmSettings(wxConfigBase& config, const AlarmSettings& settings);

// The rule for a level, the same for the dialog and the command line: a
// finite number above 0 and at most kMaxAlarmLevel.
constexpr double kMaxAlarmLevel = 1e9;
bool IsValidAlarmLevel(double level);
// "A=1500" or "b=2.5e3" into levels; false when the text is not of that form
// or the level breaks the rule.
bool ParseAlarmLevel(const wxString& text, AlarmLevels& levels);

// The alarm state of both channels: a channel is in alarm while its shown
// rate is at or above its level. Each start and end is logged with the time
// and the rate.
class RateAlarm {
public:
    struct Change {
        int channel;   // 0 = A, 1 = B
        bool started;  // false: ended
        double rate;
    };

    void SetLevels(const AlarmLevels& levels) { levels_ = levels; }
    const AlarmLevels& Levels() const { return levels_; }
    // Feeds one second's shown rates; returns the alarms that began or ended.
    // A channel whose level is switched off ends its alarm here too.
    std::vector<Change> Update(const double (&rates)[2], const std::string& time);
    bool InAlarm(int channel) const { return inAlarm_[channel]; }
    // The channels in alarm for the record: "A", "B", "A+B" or empty.
    std::string Channels() const;
    // The device is gone: no rate, no alarm; nothing is logged.
    void Reset();

private:
    AlarmLevels levels_;
    bool inAlarm_[2] = {false, false};
};

}  // namespace Lab
