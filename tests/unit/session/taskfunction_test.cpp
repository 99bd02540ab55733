#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "session/taskfunction.h"

namespace {

// Counts up, saying so, until it is asked to stop.
class Counter : public TaskFunction {
public:
    Counter() { canStop = true; }
    bool operator()() override {
        for (int i = 0;; ++i) {
            SetMessage(wxString::Format("step %d of many", i));
            steps = i;
            if (StopRequested())
                throw std::runtime_error("stopped at a step");
        }
    }
    std::atomic<int> steps{0};
};

TEST(TaskFunction, MessageAndStopRequestCrossThreads) {
    Counter task;
    EXPECT_EQ(task.Message(), "");
    EXPECT_FALSE(task.StopRequested());
    std::thread worker([&] { task.Run(); });
    // Read while the worker writes: every text read is one the task set whole.
    int reads = 0;
    while (task.steps < 2000 || reads < 100) {
        const wxString text = task.Message();
        EXPECT_TRUE(text.empty() || (text.StartsWith("step ") && text.EndsWith(" of many"))) << text;
        ++reads;
    }
    task.RequestStop();
    task.RequestStop();
    worker.join();
    EXPECT_TRUE(task.StopRequested());
    EXPECT_EQ(task.ErrorText(), "stopped at a step");
    EXPECT_EQ(task.Message(), wxString::Format("step %d of many", task.steps.load()));
}

}  // namespace
