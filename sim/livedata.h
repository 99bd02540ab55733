#pragma once

#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device.h"
#include "hostlink.h"
#include "simclock.h"

// The thread that sends "@" records and "#" log lines to every application
// link that asked for them. It sleeps until the next record of any link is
// due (or the watchdog runs out), so an idle device costs no CPU.
class LiveData {
public:
    LiveData(Device& device, const SimClock& clock, Faults& faults);
    ~LiveData();
    LiveData(const LiveData&) = delete;
    LiveData& operator=(const LiveData&) = delete;

    void Start();
    void Stop();
    void Add(const std::shared_ptr<HostLink>& link);
    void Wake();
    void ForEach(const std::function<void(HostLink&)>& action);
    // n records at once on every link with live data on (the flood fault).
    void Flood(int n);
    // A line sent now to every application link.
    void Broadcast(const std::string& line);

private:
    void Run();
    std::vector<std::shared_ptr<HostLink>> Snapshot();
    double Serve(HostLink& link, double now);
    void SendRecord(HostLink& link, double interval);

    static constexpr double kNever = std::numeric_limits<double>::infinity();
    static constexpr double kDiagPeriod = 30.0;

    Device& device_;
    const SimClock& clock_;
    Faults& faults_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    bool stop_ = false;
    std::vector<std::weak_ptr<HostLink>> links_;
    std::thread thread_;
};
