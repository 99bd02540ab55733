#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/terminal.h"
#include "platform/windows/consoleevents.h"

// vemoctl's console events on Windows. Ctrl-C and Ctrl-Break only ask the
// command to stop. Closing the console window (and logoff, shutdown) end
// the process as soon as the handler returns: it holds the process until
// the command's work is over, but not past the five seconds the system
// gives it.
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(ConsoleEvents, CtrlCAndCtrlBreakOnlyAskTheCommandToStop) {
    for (DWORD event : {DWORD(CTRL_C_EVENT), DWORD(CTRL_BREAK_EVENT)}) {
        std::atomic<bool> stop{false};
        Terminal::OnStopRequest(&stop);
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(Terminal::OnConsoleEvent(event)) << event;
        EXPECT_LT(SecondsSince(start), 0.5) << event;
        EXPECT_TRUE(stop.load()) << event;
        Terminal::RestoreConsole();
    }
}

TEST(ConsoleEvents, ClosingTheConsoleWaitsForTheCommandToEnd) {
    for (DWORD event : {DWORD(CTRL_CLOSE_EVENT), DWORD(CTRL_LOGOFF_EVENT), DWORD(CTRL_SHUTDOWN_EVENT)}) {
        std::atomic<bool> stop{false};
        Terminal::OnStopRequest(&stop);
        // The command sees the request, closes the device and exits.
        std::thread command([&stop] {
            while (!stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            Terminal::RestoreConsole();
        });
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(Terminal::OnConsoleEvent(event)) << event;
        const double waited = SecondsSince(start);
        command.join();
        EXPECT_GE(waited, 0.35) << event << ": the handler let the process go before the command ended";
        EXPECT_LT(waited, 3.0) << event;
    }
}

TEST(ConsoleEvents, AStuckCommandIsGivenUpBeforeTheSystemsFiveSeconds) {
    std::atomic<bool> stop{false};
    Terminal::OnStopRequest(&stop);
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(Terminal::OnConsoleEvent(CTRL_CLOSE_EVENT));
    const double waited = SecondsSince(start);
    std::printf("gave the command %.2f s\n", waited);
    EXPECT_GE(waited, 4.0);
    EXPECT_LT(waited, 5.0);
    EXPECT_TRUE(stop.load());
    Terminal::RestoreConsole();
}

TEST(ConsoleEvents, TheConsolesCodePageIsGivenBack) {
    // A console of the test's own: code pages belong to a console.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    ASSERT_TRUE(SetConsoleOutputCP(850));
    std::atomic<bool> stop{false};
    Terminal::OnStopRequest(&stop);
    EXPECT_EQ(GetConsoleOutputCP(), UINT(CP_UTF8));
    Terminal::RestoreConsole();
    EXPECT_EQ(GetConsoleOutputCP(), 850u);
    FreeConsole();
}

}  // namespace
