/*
 * Swaps in a wxLog target that appends each record's message as UTF-8 under a mutex, and restores
 * the previous target on destruction. Lines flushes first, so records buffered from other threads
 * reach the target; Contains and All are built on Lines.
 */
#include "logcapture.h"

class LogCapture::Target : public wxLog {
public:
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(message.utf8_string());
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

LogCapture::LogCapture() : target_(new Target), previous_(wxLog::SetActiveTarget(target_)) {}

LogCapture::~LogCapture() {
    wxLog::FlushActive();
    wxLog::SetActiveTarget(previous_);
    // Deleted only after the previous target is restored, so wxLog is never left with a deleted
    // active target.
    delete target_;
}

std::vector<std::string> LogCapture::Lines() {
    wxLog::FlushActive();
    return target_->Lines();
}

bool LogCapture::Contains(const std::string& text) {
    for (const std::string& line : Lines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::string LogCapture::All() {
    std::string all;
    for (const std::string& line : Lines())
        all += line + "\n";
    return all;
}
