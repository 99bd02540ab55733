#include "platform/keepawake.h"

#include <windows.h>

// Windows: the thread's execution state. ES_CONTINUOUS keeps the request
// until it is replaced; asking again on every tick is what the system
// expects of a program that must not be put to sleep, and costs nothing.
// The display may still turn off (no ES_DISPLAY_REQUIRED).
struct KeepAwake::Lock {
    ~Lock() { SetThreadExecutionState(ES_CONTINUOUS); }
};

KeepAwake::KeepAwake() = default;

KeepAwake::~KeepAwake() {
    Release();
}

void KeepAwake::Hold() {
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    if (!lock_)
        lock_ = std::make_unique<Lock>();
    tried_ = true;
}

void KeepAwake::Release() {
    lock_.reset();
    tried_ = false;
}
