#include "util/runningmark.h"

#include <windows.h>

// Held until the process ends; the system closes the handle then. The name
// is the one the installer's check uses.
void MarkRunningCopy() {
    static const HANDLE mark = CreateMutexW(nullptr, FALSE, L"Global\\BreltaVestrakVemoControlRunning");
    (void)mark;
}
