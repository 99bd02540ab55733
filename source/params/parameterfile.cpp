/*
 * Turns both channels' operational parameters into the .par XML document and back again. Format
 * walks each channel's fields in FileOrder, converts each one with ToDevice, and prints the
 * document with a byte-order mark before converting line ends to CR LF. Save hands that text to
 * WriteFileAtomically. Reading parses with tinyxml2, checks the root name and the device
 * attribute, then requires channel 0 and channel 1 exactly once each, with every field present,
 * converting each value with FromDevice. Writing and reading share FileOrder, so a file written
 * here is read back field for field.
 */
#include "params/parameterfile.h"

#include <cstdio>
#include <stdexcept>
#include <tinyxml2.h>
#include <vector>
#include <wx/translation.h>

#include "device/channelfields.h"
#include "util/atomicfile.h"
#include "util/wruntimeerror.h"

namespace {

using tinyxml2::XMLElement;

constexpr const char* kRoot = "TeskParameters";
constexpr const char* kDevice = "Vemo";

// The file keeps the enable flag after the five numbers, unlike the device
// model, which reads it first.
std::vector<const ChannelField*> FileOrder() {
    std::vector<const ChannelField*> order;
    for (const ChannelField& field : ChannelFields())
        if (field.kind != ChannelFieldKind::Output)
            order.push_back(&field);
    // A second pass adds the Output fields at the end, so each group keeps ChannelFields' own
    // order.
    for (const ChannelField& field : ChannelFields())
        if (field.kind == ChannelFieldKind::Output)
            order.push_back(&field);
    return order;
}

// sscanf's "%d": leading blanks, a sign, at least one digit; anything after
// the number is ignored, so "12.5" is 12.
bool ReadInteger(const char* text, int& value) {
    // text is null when the attribute is absent; sscanf returns 1 only when it converted a number,
    // so "" or "abc" both fail.
    return text && std::sscanf(text, "%d", &value) == 1;
}

// tinyxml2 ends lines with LF; the format asks for CR LF.
std::string WithCrLf(const char* text) {
    // Each LF gets a CR put in front of it, so "a\nb" becomes "a\r\nb".
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            out += '\r';
        out += *p;
    }
    return out;
}

void ReadChannel(const XMLElement& element, OpParameters::Channel& channel) {
    for (const ChannelField* field : FileOrder()) {
        const XMLElement* value = element.FirstChildElement(field->fileName);
        // A missing field, or a value attribute with no leading integer, stops the whole read, so
        // no partly read channel is returned.
        int number = 0;
        if (!value || !ReadInteger(value->Attribute("value"), number))
            throw wruntime_error(_("Missing parameter in parameter file: ") + field->fileName);
        FromDevice(*field, number, channel);
    }
}

int ChannelIndex(const XMLElement& element) {
    // Only 0 and 1 pass, the two slots of seen[] in ReadChannels.
    int index = -1;
    if (!ReadInteger(element.Attribute("index"), index) || index < 0 || index > 1)
        throw wruntime_error(_("Missing or invalid channel index in parameter file"));
    return index;
}

OpParameters ReadChannels(const XMLElement& root) {
    OpParameters parameters;
    // seen records which indexes have been read: a second element with index 1 throws in the loop,
    // and a file with only channel 0 throws after it.
    bool seen[2] = {false, false};
    const XMLElement* element = root.FirstChildElement("channel");
    if (!element)
        throw wruntime_error(_("Missing channel data in parameter file"));
    for (; element; element = element->NextSiblingElement("channel")) {
        const int index = ChannelIndex(*element);
        if (seen[index])
            throw wruntime_error(_("Duplicate channel index in parameter file"));
        seen[index] = true;
        ReadChannel(*element, parameters[index]);
    }
    if (!seen[0] || !seen[1])
        throw wruntime_error(_("Missing channel data in parameter file"));
    return parameters;
}

OpParameters ReadDocument(const tinyxml2::XMLDocument& document) {
    // Load and parse failures are stored in the document and reported here by the library's error
    // name, before any content is checked.
    if (document.Error())
        throw std::runtime_error(document.ErrorName());
    const XMLElement* root = document.FirstChildElement(kRoot);
    if (!root)
        throw wruntime_error(_("Invalid parameter file"));
    const char* device = root->Attribute("device");
    if (!device || std::string(device) != kDevice)
        throw wruntime_error(_("Wrong device type in parameter file"));
    return ReadChannels(*root);
}

}  // namespace

namespace ParameterFile {

std::string Format(const OpParameters& parameters) {
    tinyxml2::XMLDocument document;
    // The declaration names its encoding; the printer's own header would not.
    document.InsertEndChild(document.NewDeclaration());
    XMLElement* root = document.NewElement(kRoot);
    root->SetAttribute("device", kDevice);
    document.InsertEndChild(root);
    // Channel 0 is always written first, then channel 1, each with every field in FileOrder.
    for (int index = 0; index < 2; ++index) {
        XMLElement* channel = root->InsertNewChildElement("channel");
        channel->SetAttribute("index", index);
        for (const ChannelField* field : FileOrder())
            channel->InsertNewChildElement(field->fileName)
                ->SetAttribute("value", ToDevice(*field, parameters[index]));
    }
    tinyxml2::XMLPrinter printer;
    // The arguments ask for the byte-order mark but no declaration of the printer's own, because
    // one was already inserted above.
    printer.PushHeader(true, false);
    document.Print(&printer);
    return WithCrLf(printer.CStr());
}

void Save(const wxString& path, const OpParameters& parameters) {
    try {
        WriteFileAtomically(path, Format(parameters));
    } catch (const AtomicFileError& e) {
        // A file that cannot be opened keeps the library's error name.
        if (e.GetStage() == AtomicFileError::Stage::Open)
            throw;
        // Any other stage turns into one translated message that carries the error's reason.
        throw wruntime_error(wxString::Format(_("The parameter file could not be written: %s"), e.Reason()));
    }
}

OpParameters Parse(const std::string& text) {
    tinyxml2::XMLDocument document;
    // The length is passed explicitly; parse errors stay in the document for ReadDocument to
    // report.
    document.Parse(text.data(), text.size());
    return ReadDocument(document);
}

OpParameters Load(const wxString& path) {
    tinyxml2::XMLDocument document;
    // A path the locale cannot express becomes the empty path, which the
    // library reports as not found.
    const wxCharBuffer narrow = path.mb_str(wxConvLibc);
    document.LoadFile(narrow.data() ? narrow.data() : "");
    return ReadDocument(document);
}

}  // namespace ParameterFile
