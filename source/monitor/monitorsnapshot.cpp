/*
 * Turns a copied MonitorSnapshot into the Prometheus text exposition and into two JSON texts, one
 * for the state and one for the rate history. MetricsText fills an Exposition with the rate
 * families and then the state families; each family writes its HELP and TYPE lines before its
 * samples. Rates, alarms and status flags appear only while RatesCurrent or StatusCurrent holds,
 * so values from before a silence or a drop vanish from the exposition and become null or false in
 * JSON.
 */
#include "monitor/monitorsnapshot.h"

#include <cmath>
#include <cstdio>

#include "monitor/statusflags.h"

namespace {

const char* const kChannel[2] = {"a", "b"};

std::string Number(double value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    char text[40];
    // Up to 15 significant digits, so 1500 prints as "1500" and 0.1 as "0.1"; NaN and the
    // infinities take the spellings above.
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// A label value as the format escapes it: backslash, double quote, line feed.
std::string LabelValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        // A line feed becomes the two characters backslash and n, never a raw line break.
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        escaped += c;
    }
    return escaped;
}

class Exposition {
public:
    void Family(const char* name, const char* type, const char* help) {
        text_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    }
    void Sample(const std::string& name, const std::string& labels, double value) {
        // Braces only when there are labels: a sample without any prints as "vemo_input_rate_cps
        // 12.5".
        text_ += name + (labels.empty() ? "" : "{" + labels + "}") + " " + Number(value) + "\n";
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

std::string Label(const char* name, const std::string& value) {
    return std::string(name) + "=\"" + LabelValue(value) + "\"";
}

std::string Firmware(int32_t version) {
    char text[16];
    // Hundredths as two decimals: 105 gives "1.05", 1234 gives "12.34".
    std::snprintf(text, sizeof text, "%d.%02d", version / 100, version % 100);
    return text;
}

// Rates and alarms of the last record while records come; none of an
// earlier connection or from before a silence.
bool RatesCurrent(const MonitorSnapshot& s) {
    // The exposition and StateJson both use this test, so they agree on when rates and alarms
    // count as present.
    return s.connected && s.live && s.haveRates;
}

bool StatusCurrent(const MonitorSnapshot& s) {
    return s.connected && s.live && s.haveStatus;
}

void RateFamilies(const MonitorSnapshot& s, Exposition& out) {
    // Without current rates the whole families are left out, so the series vanish instead of
    // keeping a stale value.
    if (!RatesCurrent(s))
        return;
    out.Family("vemo_rate_cps", "gauge", "Count rate shown for a channel (smoothed, background subtracted).");
    for (int c = 0; c < 2; ++c)
        out.Sample("vemo_rate_cps", Label("channel", kChannel[c]), s.rate[c]);
    out.Family("vemo_input_rate_cps", "gauge", "Input count rate, dead-time corrected.");
    out.Sample("vemo_input_rate_cps", "", s.inputRate);
    out.Family("vemo_rate_sigma_cps", "gauge", "One standard deviation of the shown count rate.");
    for (int c = 0; c < 2; ++c)
        out.Sample("vemo_rate_sigma_cps", Label("channel", kChannel[c]), s.sigma[c]);
    out.Family("vemo_dead_time_factor", "gauge", "Dead-time correction factor of the last second.");
    out.Sample("vemo_dead_time_factor", "", s.deadTimeFactor);
}

void StateFamilies(const MonitorSnapshot& s, Exposition& out) {
    // The counter is written whatever the connection state, since its totals only ever grow.
    out.Family("vemo_counts_total", "counter", "Raw counts since the monitor started.");
    const char* const counted[3] = {"a", "b", "input"};
    for (int c = 0; c < 3; ++c)
        out.Sample("vemo_counts_total", Label("channel", counted[c]), s.countsTotal[c]);
    // Flags of an earlier connection, or from before the records stopped,
    // are not the device's present ones.
    if (StatusCurrent(s)) {
        out.Family("vemo_status_flag", "gauge", "Device status flag set (1) or clear (0).");
        for (const StatusFlag& flag : StatusFlags())
            out.Sample("vemo_status_flag", Label("flag", flag.name), (s.status & flag.mask) != 0 ? 1 : 0);
    }
    if (RatesCurrent(s)) {
        out.Family("vemo_alarm", "gauge", "Channel's rate at or above its alarm level (1) or not (0).");
        for (int c = 0; c < 2; ++c)
            out.Sample("vemo_alarm", Label("channel", kChannel[c]), s.alarm[c] ? 1 : 0);
    }
    // alarmLevel entries are optionals; the family is written only when at least one level is set,
    // and only the set channels get a sample.
    if (s.alarmLevel[0] || s.alarmLevel[1]) {
        out.Family("vemo_alarm_level_cps", "gauge", "Alarm level of a channel's shown rate, where one is set.");
        for (int c = 0; c < 2; ++c)
            if (s.alarmLevel[c])
                out.Sample("vemo_alarm_level_cps", Label("channel", kChannel[c]), *s.alarmLevel[c]);
    }
    if (s.connected) {
        out.Family("vemo_high_voltage_volts", "gauge", "Detector high voltage set in the device.");
        out.Sample("vemo_high_voltage_volts", "", s.highVoltage);
    }
    out.Family("vemo_connected", "gauge", "Whether the device is connected (1) or not (0).");
    out.Sample("vemo_connected", "", s.connected ? 1 : 0);
    out.Family("vemo_live_data", "gauge",
               "Whether the device sends its live data (1) or has sent none for a few seconds (0).");
    out.Sample("vemo_live_data", "", s.connected && s.live ? 1 : 0);
    // Written once any record has arrived, so a silent or dropped device still shows when its last
    // record came.
    if (s.lastRecordTime > 0) {
        out.Family("vemo_last_record_timestamp_seconds", "gauge", "When the last live record arrived.");
        out.Sample("vemo_last_record_timestamp_seconds", "", s.lastRecordTime);
    }
    if (s.haveDevice) {
        out.Family("vemo_device_info", "gauge", "The identified device.");
        // The identity is carried as labels on a sample of constant 1; it stays after a drop, as
        // haveDevice is not cleared then.
        out.Sample("vemo_device_info",
                   Label("serial", std::to_string(s.serial)) + "," + Label("firmware", Firmware(s.firmware)) + "," +
                       Label("detector", s.detector),
                   1);
    }
}

std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

std::string JsonNumber(double value) {
    // JSON has no NaN or infinity, so those become null.
    return std::isfinite(value) ? Number(value) : "null";
}

}  // namespace

std::string MetricsText(const MonitorSnapshot& snapshot) {
    Exposition out;
    RateFamilies(snapshot, out);
    StateFamilies(snapshot, out);
    return out.Text();
}

std::string StateJson(const MonitorSnapshot& s) {
    const bool rates = RatesCurrent(s);
    const bool status = StatusCurrent(s);
    std::string flags;
    for (const StatusFlag& flag : StatusFlags())
        if (status && (s.status & flag.mask))
            flags += std::string(flags.empty() ? "" : ",") + JsonString(flag.name);
    // orNull writes null whenever the value is not known, whatever value is passed, so the
    // value_or(0) below is never printed.
    const auto orNull = [](bool known, double value) { return known ? JsonNumber(value) : std::string("null"); };
    std::string json = "{\"connected\":" + std::string(s.connected ? "true" : "false");
    json += ",\"live\":" + std::string(s.connected && s.live ? "true" : "false");
    json += ",\"rates\":" + std::string(rates ? "true" : "false");
    json += ",\"lastRecord\":" + orNull(s.lastRecordTime > 0, s.lastRecordTime);
    json += ",\"ratesTime\":" + orNull(rates, s.ratesTime);
    for (int c = 0; c < 2; ++c) {
        json += std::string(",\"") + kChannel[c] + "\":{\"rate\":" + orNull(rates, s.rate[c]) +
                ",\"sigma\":" + orNull(rates, s.sigma[c]) + ",\"alarm\":" + (rates && s.alarm[c] ? "true" : "false") +
                ",\"level\":" + orNull(s.alarmLevel[c].has_value(), s.alarmLevel[c].value_or(0)) + "}";
    }
    json += ",\"input\":" + orNull(rates, s.inputRate) +
            ",\"status\":" + (status ? std::to_string(s.status) : std::string("null")) + ",\"flags\":[" + flags + "]";
    json += ",\"device\":" + (s.haveDevice ? "{\"serial\":" + std::to_string(s.serial) + ",\"firmware\":" +
                                                 JsonString(Firmware(s.firmware)) +
                                                 ",\"detector\":" + JsonString(s.detector) + "}"
                                           : std::string("null"));
    return json + "}";
}

std::string HistoryJson(const RateHistory& history) {
    std::string json = "{\"points\":[";
    for (const RatePoint& point : history) {
        // A comma goes before every point but the first, found by the text still ending in the
        // opening bracket.
        if (json.back() != '[')
            json += ',';
        // Each point is a three-element array of time, rate a and rate b, such as [t,12.5,3].
        json += "[" + JsonNumber(point.time) + "," + JsonNumber(point.rate[0]) + "," + JsonNumber(point.rate[1]) + "]";
    }
    return json + "]}";
}
