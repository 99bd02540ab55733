#pragma once

#include <atomic>
#include <cstdio>

// What the tool needs of the system's terminal and stop requests.
namespace Terminal {

// Whether a person watches the stream (a terminal or console).
bool IsTerminal(FILE* stream);
// Ctrl-C and the system's request to end (SIGTERM on Linux; Ctrl-Break,
// closing the console window, logoff and shutdown on Windows) only set
// *flag, so that a running command can close the device properly; on
// Windows the process is kept alive for that until it exits, or for up to
// 4.5 s where the system allows no more. A reader that has gone makes a
// write fail instead of ending the process. Windows consoles also get
// UTF-8 output and the escape sequences that redraw the progress line; the
// console's code page and modes are restored when the process exits.
void OnStopRequest(std::atomic<bool>* flag);

}  // namespace Terminal
