#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <wx/log.h>

// Collects the log records of a test (also those of the protocol thread,
// which wxWidgets buffers until the main thread flushes them).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines();
    bool Contains(const std::string& text);
    std::string All();

private:
    class Target;
    Target* target_;
    wxLog* previous_;
};
