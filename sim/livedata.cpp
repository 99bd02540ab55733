/*
 * Runs one thread that sends live records and diagnostic log lines to registered links on the
 * simulated clock. Links are held weakly and are pruned in Snapshot once gone or closed. Each pass
 * serves every link and computes the earliest due record, log line or watchdog deadline, then
 * sleeps until then. Add and Wake set woken_ under the mutex, so a wake that arrives during a pass
 * skips the next wait instead of being lost.
 */
#include "livedata.h"

#include <algorithm>

namespace {

constexpr int kMaxCatchUp = 10;

}  // namespace

LiveData::LiveData(Device& device, const SimClock& clock, Faults& faults)
    : device_(device), clock_(clock), faults_(faults) {}

LiveData::~LiveData() { Stop(); }

void LiveData::Start() { thread_ = std::thread([this] { Run(); }); }

void LiveData::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        wake_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

void LiveData::Add(const std::shared_ptr<HostLink>& link) {
    std::lock_guard<std::mutex> lock(mutex_);
    links_.push_back(link);
    woken_ = true;
    wake_.notify_all();
}

void LiveData::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    wake_.notify_all();
}

std::vector<std::shared_ptr<HostLink>> LiveData::Snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<HostLink>> alive;
    links_.erase(std::remove_if(links_.begin(), links_.end(),
                                [&](const std::weak_ptr<HostLink>& weak) {
                                    auto link = weak.lock();
                                    if (!link || link->Closed())
                                        return true;
                                    alive.push_back(link);
                                    return false;
                                }),
                 links_.end());
    return alive;
}

void LiveData::ForEach(const std::function<void(HostLink&)>& action) {
    for (auto& link : Snapshot())
        action(*link);
}

// Sends n records at once to every link with live data on, each covering one interval, without
// moving the link's record clock.
void LiveData::Flood(int n) {
    for (auto& link : Snapshot())
        if (link->Sr() > 0)
            for (int i = 0; i < n; ++i)
                link->SendLine("@" + device_.MakeRecord(1.0 / link->Sr()), true);
}

void LiveData::Broadcast(const std::string& line) {
    for (auto& link : Snapshot())
        link->SendLine(line, true);
}

void LiveData::SendRecord(HostLink& link, double interval) {
    std::string line = "@" + device_.MakeRecord(interval);
    if (faults_.TakeCorruptLive()) {
        // Two records in one line, as when the device's output buffer loses
        // a line end: the second record covers the following interval.
        line += "@" + device_.MakeRecord(interval);
        // Together with Serve's own step this moves the clock two intervals, one for each record
        // sent.
        link.nextRecord += interval;
    }
    link.SendLine(line, true);
}

double LiveData::Serve(HostLink& link, double now) {
    const int sr = link.Sr();
    // Any SR command restarts the clock, so the first record is due one interval after the
    // command.
    if (link.SrEpoch() != link.seenEpoch) {
        link.seenEpoch = link.SrEpoch();
        link.nextRecord = now + (sr > 0 ? 1.0 / sr : 0.0);
    }
    double next = kNever;
    if (sr > 0) {
        const double interval = 1.0 / sr;
        // With SR 10 after a two-second stall, at most ten records go out in this pass. The clock
        // then jumps to now + 0.1, so the remaining missed records are dropped.
        for (int sent = 0; link.nextRecord <= now && sent < kMaxCatchUp; ++sent) {
            SendRecord(link, interval);
            link.nextRecord += interval;
        }
        if (link.nextRecord <= now)  // far behind (stopped process): skip ahead
            link.nextRecord = now + interval;
        next = link.nextRecord;
    }
    if (!link.Diag()) {
        link.nextDiag = 0.0;
        return next;
    }
    // Zero marks an unscheduled log, so the first one comes kDiagPeriod after Diag is switched on;
    // switching Diag off resets it to zero.
    if (link.nextDiag == 0.0)
        link.nextDiag = now + kDiagPeriod;
    if (link.nextDiag <= now) {
        link.SendLine("#" + device_.PeriodicLog(), true);
        link.nextDiag = now + kDiagPeriod;
    }
    return std::min(next, link.nextDiag);
}

void LiveData::Run() {
    for (;;) {
        const double now = clock_.Now();
        const auto links = Snapshot();
        // Events are taken on every pass, so links with Diag off never see the ones taken now.
        const auto events = device_.TakeEventLogs();
        double next = kNever;
        for (const auto& link : links) {
            if (link->Diag())
                for (const auto& text : events)
                    link->SendLine("#" + text, true);
            next = std::min(next, Serve(*link, now));
        }
        const double watchdog = device_.WatchdogDeadline();
        // Waking at the deadline makes the loop run again then, even when no link is due.
        if (watchdog >= 0.0)
            next = std::min(next, watchdog);
        std::unique_lock<std::mutex> lock(mutex_);
        if (stop_)
            return;
        // A wake during the pass is already recorded, so the wait is skipped and the loop starts
        // over.
        if (!woken_) {
            if (next == kNever)
                wake_.wait(lock, [this] { return woken_ || stop_; });
            else
                wake_.wait_until(lock, clock_.ToReal(next), [this] { return woken_ || stop_; });
        }
        woken_ = false;
        if (stop_)
            return;
    }
}
