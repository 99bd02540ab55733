#pragma once

#include <memory>
#include <string>
#include <wx/string.h>

#include "lab/linefile.h"
#include "session/devicesession.h"

namespace Lab {

// The live-data recording's columns, in this order.
extern const char kCsvHeader[];

// One line of the recording (line feed included): the time, the rates as the
// main window shows them, the status word and its flags, the counts behind
// the line with their dead-time factor, corrected counts and uncertainties,
// and the channels in alarm ("A", "B", "A+B" or empty). Numbers are written
// with a point whatever the user's language.
std::string CsvLine(const std::string& time, const DeviceSession::Rates& rates, const std::string& alarm);

// A number with a fixed count of decimals and a point, in any locale.
std::string Fixed(double value, int decimals);

// Writes every rates record to one file, a line at a time (see LineFile).
// A new or emptied file gets the header first; a recording that goes on
// into a file that already has lines adds lines only.
class CsvRecorder {
public:
    CsvRecorder(const wxString& path, LineFile::Start start);
    const wxString& Path() const { return file_.Path(); }
    void Write(const DeviceSession::Rates& rates, const std::string& alarm);

private:
    LineFile file_;
};

}  // namespace Lab
