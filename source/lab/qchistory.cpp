/*
 * Keeps the QC history as JSON Lines: each entry is one JSON object on its own line, appended
 * through LineFile, and reading parses each line back into a QcEntry. NewQcEntry fills the
 * identity part of an entry from a connected session, and the procedure adds the result before
 * appending. ReadNewestFirst skips lines it cannot parse, so one damaged line does not hide the
 * others. The same object form serves both the file and ToJsonArray.
 */
#include "lab/qchistory.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <wx/filename.h>
#include <wx/intl.h>

#include "device/vemo/box.h"
#include "lab/isotime.h"
#include "lab/linefile.h"
#include "session/devicesession.h"
#include "util/log.h"
#include "util/rootfolder.h"
#include "util/programnames.h"
#include "util/wruntimeerror.h"

namespace Lab {

namespace {

using nlohmann::json;

// Indexed by the Kind's value, so the order must follow the enum: Background at 0, Calibration at
// 1. KindNamed searches it the other way.
const char* const kKindNames[] = {"background", "calibration"};

// Only the result struct matching the entry's kind is written; the other one is ignored.
json ResultJson(const QcEntry& entry) {
    if (entry.kind == QcEntry::Kind::Background) {
        const BackgroundResult& r = entry.background;
        return {{"a_cps", r.aCps}, {"b_cps", r.bCps}, {"a_percent", r.aPercent},
                {"b_percent", r.bPercent}, {"seconds", r.seconds}};
    }
    const CalibrationResult& r = entry.calibration;
    // An empty scan still writes an empty array. ReadResult needs this, because it reads "scan"
    // with at().
    json scan = json::array();
    for (const ScanPoint& point : r.scan)
        scan.push_back({{"volts", point.volts}, {"counts", point.counts}});
    return {{"energy_kev", r.energyKev}, {"previous_v", r.previousV}, {"optimum_v", r.optimumV}, {"scan", scan}};
}

json EntryJson(const QcEntry& entry) {
    json object = {{"time", entry.time},         {"kind", kKindNames[static_cast<int>(entry.kind)]},
                   {"serial", entry.serial},     {"firmware", entry.firmware},
                   {"detector", entry.detector}, {"accepted", entry.accepted},
                   {"result", ResultJson(entry)}};
    // The key is left out when the reason is empty, and FromJsonLine reads a missing key back as
    // an empty reason.
    if (!entry.reason.empty())
        object["reason"] = entry.reason;
    return object;
}

// Fills only the result of the entry's kind, so the kind must be set first. A missing key or a
// value of the wrong type throws json::exception from at() or get().
void ReadResult(const json& result, QcEntry& entry) {
    if (entry.kind == QcEntry::Kind::Background) {
        BackgroundResult& r = entry.background;
        r.aCps = result.at("a_cps").get<double>();
        r.bCps = result.at("b_cps").get<double>();
        r.aPercent = result.at("a_percent").get<double>();
        r.bPercent = result.at("b_percent").get<double>();
        r.seconds = result.at("seconds").get<double>();
        return;
    }
    CalibrationResult& r = entry.calibration;
    r.energyKev = result.at("energy_kev").get<double>();
    r.previousV = result.at("previous_v").get<double>();
    r.optimumV = result.at("optimum_v").get<double>();
    // The points are appended to r.scan, which is empty in the fresh entry FromJsonLine builds.
    for (const json& point : result.at("scan"))
        r.scan.push_back(ScanPoint{point.at("volts").get<double>(), point.at("counts").get<double>()});
}

// For a name not in kKindNames this throws std::runtime_error. FromJsonLine passes it on
// unchanged, since it converts only json::exception.
QcEntry::Kind KindNamed(const std::string& name) {
    for (int kind = 0; kind < 2; ++kind)
        if (name == kKindNames[kind])
            return static_cast<QcEntry::Kind>(kind);
    throw std::runtime_error("unknown kind " + name);
}

}  // namespace

std::string FirmwareText(int version) {
    char text[32];
    // 242 gives "2.42" and 105 gives "1.05": %02d keeps the leading zero of the minor part.
    std::snprintf(text, sizeof text, "%d.%02d", version / 100, version % 100);
    return text;
}

QcEntry NewQcEntry(const DeviceSession& session, QcEntry::Kind kind) {
    // Checked before Device() is dereferenced below.
    if (!session.IsConnected())
        throw std::logic_error("no device in the session");
    Vemo::Box& device = *session.Device();
    QcEntry entry;
    entry.time = IsoLocalTimeNow();
    entry.kind = kind;
    entry.serial = device.GetSerialNumber();
    entry.firmware = FirmwareText(device.GetFirmwareVersion());
    // As read with the parameters: asking the device again could fail just
    // when the entry must be written.
    entry.detector = session.SystemParameters().detectorDescription.utf8_string();
    return entry;
}

// error_handler_t::replace turns invalid UTF-8 into replacement characters instead of making dump
// throw. An indent of -1 keeps the whole object compact on one line.
std::string ToJsonLine(const QcEntry& entry) {
    // One line whatever the detector's text holds: dump() escapes line feeds.
    return EntryJson(entry).dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
}

// A missing key or a wrong type is converted into std::runtime_error, so callers handle a single
// exception type for a bad line.
QcEntry FromJsonLine(const std::string& line) {
    try {
        const json object = json::parse(line);
        QcEntry entry;
        entry.time = object.at("time").get<std::string>();
        entry.kind = KindNamed(object.at("kind").get<std::string>());
        entry.serial = object.at("serial").get<long>();
        entry.firmware = object.at("firmware").get<std::string>();
        entry.detector = object.at("detector").get<std::string>();
        entry.accepted = object.at("accepted").get<bool>();
        entry.reason = object.value("reason", std::string());
        ReadResult(object.at("result"), entry);
        return entry;
    } catch (const json::exception& e) {
        throw std::runtime_error(e.what());
    }
}

// Indented by two spaces for reading, so unlike ToJsonLine this output spans many lines.
std::string ToJsonArray(const std::vector<QcEntry>& entries) {
    json array = json::array();
    for (const QcEntry& entry : entries)
        array.push_back(EntryJson(entry));
    return array.dump(2, ' ', false, json::error_handler_t::replace) + '\n';
}

wxString QcHistory::DefaultPath() {
    const wxString folder = GetRootFolder(kAppName) + wxT("QC");
    // wxPATH_MKDIR_FULL also creates any missing parent folders.
    if (!wxFileName::DirExists(folder))
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder + wxFileName::GetPathSeparator() + wxT("history.jsonl");
}

void QcHistory::Append(const QcEntry& entry) const {
    // Opens the file for this one entry and closes it when the temporary LineFile ends.
    // Start::Append keeps the earlier lines, and a line cut short before gets its line feed first.
    LineFile(path_, LineFile::Start::Append).Append(ToJsonLine(entry));
}

std::vector<QcEntry> QcHistory::ReadNewestFirst() const {
    std::vector<QcEntry> entries;
    if (!wxFileName::FileExists(path_))
        return entries;
    // Binary mode hands the bytes to the parser exactly as they were written.
    std::ifstream in(path_.fn_str(), std::ios::binary);
    if (!in)
        throw wruntime_error(wxString::Format(_("Cannot read the file %s."), path_));
    // Empty lines are counted too, so the logged number matches the line's place in the file.
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Empty lines are skipped without a log entry.
        if (line.empty())
            continue;
        try {
            entries.push_back(FromJsonLine(line));
        } catch (const std::exception& e) {
            VEMO_LOG("lab", "Lab::QcHistory::ReadNewestFirst")("Skipped damaged line %d of %s: %s", number, path_,
                                                                wxString::FromUTF8(e.what()));
        }
    }
    // Appended as they were made: the file's order is the order in time, also
    // across a change of the clock's offset.
    std::reverse(entries.begin(), entries.end());
    return entries;
}

}  // namespace Lab
