/*
 * Serves pages from compiled help files to the toolkit's virtual file system. OpenFile takes the
 * help file's path from the part of the location left of the protocol and the object path from the
 * part right of it. It opens the archive for that one request and reads the object, or builds the
 * book project from "#SYSTEM" when the book page is asked for. The bytes are copied into a memory
 * stream with a MIME type from the local table.
 */
#include "help/chmfshandler.h"

#include <optional>
#include <wx/filename.h>
#include <wx/mstream.h>

#include "help/chmarchive.h"

namespace {

struct MimeRow {
    const char* extension;
    const char* type;
};

// This table is searched before the toolkit's own extension lookup, with the extension
// lower-cased.
const MimeRow kMimeTypes[] = {
    {"html", "text/html"}, {"htm", "text/html"},  {"hhc", "text/html"},
    {"hhk", "text/html"},  {"hhp", "text/plain"}, {"png", "image/png"},
    {"css", "text/css"},   {"jpg", "image/jpeg"}, {"gif", "image/gif"},
};

std::optional<std::string> ReadObject(const ChmArchive& archive, const std::string& path) {
    // The book page is not stored in the archive; it is built from "#SYSTEM", and an archive
    // without that object yields not found.
    if (path == ChmFSHandler::kBookPage) {
        const std::optional<std::string> system = archive.Read("/#SYSTEM");
        if (!system)
            return std::nullopt;
        return BookProjectText(DecodeChmSystem(*system));
    }
    return archive.Read(path);
}

}  // namespace

bool ChmFSHandler::CanOpen(const wxString& location) {
    return GetProtocol(location) == kProtocol;
}

wxFSFile* ChmFSHandler::OpenFile(wxFileSystem&, const wxString& location) {
    const wxString chmPath = wxFileSystem::URLToFileName(GetLeftLocation(location)).GetFullPath();
    wxString object = GetRightLocation(location);
    // Archive paths start with "/", so "index.html" becomes "/index.html".
    if (!object.StartsWith("/"))
        object = "/" + object;
    // The archive is opened and closed on every request. It is destroyed on return, which is why
    // the bytes are copied into the stream.
    const ChmArchive archive(chmPath.utf8_string());
    const std::optional<std::string> bytes = ReadObject(archive, object.utf8_string());
    if (!bytes)
        return nullptr;
    // The input stream made from an output stream owns a copy of the bytes.
    wxMemoryOutputStream copy;
    copy.Write(bytes->data(), bytes->size());
    // Every page reports the help file's own modification time.
    return new wxFSFile(new wxMemoryInputStream(copy), location, MimeTypeFor(object), GetAnchor(location),
                        wxDateTime(wxFileModificationTime(chmPath)));
}

wxString ChmFSHandler::BookUrl(const wxString& chmPath) {
    // For example, /x/Help.chm gives the file URL of that path followed by "#chmlib:/book.hhp".
    return wxFileSystem::FileNameToURL(wxFileName(chmPath)) + "#" + kProtocol + ":" + kBookPage;
}

wxString ChmFSHandler::MimeTypeFor(const wxString& objectPath) {
    // "Page.HTM" gives "htm", which maps to text/html through the table.
    const wxString extension = objectPath.AfterLast('.').Lower();
    for (const MimeRow& row : kMimeTypes)
        if (extension == row.extension)
            return row.type;
    return GetMimeTypeFromExt(objectPath);
}

void InstallChmFSHandler() {
    // The static flag makes later calls do nothing, so only one handler is ever added.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    wxFileSystem::AddHandler(new ChmFSHandler);
}
