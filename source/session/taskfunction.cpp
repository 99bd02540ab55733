#include "session/taskfunction.h"

#include "util/exceptiontext.h"

bool TaskFunction::Run() {
    errorText_.clear();
    try {
        return (*this)();
    } catch (...) {
        errorText_ = CurrentExceptionText("%s");
        return false;
    }
}

// Deep copies, so that neither side keeps a buffer (or the string's cached
// conversions) that the other thread touches.
void TaskFunction::SetMessage(const wxString& text) {
    const wxString copy = text.Clone();
    std::lock_guard<std::mutex> lock(messageLock_);
    message_ = copy;
}

wxString TaskFunction::Message() const {
    std::lock_guard<std::mutex> lock(messageLock_);
    return message_.Clone();
}

void TaskFunction::RefuseStops(const wxString& why) {
    const wxString copy = why.Clone();
    std::lock_guard<std::mutex> lock(messageLock_);
    stopRefusal_ = copy;
}

wxString TaskFunction::StopRefusal() const {
    std::lock_guard<std::mutex> lock(messageLock_);
    return stopRefusal_.Clone();
}
