#pragma once

#include <wx/string.h>

class TaskFunction;

// Runs a task on a worker thread with a progress line on standard error:
// the title, the task's percentage (when it reports progress) and what it is
// doing, refreshed every 250 ms. Ctrl-C or SIGTERM asks a task that can stop
// to stop; when the task refuses (StopRefusal), its reason goes to standard
// error once and the task goes on. Returns when the task has ended: true on
// success; a task that threw leaves its text in a wruntime_error.
bool RunTaskWithProgress(TaskFunction& task, const wxString& title);

// The progress line's text, without the terminal's control characters.
wxString ProgressLineText(const wxString& title, bool withPercent, int percent, const wxString& message);
