#pragma once

#include <memory>
#include <mutex>
#include <wx/log.h>

#include "util/noncopyable.h"

// The active log target while a log file is open: every record goes first to
// the target that was active before (if any), then to the file, under one
// mutex so lines from several threads never interleave.
class LogChain : public wxLog, private noncopyable {
public:
    // Takes ownership of fileTarget and becomes the active target.
    explicit LogChain(wxLog* fileTarget);
    // Makes the previous target active again.
    ~LogChain() override;

    void Flush() override;
    // Straight to the file target, bypassing the previous one.
    void WriteToFile(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info);

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;
    void DoLogText(const wxString& message) override;

private:
    std::mutex mutex_;
    std::unique_ptr<wxLog> fileTarget_;
    wxLog* previous_;
};
