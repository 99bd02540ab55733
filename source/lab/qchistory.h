#pragma once

#include <string>
#include <vector>
#include <wx/string.h>

class DeviceSession;

namespace Lab {

// The result of a background measurement as the history keeps it.
struct BackgroundResult {
    double aCps = 0;
    double bCps = 0;
    double aPercent = 0;
    double bPercent = 0;
    double seconds = 0;
};

// One point of a calibration's voltage scan.
struct ScanPoint {
    double volts = 0;
    double counts = 0;
};

// The result of an energy calibration as the history keeps it.
struct CalibrationResult {
    double energyKev = 0;
    double previousV = 0;
    double optimumV = 0;
    std::vector<ScanPoint> scan;
};

// One completed background measurement or energy calibration, accepted or not.
struct QcEntry {
    enum class Kind { Background, Calibration };

    std::string time;      // IsoLocalTime of the end of the procedure
    Kind kind = Kind::Background;
    long serial = 0;
    std::string firmware;  // "2.42"
    std::string detector;  // the description the program shows, UTF-8
    bool accepted = false;
    // Why a result the user accepted was not stored (the message the user
    // was shown, UTF-8); empty otherwise, and then not written.
    std::string reason;
    BackgroundResult background;    // for Kind::Background
    CalibrationResult calibration;  // for Kind::Calibration
};

// The firmware version (× 100) as the history writes it: 242 → "2.42".
std::string FirmwareText(int version);

// An entry of this kind for the session's device, made now: time, serial
// number, firmware and the detector's description filled in; the result and
// whether it was accepted are the procedure's to fill. Throws without a device.
QcEntry NewQcEntry(const DeviceSession& session, QcEntry::Kind kind);

// One entry as one line of JSON (line feed included), and back. FromJson
// throws std::runtime_error for a line that is not a whole entry.
std::string ToJsonLine(const QcEntry& entry);
QcEntry FromJsonLine(const std::string& line);
// The entries as one JSON array, as read (for the command line's --json).
std::string ToJsonArray(const std::vector<QcEntry>& entries);

// The lab's record of its checks: <root>/QC/history.jsonl, one entry per
// line, in the order they were made. It lives outside "Logs", which rotates.
class QcHistory {
public:
    explicit QcHistory(const wxString& path) : path_(path) {}
    // <root>/QC/history.jsonl; creates the QC folder when it is missing.
    static wxString DefaultPath();

    const wxString& Path() const { return path_; }
    // One whole line, flushed to the disk (see LineFile). Throws
    // wruntime_error when the file cannot be written.
    void Append(const QcEntry& entry) const;
    // Newest first. A damaged line is skipped and logged; a missing file is
    // an empty history. Throws wruntime_error when the file cannot be read.
    std::vector<QcEntry> ReadNewestFirst() const;

private:
    wxString path_;
};

}  // namespace Lab
