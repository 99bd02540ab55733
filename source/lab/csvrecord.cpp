/*
 * Turns each rates record into one comma-separated line and appends it through LineFile, with the
 * header line first when the file held nothing. Every number goes through Fixed, so the decimal
 * separator is a point in any locale. CsvRecorder stamps each line with the current local ISO
 * time.
 */
#include "lab/csvrecord.h"

#include <charconv>

#include "lab/isotime.h"
#include "session/statusline.h"

namespace Lab {

const char kCsvHeader[] =
    "time,rate_a_cps,rate_b_cps,rate_input_cps,status,counts_a,counts_b,counts_input,dead_time_factor,"
    "corrected_a_cps,corrected_b_cps,sigma_a_cps,sigma_b_cps,flags,alarm\n";

std::string Fixed(double value, int decimals) {
    char text[64];
    // std::to_chars never consults the locale, so 2.5 with 3 decimals always becomes "2.500".
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

std::string CsvLine(const std::string& time, const DeviceSession::Rates& rates, const std::string& alarm) {
    const double d = rates.deadTimeFactor;
    // The order here must match the column names in kCsvHeader. The corrected columns are the
    // factor times the raw counts: factor 1.02 and 500 counts give "510.000".
    const std::string fields[] = {
        time,
        Fixed(rates.channel[0], 3),
        Fixed(rates.channel[1], 3),
        Fixed(rates.input, 3),
        std::to_string(rates.status),
        Fixed(rates.counts[0], 0),
        Fixed(rates.counts[1], 0),
        Fixed(rates.counts[2], 0),
        Fixed(d, 6),
        Fixed(d * rates.counts[0], 3),
        Fixed(d * rates.counts[1], 3),
        Fixed(rates.sigma[0], 3),
        Fixed(rates.sigma[1], 3),
        StatusLine::FlagNames(rates.status, "|").utf8_string(),
        alarm,
    };
    std::string line;
    for (const std::string& field : fields) {
        // &field != fields holds for every field but the first, so each later field gets its comma
        // even when the line so far is empty, as with an empty time.
        if (!line.empty() || &field != fields)
            line += ',';
        line += field;
    }
    return line + '\n';
}

CsvRecorder::CsvRecorder(const wxString& path, LineFile::Start start) : file_(path, start) {
    // WasEmpty describes the file as it was opened, so a new file or a Truncate start gets the
    // header, and appending to existing lines does not.
    if (file_.WasEmpty())
        file_.Append(kCsvHeader);
}

void CsvRecorder::Write(const DeviceSession::Rates& rates, const std::string& alarm) {
    file_.Append(CsvLine(IsoLocalTimeNow(), rates, alarm));
}

}  // namespace Lab
