/*
 * Adds up the counts of channels A and B from live records, one per 0.1 s. Every tenth record it
 * hands the observer the rates, uncertainties and progress so far. The run ends once channel A's
 * uncertainty drops below the threshold or the longest run is reached. The state leaves Counting
 * only once, for Complete or Ended. After that, Feed and OnDeviceClosed change nothing.
 */
#include "procedures/backgroundmeasurement.h"

#include <cmath>

#include "util/log.h"

namespace {


// Relative uncertainty in percent is 100/sqrt(N): 10000 counts give 1 % and 2500 give 2 %. Zero
// counts give 0 rather than a division by zero.
double Uncertainty(uint32_t total) {
    return total != 0 ? 100.0 / std::sqrt(static_cast<double>(total)) : 0.0;
}

}  // namespace

wxString BackgroundRateText(double rate) {
    return wxString::Format(wxT("%1.2lf cps"), rate);
}

wxString BackgroundUncertaintyText(double uncertainty) {
    return uncertainty > 0 ? wxString::Format(wxT("\u00B1%1.0lf%%"), uncertainty) : wxString();
}

BackgroundMeasHandler::BackgroundMeasHandler(BackgroundObserver& observer) : observer_(observer) {
    VEMO_LOG("bkgmeas", "BackgroundMeasHandler::BackgroundMeasHandler")("Background measurement started");
    observer_.ShowProgress(result_, 0);
}

BackgroundMeasHandler::State BackgroundMeasHandler::Feed(const Vemo::ActualData& record) {
    if (state_ != State::Counting)
        return state_;
    // The abort is checked before the record is counted, so an aborted run leaves the totals as
    // they were.
    if (observer_.AbortRequested()) {
        VEMO_LOG("bkgmeas", "BackgroundMeasHandler::OnUpdate")("Background measurement aborted");
        state_ = State::Ended;
        observer_.End();
        return state_;
    }
    ++count_;
    total_[0] += record.countA;
    total_[1] += record.countB;
    // Results are only worked out on whole seconds, at records 10, 20, 30 and so on.
    if (count_ % kRecordsPerSecond == 0)
        Evaluate();
    return state_;
}

void BackgroundMeasHandler::Evaluate() {
    // At 0.1 s per record, 1200 records make 120 s. seconds is never 0 here because count_ is at
    // least 10.
    result_.seconds = count_ * 0.1;
    for (int channel = 0; channel < 2; ++channel) {
        result_.counts[channel] = total_[channel];
        result_.rate[channel] = total_[channel] / result_.seconds;
        result_.uncertainty[channel] = Uncertainty(total_[channel]);
    }
    // Only channel A decides the early end; a silent channel B keeps it from
    // ending early, as its rate would have no uncertainty at all.
    const bool early = total_[0] != 0 && total_[1] != 0 && result_.uncertainty[0] < kEndUncertainty;
    const bool finished = early || count_ >= kMaxRecords;
    // Progress is the share of the 120 s run: at 600 records, 600*100*0.1/120 gives 50 %.
    observer_.ShowProgress(result_, static_cast<int>(count_ * 100 * 0.1 / 120));
    if (!finished)
        return;
    VEMO_LOG("bkgmeas", "BackgroundMeasHandler::OnUpdate")("Background measurement complete");
    VEMO_LOG("bkgmeas", "BackgroundMeasHandler::OnUpdate")("  BkgA = %1.2lf cps, BkgB = %1.2lf cps", result_.rate[0],
                                                         result_.rate[1]);
    state_ = State::Complete;
    observer_.Complete(result_);
}

void BackgroundMeasHandler::OnDeviceClosed() {
    // A device that closes after completion or abort leaves the state and the observer alone.
    if (state_ != State::Counting)
        return;
    state_ = State::Ended;
    observer_.End();
}
