#pragma once

#include <windows.h>

// The console side of Terminal::OnStopRequest on Windows, for its tests.
namespace Terminal {

// The handler OnStopRequest installs for the console's events.
BOOL WINAPI OnConsoleEvent(DWORD event);
// Gives the console its code page and modes back and lets a handler that
// holds the process for the end of its work go; runs at exit.
void RestoreConsole();

}  // namespace Terminal
