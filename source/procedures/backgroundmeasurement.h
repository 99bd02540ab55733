#pragma once

#include <cstdint>
#include <wx/string.h>

#include "procedures/liveprocedure.h"

// The background count rates of both channels, as the measurement found them.
struct BackgroundResult {
    double rate[2] = {0.0, 0.0};         // counts per second, A and B
    double uncertainty[2] = {0.0, 0.0};  // relative, percent; 0 when the channel counted nothing
    double seconds = 0.0;                // counting time
    uint32_t counts[2] = {0, 0};         // counted over that time
};

// How a rate and its uncertainty are shown: "12.34 cps", "\u00B13%" (empty
// for a channel that counted nothing).
wxString BackgroundRateText(double rate);
wxString BackgroundUncertaintyText(double uncertainty);

// Where the measurement reports; the progress dialog and vemoctl's progress
// line. Called on the thread that feeds the records.
class BackgroundObserver {
public:
    virtual ~BackgroundObserver() = default;
    // Asked before each record: the user wants to stop.
    virtual bool AbortRequested() const = 0;
    // At the start and then once per second of counting: the rates so far and
    // the share of the longest run, in percent.
    virtual void ShowProgress(const BackgroundResult& result, int percent) = 0;
    // The end condition is reached; the result is final.
    virtual void Complete(const BackgroundResult& result) = 0;
    // Ended without a result: aborted, or the device has gone.
    virtual void End() = 0;
};

// Counts channels A and B over the live records (0.1 s each) until channel A's
// statistical uncertainty is below 1 % or 120 s have passed.
class BackgroundMeasHandler : public LiveProcedure {
public:
    static constexpr int kRecordsPerSecond = 10;
    static constexpr int kMaxRecords = 1200;       // 120 s
    static constexpr double kEndUncertainty = 1.0;  // percent, channel A

    enum class State { Counting, Complete, Ended };

    explicit BackgroundMeasHandler(BackgroundObserver& observer);

    State Feed(const Vemo::ActualData& record);
    State GetState() const { return state_; }
    const BackgroundResult& Result() const { return result_; }

    void OnRecord(const Vemo::ActualData& record) override { Feed(record); }
    void OnDeviceClosed() override;

private:
    void Evaluate();

    BackgroundObserver& observer_;
    State state_ = State::Counting;
    int count_ = 0;
    uint32_t total_[2] = {0, 0};
    BackgroundResult result_;
};
