#pragma once

#include <string>
#include <wx/string.h>

#include "util/noncopyable.h"

namespace Lab {

// A record file that only ever grows by whole lines: each line goes to the
// file in one write and is flushed to the disk before Append returns, so a
// crash, a kill or a power cut leaves whole lines only. A write the disk
// could take only in part is cut back off and reported.
class LineFile : private noncopyable {
public:
    enum class Start { Truncate, Append };

    // Throws wruntime_error "Cannot write the file %s." when the file cannot
    // be opened for writing; folders are not created here.
    LineFile(const wxString& path, Start start);
    ~LineFile();

    // True when the file held nothing when it was opened.
    bool WasEmpty() const { return wasEmpty_; }
    const wxString& Path() const { return path_; }
    // One whole line, its line feed included. Throws as the constructor.
    void Append(const std::string& line);

private:
    [[noreturn]] void Fail() const;

    wxString path_;
    int fd_ = -1;
    std::string pending_;  // written before the next line
    bool wasEmpty_ = true;
};

}  // namespace Lab
