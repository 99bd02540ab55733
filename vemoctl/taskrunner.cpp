/*
 * Runs the task on an async worker and polls its future every refresh period, redrawing one
 * progress line each round. While Ctrl-C is pending, a stoppable task gets RequestStop on every
 * round, but its refusal prints only once. After the loop the line is cleared before the result is
 * read, and a failure with error text becomes a wruntime_error.
 */
#include "taskrunner.h"

#include <chrono>
#include <future>

#include "console.h"
#include "session/taskfunction.h"
#include "util/wruntimeerror.h"

namespace {
// As often as the desktop program's dialog looks at a task.
constexpr auto kRefresh = std::chrono::milliseconds(250);
}  // namespace

// Example: title "Copy", percent 42, message "reading" gives "Copy  42 %  reading", since %3d pads
// the number to three places.
wxString ProgressLineText(const wxString& title, bool withPercent, int percent, const wxString& message) {
    wxString text = title;
    if (withPercent)
        text += wxString::Format(" %3d %%", percent);
    if (!message.empty())
        text += "  " + message;
    return text;
}

bool RunTaskWithProgress(TaskFunction& task, const wxString& title) {
    Console::Progress line;
    std::future<bool> result = std::async(std::launch::async, [&task] { return task.Run(); });
    bool refusalTold = false;
    // A do-while draws the line at least once, even for a task that ends at once.
    do {
        if (task.canStop && Console::StopRequested()) {
            task.RequestStop();
            // Told once, on its own line: the task goes on to its end.
            const wxString refusal = task.StopRefusal();
            if (!refusal.empty() && !refusalTold) {
                // Clearing first keeps the refusal from being written onto the progress line.
                line.Clear();
                Console::Err(refusal + "\n");
                refusalTold = true;
            }
        }
        line.Say(ProgressLineText(title, task.showProgress, task.progress.load(), task.Message()));
    } while (result.wait_for(kRefresh) != std::future_status::ready);
    line.Clear();
    const bool ok = result.get();
    // A failure without error text just returns false.
    if (!ok && !task.ErrorText().empty())
        throw wruntime_error(task.ErrorText());
    return ok;
}
