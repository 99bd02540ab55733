// The background measurement fed with synthetic records, no window.
#include <gtest/gtest.h>

#include <vector>

#include "logcapture.h"
#include "procedures/backgroundmeasurement.h"

namespace {

class Recorder : public BackgroundObserver {
public:
    bool abort = false;
    std::vector<BackgroundResult> shown;
    std::vector<int> percent;
    int completed = 0;
    int ended = 0;

    bool AbortRequested() const override { return abort; }
    void ShowProgress(const BackgroundResult& result, int p) override {
        shown.push_back(result);
        percent.push_back(p);
    }
    void Complete(const BackgroundResult&) override { ++completed; }
    void End() override { ++ended; }
};

Vemo::ActualData Record(uint32_t a, uint32_t b) {
    Vemo::ActualData record;
    record.countA = a;
    record.countB = b;
    return record;
}

using State = BackgroundMeasHandler::State;

// Feeds n records; the state after the last.
State Feed(BackgroundMeasHandler& handler, int n, uint32_t a, uint32_t b) {
    State state = handler.GetState();
    for (int i = 0; i < n; ++i)
        state = handler.Feed(Record(a, b));
    return state;
}

struct EndCase {
    const char* name;
    uint32_t perRecordA, perRecordB;
    int recordsToEnd;       // the record that completes it
    double rateA, rateB;    // cps
    double uncertaintyA, uncertaintyB;  // percent
};

const EndCase kEndCases[] = {
    // 1000 cps: 10000 counts after 10 s are exactly 1 %, not below; 11000 after 11 s end it.
    {"exactly one percent is not the end", 100, 3, 110, 1000.0, 30.0, 0.953462589245592, 5.504818825631803},
    // Channel B silent: no early end, the full 120 s.
    {"channel B silent runs 120 s", 100, 0, 1200, 1000.0, 0.0, 0.288675134594813, 0.0},
    // Channel A silent: it has no uncertainty to fall below 1 %, so no early
    // end however many B counts; 50 per record = 500 cps, 60000 counts.
    {"channel A silent runs 120 s", 0, 50, 1200, 0.0, 500.0, 0.0, 0.408248290463863},
    // Too few counts on A for 1 %: 120 s as well; 2 counts per record = 20 cps, 2400 counts.
    {"slow channel A runs 120 s", 2, 1, 1200, 20.0, 10.0, 2.041241452319315, 2.886751345948129},
};

class BackgroundEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(BackgroundEnd, CompletesOnTheRecordThatMeetsTheCondition) {
    const EndCase& c = GetParam();
    Recorder observer;
    LogCapture log;
    BackgroundMeasHandler handler(observer);
    EXPECT_EQ(Feed(handler, c.recordsToEnd - 1, c.perRecordA, c.perRecordB), State::Counting);
    EXPECT_EQ(observer.completed, 0);
    EXPECT_EQ(handler.Feed(Record(c.perRecordA, c.perRecordB)), State::Complete);
    EXPECT_EQ(observer.completed, 1);
    const BackgroundResult& r = handler.Result();
    EXPECT_DOUBLE_EQ(r.rate[0], c.rateA);
    EXPECT_DOUBLE_EQ(r.rate[1], c.rateB);
    EXPECT_NEAR(r.uncertainty[0], c.uncertaintyA, 1e-9);
    EXPECT_NEAR(r.uncertainty[1], c.uncertaintyB, 1e-9);
    EXPECT_DOUBLE_EQ(r.seconds, c.recordsToEnd / 10.0);
    // Later records change nothing.
    EXPECT_EQ(Feed(handler, 30, 1000, 1000), State::Complete);
    EXPECT_DOUBLE_EQ(handler.Result().rate[0], c.rateA);
    EXPECT_EQ(observer.completed, 1);
    EXPECT_TRUE(log.Contains("Background measurement complete")) << log.All();
    EXPECT_TRUE(log.Contains(wxString::Format("  BkgA = %1.2lf cps, BkgB = %1.2lf cps", c.rateA, c.rateB).ToStdString()));
}

// The case's name as a test name: letters and digits only.
std::string CaseName(const ::testing::TestParamInfo<EndCase>& param) {
    std::string name = param.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundEnd, ::testing::ValuesIn(kEndCases), CaseName);

TEST(BackgroundProgress, ShowsZeroAtStartThenOncePerSecondWithTheGauge) {
    Recorder observer;
    BackgroundMeasHandler handler(observer);
    ASSERT_EQ(observer.shown.size(), 1u);
    EXPECT_EQ(observer.shown[0].rate[0], 0.0);
    EXPECT_EQ(observer.percent[0], 0);
    Feed(handler, 9, 10, 1);
    EXPECT_EQ(observer.shown.size(), 1u) << "nothing before a full second";
    Feed(handler, 1, 10, 1);  // 1 s, 100 counts on A
    ASSERT_EQ(observer.shown.size(), 2u);
    EXPECT_DOUBLE_EQ(observer.shown[1].uncertainty[0], 10.0);
    EXPECT_DOUBLE_EQ(observer.shown[1].rate[0], 100.0);
    Feed(handler, 290, 1, 0);  // 30 s
    EXPECT_EQ(observer.percent.back(), 25);
}

TEST(BackgroundAbort, EndsAtTheNextRecordWithoutResult) {
    Recorder observer;
    LogCapture log;
    BackgroundMeasHandler handler(observer);
    Feed(handler, 50, 100, 3);
    observer.abort = true;
    EXPECT_EQ(handler.Feed(Record(100, 3)), State::Ended);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_EQ(observer.completed, 0);
    Feed(handler, 100, 100, 3);
    EXPECT_EQ(observer.ended, 1) << "ended once";
    EXPECT_EQ(log.All().find("Background measurement aborted"), log.All().rfind("Background measurement aborted"));
    EXPECT_TRUE(log.Contains("Background measurement aborted"));
}

TEST(BackgroundDeviceClosed, EndsWhileCountingButNotAfterCompletion) {
    Recorder counting;
    BackgroundMeasHandler running(counting);
    Feed(running, 20, 1, 1);
    running.OnDeviceClosed();
    EXPECT_EQ(running.GetState(), State::Ended);
    EXPECT_EQ(counting.ended, 1);

    Recorder done;
    BackgroundMeasHandler complete(done);
    Feed(complete, 110, 100, 3);
    complete.OnDeviceClosed();
    EXPECT_EQ(complete.GetState(), State::Complete) << "the user still chooses; the caller finds the device gone";
    EXPECT_EQ(done.ended, 0);
}

}  // namespace
