/*
 * Runs delayed actions on one worker thread. Post inserts each action into a multimap keyed by its
 * due time and wakes the worker. Equal times run in the order they were posted. The worker sleeps
 * until the earliest entry is due, then runs it with the lock released, so an action may itself
 * Post.
 */
#include "scheduler.h"

// thread_ is declared last, so the mutex, condition variable and queue exist before Run starts.
Scheduler::Scheduler() : thread_([this] { Run(); }) {}

Scheduler::~Scheduler() { Stop(); }

void Scheduler::Post(int delayMs, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), std::move(action));
    wake_.notify_all();
}

void Scheduler::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
        wake_.notify_all();
    }
    // When Stop runs inside an action, it skips the join, because a thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void Scheduler::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (queue_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = queue_.begin();
        if (std::chrono::steady_clock::now() < first->first) {
            wake_.wait_until(lock, first->first);
            continue;
        }
        auto action = std::move(first->second);
        queue_.erase(first);
        lock.unlock();
        action();
        lock.lock();
    }
}
