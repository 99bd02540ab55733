#pragma once

#include <exception>
#include <string>
#include <vector>

#include "discoverip/discoverip.h"
#include "session/taskfunction.h"

// The network discovery as a task for a front end's worker thread: the
// window stays alive meanwhile and its Cancel asks the search to stop, which
// it does within a tenth of a second with the devices found so far. A
// failure (every adapter's pass failing, or the only one) is kept rather
// than ending the task, so that the caller can throw it on its own thread
// as a search on that thread would have.
class DiscoveryTask : public TaskFunction {
public:
    explicit DiscoveryTask(const std::string& deviceTypeName);

    bool operator()() override;

    // After the task has run: what answered, and the failure to throw if any.
    const std::vector<DiscoverResult>& Results() const { return results_; }
    std::exception_ptr Failure() const { return failure_; }

private:
    const std::string deviceTypeName_;
    std::vector<DiscoverResult> results_;
    std::exception_ptr failure_;
};
