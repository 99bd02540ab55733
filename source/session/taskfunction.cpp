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
