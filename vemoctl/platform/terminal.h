#pragma once

#include <atomic>
#include <cstdio>

// What the tool needs of the system's terminal and stop requests.
namespace Terminal {

// Whether a person watches the stream (a terminal or console).
bool IsTerminal(FILE* stream);
// Ctrl-C and the system's request to end (SIGTERM on Linux; Ctrl-Break and
// closing the console window on Windows) only set *flag, so that a running
// command can close the device properly. A reader that has gone makes a
// write fail instead of ending the process. Windows consoles also get
// UTF-8 output and the escape sequences that redraw the progress line.
void OnStopRequest(std::atomic<bool>* flag);

}  // namespace Terminal
