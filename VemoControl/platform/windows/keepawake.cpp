#include "platform/keepawake.h"

#include <windows.h>

// Windows: the thread's execution state. ES_CONTINUOUS keeps the request
// until it is replaced; asking again on every tick is what the system
// expects of a program that must not be put to sleep, and costs nothing.
// The display may still turn off (no ES_DISPLAY_REQUIRED).
KeepAwake::~KeepAwake() {
    Release();
}

void KeepAwake::Hold() {
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    fd_ = 0;
}

void KeepAwake::Release() {
    if (fd_ >= 0)
        SetThreadExecutionState(ES_CONTINUOUS);
    fd_ = -1;
    tried_ = false;
}
