/*
 * Chains the log target that was active before with the file target. The constructor makes the
 * chain the active target and remembers its predecessor. Each record or text then goes through
 * both targets, the previous one first, under the mutex.
 */
#include "app/logchain.h"

// SetActiveTarget returns the target it replaces, which may be null when none was set; previous_
// keeps it for forwarding and for the destructor.
LogChain::LogChain(wxLog* fileTarget) : fileTarget_(fileTarget), previous_(wxLog::SetActiveTarget(this)) {}

LogChain::~LogChain() {
    // Only restore the previous target when this chain is still the active one.
    if (wxLog::GetActiveTarget() == this)
        wxLog::SetActiveTarget(previous_);
}

void LogChain::Flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (previous_)
        previous_->Flush();
    fileTarget_->Flush();
}

// Takes the same mutex as the chained paths, so a header line cannot land inside another record.
void LogChain::WriteToFile(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    fileTarget_->LogRecord(level, message, info);
}

void LogChain::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (previous_)
        previous_->LogRecord(level, message, info);
    fileTarget_->LogRecord(level, message, info);
}

void LogChain::DoLogText(const wxString& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (previous_)
        previous_->LogTextAtLevel(wxLOG_Info, message);
    fileTarget_->LogTextAtLevel(wxLOG_Info, message);
}
