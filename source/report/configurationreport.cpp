/*
 * Builds the printable configuration report from a device's system parameters and both channels'
 * operational parameters. BuildConfigurationReport adds the sections in a fixed order. Each
 * Add*Section helper starts its section before adding items, because Document::AddItem appends to
 * the last section. Detector rows come from the DetectorItems table, filtered by detector type and
 * firmware version, and each prints the system field it names; channel rows look up channel fields
 * by stem. A name missing from the field tables throws logic_error.
 */
#include "report/configurationreport.h"

#include <algorithm>
#include <stdexcept>
#include <wx/intl.h>

#include "device/analogoutput.h"
#include "device/channelfields.h"
#include "device/vemo/detectorkind.h"
#include "device/vemo/systemfields.h"
#include "util/programnames.h"

namespace Report {

namespace {

// The two signature lines are dotted lines the operator signs on.
const wxString kSignatureLine(wxT('.'), 51);

// Linear search that compares as std::string, so names match by content, not by pointer. An
// unknown name throws logic_error.
const Vemo::SystemField& SystemField(const char* name) {
    for (const Vemo::SystemField& field : Vemo::SystemFields())
        if (std::string(field.name) == name)
            return field;
    throw std::logic_error(std::string("no system field ") + name);
}

const ChannelField& ChannelFieldOf(const char* stem) {
    for (const ChannelField& field : ChannelFields())
        if (std::string(field.stem) == stem)
            return field;
    throw std::logic_error(std::string("no channel field ") + stem);
}

// Scaled fields print their real member. The others print their integer member cast to int, so a
// row's format must take a double or an int to match.
wxString FormatField(const Vemo::SystemField& field, const wchar_t* format, const Vemo::SystemParameters& p) {
    if (field.kind == Vemo::FieldKind::Scaled)
        return wxString::Format(format, p.*field.real);
    return wxString::Format(format, static_cast<int>(p.*field.number));
}

wxString FormatChannelField(const char* stem, const wchar_t* format, const OpParameters::Channel& channel) {
    const ChannelField& field = ChannelFieldOf(stem);
    if (field.kind == ChannelFieldKind::Scaled)
        return wxString::Format(format, channel.*field.real);
    return wxString::Format(format, static_cast<int>(channel.*field.number));
}

// A row shows when its type list is empty or holds the detector type, and the version lies in
// [minVersion, maxVersion]. For example, Baseline for type 2 shows only at version 198 or 199.
bool Shows(const DetectorItem& item, int32_t detectorType, int32_t version) {
    const auto& types = item.detectorTypes;
    return (types.empty() || std::find(types.begin(), types.end(), detectorType) != types.end()) &&
           version >= item.minVersion && version <= item.maxVersion;
}

// Leaves out a row whose value is empty, such as an unset description.
void AddIfPresent(Document& document, const wxString& label, const wxString& value) {
    if (!value.empty())
        document.AddItem(label, value);
}

void AddIdentitySection(Document& document, const Vemo::SystemParameters& system, const wxDateTime& now) {
    document.AddSection(wxEmptyString);
    document.AddItem(_("Software"), wxString(kAppName) + wxT(" ") + _("Rev.") + wxT(" ") + kProgramVersion);
    AddIfPresent(document, _("Device"), system.description);
    AddIfPresent(document, _("Detector"), system.detectorDescription);
    document.AddItem(_("Date"), now.Format(wxT("%x")) + wxT(" ") + now.Format(wxT("%X")));
    // An empty label gets no colon, so this pair prints as a blank row that spaces out the
    // signature lines.
    document.AddItem(wxEmptyString, wxEmptyString);
    document.AddItem(_("Operator Name"), kSignatureLine);
    document.AddItem(wxEmptyString, wxEmptyString);
    document.AddItem(_("Signature"), kSignatureLine);
}

void AddNetworkSection(Document& document, const Vemo::SystemParameters& system) {
    document.AddSection(_("TCP/IP Configuration"));
    document.AddItem(_("MAC Address"), MacAddressText(system.networkInterface));
    document.AddItem(_("Dynamic IP Address"), system.dhcp ? _("Yes") : _("No"));
    // The port is cast to int to match %d.
    document.AddItem(_("IP Port"), wxString::Format(wxT("%d"), static_cast<int>(system.ipPort)));
    document.AddItem(_("Static IP Address"), wxString::FromUTF8(system.ipAddress));
    document.AddItem(_("Static Netmask"), wxString::FromUTF8(system.netmask));
}

void AddDetectorSection(Document& document, const Vemo::SystemParameters& system,
                        const wxString& detectorDescription) {
    document.AddSection(_("Detector Configuration"));
    // This row prints the caller's description, not the system.detectorDescription shown in the
    // identity section.
    document.AddItem(_("Detector"), detectorDescription);
    for (const DetectorItem& item : DetectorItems())
        if (Shows(item, system.detectorType, system.version))
            document.AddItem(wxGetTranslation(item.label), FormatField(SystemField(item.field), item.format, system));
}

void AddChannelSection(Document& document, const wxString& title, const OpParameters& channels, int channel,
                       int32_t detectorType) {
    // BuildConfigurationReport calls this with 0 for channel A and 1 for channel B.
    const OpParameters::Channel& c = channels[channel];
    document.AddSection(title);
    // Only detector kinds with energy windows get this row; it reads, for example, 632 .. 692 keV.
    if (Vemo::DetectorKindOf(detectorType).energyWindows)
        document.AddItem(_("Energy Window"), FormatChannelField("LLCH", L"%d", c) + wxT(" .. ") +
                                                 FormatChannelField("ULCH", L"%d keV", c));
    document.AddItem(_("Background"), FormatChannelField("BKGCH", L"%1.2lf cps", c));
    document.AddItem(_("Smoothing"), FormatChannelField("SMOOTHCH", L"%d s", c));
    document.AddItem(_("Analog range"), FormatChannelField("RANGECH", L"%d cps/V", c));
    // The output name depends on both channels' enable flags, not only on this channel's.
    document.AddItem(_("Output"), AnalogOutputName(channel, channels[0].enable, channels[1].enable));
}

}  // namespace

const std::vector<DetectorItem>& DetectorItems() {
    // Gain, integral threshold, baseline and pulse trigger belong to the PMT
    // electronics; the later SiPM head has a trigger level instead.
    static const std::vector<DetectorItem> items = {
        {wxTRANSLATE("Detector Voltage"), "DETVOLT", L"%1.1lf V", {0, 2, 4}},
        {wxTRANSLATE("Detector Gain"), "DETGAIN", L"%d", {0, 2}},
        {wxTRANSLATE("LL Integral Channel"), "LLCHI", L"%d keV", {0, 2}},
        {wxTRANSLATE("Baseline"), "BASELINE", L"%d", {0, 2}, 198, 199},
        {wxTRANSLATE("Pulse Trigger Threshold"), "PTTHRESH", L"%d", {0, 2}},
        {wxTRANSLATE("Detector Trigger"), "TRIGGER", L"%d", {4}},
        {wxTRANSLATE("Dead Time"), "DEADTIME", L"%1.3lf \u00B5s", {}},
    };
    // The table is built once on the first call, and the returned reference stays valid.
    return items;
}

wxString MacAddressText(int32_t networkInterface) {
    // 0 means no address is set.
    if (networkInterface == 0)
        return _("undefined");
    const uint32_t nic = static_cast<uint32_t>(networkInterface);
    // Only the low 24 bits appear, so the top byte is dropped; for example, 0x01ABCDEF gives
    // 3E:91:5B:AB:CD:EF.
    return wxString::Format(wxT("3E:91:5B:%02X:%02X:%02X"), (nic >> 16) & 0xFF, (nic >> 8) & 0xFF, nic & 0xFF);
}

std::unique_ptr<Document> BuildConfigurationReport(const Vemo::SystemParameters& system, const OpParameters& channels,
                                                   const wxString& detectorDescription, const wxDateTime& now) {
    // 200 is the value column in points from the printable left edge.
    auto document = std::make_unique<Document>(_("Vemo Configuration"), 200);
    AddIdentitySection(*document, system, now);
    AddNetworkSection(*document, system);
    AddDetectorSection(*document, system, detectorDescription);
    AddChannelSection(*document, _("Channel A Parameters"), channels, 0, system.detectorType);
    AddChannelSection(*document, _("Channel B Parameters"), channels, 1, system.detectorType);
    return document;
}

}  // namespace Report
