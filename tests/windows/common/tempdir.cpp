/*
 * Gives the Windows tests a scratch folder and helpers for reading and writing files. The folder
 * is created on construction and removed recursively on destruction. File contents pass byte for
 * byte, with no newline translation.
 */
#include "tempdir.h"

#include <fstream>
#include <sstream>
#include <windows.h>
#include <wx/filename.h>

// The Windows build's TempDir: a unique folder below %TEMP%, paths with "/"
// as the tests write them (Windows takes either separator).
TempDir::TempDir() {
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, base);
    // Static, so several folders in one process get distinct names.
    static unsigned counter = 0;
    for (;;) {
        const wxString candidate = wxString(base) + wxString::Format("vemo-test-%lu-%u", GetCurrentProcessId(), ++counter);
        if (CreateDirectoryW(candidate.wc_str(), nullptr)) {
            path_ = candidate.utf8_string();
            for (char& c : path_)
                if (c == '\\')
                    c = '/';
            return;
        }
        // On any error other than a name clash, path_ stays empty and the destructor removes
        // nothing.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return;
    }
}

TempDir::~TempDir() {
    if (!path_.empty())
        wxFileName::Rmdir(wxString::FromUTF8(path_), wxPATH_RMDIR_RECURSIVE);
}

std::string ReadFileText(const std::string& path) {
    // Binary mode keeps "\r\n" as written, which some callers compare exactly.
    std::ifstream in(wxString::FromUTF8(path).ToStdWstring().c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream(wxString::FromUTF8(path).ToStdWstring().c_str(), std::ios::binary) << text;
}
