#pragma once

#include <wx/filesys.h>

// Reads pages out of a compiled help file for the toolkit's HTML help:
// "file:///.../VemoControlHelp.chm#chmlib:/index.html" is that page, and
// "...#chmlib:/book.hhp" is a made-up help project naming the archive's
// contents, index, default topic and title, which the toolkit's help
// controller takes as a book.
class ChmFSHandler : public wxFileSystemHandler {
public:
    static constexpr const char* kProtocol = "chmlib";
    static constexpr const char* kBookPage = "/book.hhp";

    bool CanOpen(const wxString& location) override;
    wxFSFile* OpenFile(wxFileSystem& fs, const wxString& location) override;

    // The book URL of a help file.
    static wxString BookUrl(const wxString& chmPath);
    // Pages are .html; Debian's MIME table would give .htm XHTML, which the
    // help window shows as source.
    static wxString MimeTypeFor(const wxString& objectPath);
};

// Adds the handler to the toolkit's file systems once.
void InstallChmFSHandler();
