/*
 * Stores the rate-alarm levels of channels A and B in the program's settings, and tracks from
 * record to record which channels are at or above their level. A level counts only when it is
 * finite, positive and at most kMaxAlarmLevel, whether it comes from the settings or from text
 * such as "A=250". RateAlarm reports changes only: a channel that stays in alarm yields nothing
 * until it drops back.
 */
#include "lab/ratealarm.h"

#include <cmath>
#include <wx/confbase.h>

#include "lab/csvrecord.h"
#include "util/log.h"

namespace Lab {

namespace {

const char* const kChannelNames[2] = {"A", "B"};
const wxString kLevelKeys[2] = {wxT("LastUsed/Alarm/LevelA"), wxT("LastUsed/Alarm/LevelB")};
const wxString kSoundKey = wxT("LastUsed/Alarm/Sound");

}  // namespace

AlarmSettings ReadAlarmSettings(wxConfigBase& config) {
    AlarmSettings settings;
    for (int channel = 0; channel < 2; ++channel) {
        double level = 0;
        // A stored value the rule refuses (hand-edited, 0 for off) is off.
        if (config.Read(kLevelKeys[channel], &level) && IsValidAlarmLevel(level))
            settings.levels.level[channel] = level;
    }
    // A missing sound key reads as false.
    config.Read(kSoundKey, &settings.sound, false);
    return settings;
}

void WriteAlarmSettings(wxConfigBase& config, const AlarmSettings& settings) {
    for (int channel = 0; channel < 2; ++channel) {
        const std::optional<double>& level = settings.levels.level[channel];
        // A channel without a level has its key deleted, so reading back gives no level instead of
        // a stored zero.
        if (level)
            config.Write(kLevelKeys[channel], *level);
        else
            config.DeleteEntry(kLevelKeys[channel]);
    }
    config.Write(kSoundKey, settings.sound);
    // Flush makes the new values reach the settings store at once.
    config.Flush();
}

bool IsValidAlarmLevel(double level) {
    return std::isfinite(level) && level > 0 && level <= kMaxAlarmLevel;
}

// The channel letter is case-insensitive, so "b=12.5" sets channel B to 12.5. ToCDouble reads a
// point in any locale. When the function returns false, levels is left unchanged.
bool ParseAlarmLevel(const wxString& text, AlarmLevels& levels) {
    const wxString channel = text.BeforeFirst('=').Upper();
    const wxString value = text.AfterFirst('=');
    double level = 0;
    if (!text.Contains("=") || (channel != "A" && channel != "B") || !value.ToCDouble(&level) ||
        !IsValidAlarmLevel(level))
        return false;
    levels.level[channel == "A" ? 0 : 1] = level;
    return true;
}

// A rate equal to the level counts as alarm. A channel with no level is never in alarm, so
// removing a level ends its alarm at the next update and reports that end.
std::vector<RateAlarm::Change> RateAlarm::Update(const double (&rates)[2], const std::string& time) {
    std::vector<Change> changes;
    for (int channel = 0; channel < 2; ++channel) {
        const std::optional<double>& level = levels_.level[channel];
        const bool now = level && rates[channel] >= *level;
        if (now == inAlarm_[channel])
            continue;
        inAlarm_[channel] = now;
        changes.push_back(Change{channel, now, rates[channel]});
        VEMO_LOG("ratealarm", "Lab::RateAlarm::Update")(
            "%s rate alarm channel %s at %s: %s cps (level %s cps)", now ? "Start of" : "End of",
            kChannelNames[channel], time, Fixed(rates[channel], 1), level ? Fixed(*level, 1) : std::string("off"));
    }
    return changes;
}

// Gives "A+B" when both channels are in alarm, one letter for one channel, and an empty text for
// none, the form CsvLine's alarm column takes.
std::string RateAlarm::Channels() const {
    std::string text;
    for (int channel = 0; channel < 2; ++channel) {
        if (!inAlarm_[channel])
            continue;
        if (!text.empty())
            text += '+';
        text += kChannelNames[channel];
    }
    return text;
}

// Clears the state without logging or reporting. The next Update reports a start for each channel
// that is still over its level.
void RateAlarm::Reset() {
    inAlarm_[0] = inAlarm_[1] = false;
}

}  // namespace Lab
