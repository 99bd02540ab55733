#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// One thread that runs delayed actions in time order: the re-enumeration of
// the USB devices after !BLOADER and !RUN, which must not run on the thread
// of the link that received the command.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void Post(int delayMs, std::function<void()> action);
    void Stop();  // drops what has not run yet and ends the thread

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> queue_;
    bool stop_ = false;
    std::thread thread_;
};
