// The calibration scan fed with synthetic records against a recording
// device, no window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "logcapture.h"
#include "procedures/energycalibration.h"
#include "teskprotocol/teskprotocol.h"
#include "util/wruntimeerror.h"

namespace {

// Writes what the calibration sends, one line per operation.
class FakeDevice : public CalibrationDevice {
public:
    // The handler reads these back as the state from before the scan. Every restore expected below
    // writes exactly these values, as "window 620 710" and "hv 700.0".
    double voltage = 700.0;
    int32_t lower = 620, upper = 710;
    // Only writes land here. ReadWindow and HighVoltage leave no entry, so each expected list
    // starts with the scan's first write.
    std::vector<std::string> calls;
    std::string failOn;    // a call of this text throws, as a garbled or missing answer does
    std::string refuseOn;  // a call of this text is refused ("=ERR="), the link answers on
    bool dead = false;     // every call throws: the link has gone
    bool available = true;  // false: the device has gone (Available)

    double HighVoltage() override { return voltage; }
    void ReadWindow(int32_t& l, int32_t& u) override {
        l = lower;
        u = upper;
    }
    void SetWindow(int32_t l, int32_t u) override { Call("window " + std::to_string(l) + " " + std::to_string(u)); }
    void SetHighVoltage(double volts) override { Call(wxString::Format("hv %.1f", volts).ToStdString()); }
    bool Available() const override { return available; }

private:
    // Every write passes through here. A failing or refused text throws before it is recorded, so
    // a failed write never appears in calls. The dead flag is checked first, so on a dead link
    // even the refused text throws the plain runtime error.
    void Call(const std::string& text) {
        if (dead || text == failOn)
            throw std::runtime_error("device gone quiet");
        if (text == refuseOn)
            throw DeviceRefusal(wxString("Error with command 'DETVOLT'"));
        calls.push_back(text);
    }
};

// Keeps every callback the handler makes. The tests count the entries, so an end or restore
// reported twice would show up as a second entry in ends or restores.
class Recorder : public EnergyCalObserver {
public:
    // The handler polls this through AbortRequested. The tests that set it expect the scan to end
    // at the next record.
    bool abort = false;
    std::vector<int> progress;
    std::vector<ScanPoint> points;
    std::vector<CalibrationResult> results;
    std::vector<CalibrationEnd> ends;
    std::vector<RestoreReport> restores;
    wxString endText;

    bool AbortRequested() const override { return abort; }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void AddPoint(const ScanPoint& point) override { points.push_back(point); }
    void Complete(const CalibrationResult& result) override { results.push_back(result); }
    void Restored(const RestoreReport& restore) override { restores.push_back(restore); }
    // Every end reason is appended, but only the last end text is kept.
    void End(CalibrationEnd why, const wxString& text) override {
        ends.push_back(why);
        endText = text;
    }
};

using State = EnergyCalHandler::State;

// Only countA carries the test's count. The expected totals (20 records of 7 giving 140) show that
// countB never enters a point.
Vemo::ActualData Record(uint32_t a) {
    Vemo::ActualData record;
    record.countA = a;
    record.countB = 999;
    return record;
}

// Returns the state after the last record, or the current state when n is 0, so one call can check
// where a run of records leaves the scan.
State Feed(EnergyCalHandler& handler, int n, uint32_t a) {
    State state = handler.GetState();
    for (int i = 0; i < n; ++i)
        state = handler.Feed(Record(a));
    return state;
}

// Each test gets a new device, observer and log capture, so recorded calls and log lines never
// carry over from one test to the next.
class Calibration : public ::testing::Test {
protected:
    FakeDevice device;
    Recorder observer;
    LogCapture log;
};

TEST_F(Calibration, SetsTheWindowAroundTheEnergyAndTheStartVoltage) {
    // Around(700 V, 662 keV, 2 s) gives a window of 662 plus and minus 30 keV and a start voltage
    // of 630 V. The expected calls show the window written before the voltage, and the constructor
    // reports progress 0.
    EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"window 632 692", "hv 630.0"}));
    EXPECT_EQ(observer.progress, std::vector<int>{0});
    EXPECT_TRUE(log.Contains("Energy calibration started"));
}

// The window never leaves the levels' range 0..2000: below 30 keV its lower
// level is 0, as the device refuses a negative one; above 1970 keV its upper
// level is 2000, and from 2030 keV the window closes at 2000 (such energies
// come only from a hand-edited setting, which the front ends refuse).
TEST_F(Calibration, TheWindowStaysInsideTheDevicesLevelRange) {
    struct Case {
        int energy;
        const char* window;
    };
    const Case cases[] = {{10, "window 0 40"},  {20, "window 0 50"},     {29, "window 0 59"},
                          {30, "window 0 60"},  {31, "window 1 61"},     {662, "window 632 692"},
                          {1500, "window 1470 1530"}, {1970, "window 1940 2000"}, {1971, "window 1941 2000"},
                          {1990, "window 1960 2000"}, {2050, "window 2000 2000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.energy);
        // The previous case's handler writes its restore from its destructor, so the list is
        // cleared before each case rather than after it.
        device.calls.clear();
        {
            // The inner scope destroys each handler before the next case begins, so only one
            // handler drives the device at a time.
            EnergyCalHandler handler(EnergyCalSettings::Around(700.0, c.energy, 2), device, observer);
            ASSERT_FALSE(device.calls.empty());
            EXPECT_EQ(device.calls[0], c.window);
        }
    }
}

// A device error while the scan is set up: what was changed goes back, and
// the error says so.
TEST_F(Calibration, SetUpFailureRestoresAndSaysWhat) {
    struct Case {
        const char* failing;
        std::vector<std::string> calls;
    };
    // If the window write fails, nothing has changed yet, but both old values are still written
    // back. If the voltage write fails, the new window is already in the list ahead of the
    // restore.
    const Case cases[] = {
        {"window 632 692", {"window 620 710", "hv 700.0"}},
        {"hv 630.0", {"window 632 692", "window 620 710", "hv 700.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        device.calls.clear();
        // failOn stays set during the restore too. The restore's texts differ from the failing
        // ones, so those writes succeed and are recorded.
        device.failOn = c.failing;
        try {
            EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
            ADD_FAILURE() << "no error";
        } catch (const wruntime_error& e) {
            EXPECT_EQ(wruntime_error::FromWhat(e),
                      "device gone quiet\n\nThe energy window and the detector voltage from before the calibration "
                      "were restored.");
        }
        EXPECT_EQ(device.calls, c.calls);
    }
}

TEST_F(Calibration, AWindowThatCouldNotBePutBackIsRefusedBeforeAnythingChanges) {
    // 2500 lies outside the 0..2000 level range, so the old window could never be written back.
    // The empty calls list checks that the constructor refused without writing anything.
    device.upper = 2500;
    try {
        EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
        ADD_FAILURE() << "started";
    } catch (const wruntime_error& e) {
        EXPECT_NE(wruntime_error::FromWhat(e).find("ULCHA: the value 2500 is outside its limits (0 to 2000)"),
                  wxString::npos)
            << e.what();
    }
    EXPECT_TRUE(device.calls.empty());
}

// The device refuses the next voltage step while its link still answers:
// window and voltage go back at once and the scan ends, telling why.
TEST_F(Calibration, ARefusedStepRestoresWhileTheLinkAnswers) {
    // 630 V plus one 2 V step: this is the first voltage change after the first counted point.
    device.refuseOn = "hv 632.0";
    EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
    EXPECT_EQ(Feed(handler, 36, 10), State::Ended) << "16 settling, 20 counted, then the step";
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"window 632 692", "hv 630.0", "window 620 710", "hv 700.0"}));
    EXPECT_EQ(observer.ends, std::vector<CalibrationEnd>{CalibrationEnd::DeviceError});
    EXPECT_EQ(observer.endText, "Error with command 'DETVOLT'");
    ASSERT_EQ(observer.restores.size(), 1u);
    // Complete() holds here because both restore writes succeeded on a link that still answers.
    EXPECT_TRUE(observer.restores[0].Complete());
    EXPECT_EQ(CalibrationEndText(observer.ends[0], observer.endText, observer.restores[0]),
              "The device refused a step of the energy calibration; the calibration has ended.\n\nError with "
              "command 'DETVOLT'\n\nThe energy window and the detector voltage from before the calibration were "
              "restored.");
}

// Any failure of a step, not only a refusal (a garbled answer, a time-out):
// window and voltage are put back first while the link answers, then the
// scan ends, saying so.
TEST_F(Calibration, AStepThatFailsOtherwiseIsPutBackFirst) {
    // A plain runtime error instead of DeviceRefusal makes the end reason StepFailed rather than
    // DeviceError, with a different leading sentence.
    device.failOn = "hv 632.0";
    EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
    EXPECT_EQ(Feed(handler, 36, 10), State::Ended);
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"window 632 692", "hv 630.0", "window 620 710", "hv 700.0"}));
    EXPECT_EQ(observer.ends, std::vector<CalibrationEnd>{CalibrationEnd::StepFailed});
    EXPECT_EQ(observer.endText, "device gone quiet");
    ASSERT_EQ(observer.restores.size(), 1u);
    EXPECT_TRUE(observer.restores[0].Complete());
    EXPECT_EQ(CalibrationEndText(observer.ends[0], observer.endText, observer.restores[0]),
              "The device did not answer a step of the energy calibration properly; the calibration has ended.\n\n"
              "device gone quiet\n\nThe energy window and the detector voltage from before the calibration were "
              "restored.");
}

// On a link that has gone the put-back fails too, and is not called restored.
TEST_F(Calibration, AStepOnADeadLinkIsNotCalledRestored) {
    EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
    // 35 records leave the scan one record short of its first step, so the 36th record is the one
    // that sets 632 V.
    Feed(handler, 35, 10);
    // From here on every write throws, both the step and the two restore writes.
    device.dead = true;
    EXPECT_EQ(handler.Feed(Record(10)), State::Ended);
    EXPECT_EQ(observer.ends, std::vector<CalibrationEnd>{CalibrationEnd::StepFailed});
    ASSERT_EQ(observer.restores.size(), 1u);
    // A restore that was attempted but restored neither part is told differently from DeviceClosed
    // on a gone device, where no restore is attempted at all.
    EXPECT_TRUE(observer.restores[0].attempted);
    EXPECT_FALSE(observer.restores[0].window);
    EXPECT_FALSE(observer.restores[0].voltage);
    EXPECT_EQ(observer.restores[0].error, "device gone quiet");
    handler.OnDeviceClosed();  // the session drops it afterwards
    // A close after the scan has ended reports no second end.
    EXPECT_EQ(observer.ends.size(), 1u);
}

// Ctrl-C while the device sends no records: the caller ends the scan.
TEST_F(Calibration, AbortWithoutRecordsRestoresAndSaysSo) {
    EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
    // Abort needs no record. It restores and ends at once, unlike an abort requested through the
    // observer, which is seen only when the next record arrives.
    handler.Abort();
    EXPECT_EQ(handler.GetState(), State::Ended);
    EXPECT_EQ(observer.ends, std::vector<CalibrationEnd>{CalibrationEnd::Aborted});
    EXPECT_EQ(device.calls, (std::vector<std::string>{"window 632 692", "hv 630.0", "window 620 710", "hv 700.0"}));
    ASSERT_EQ(observer.restores.size(), 1u);
    EXPECT_TRUE(observer.restores[0].Complete());
    // A second Abort on an ended scan writes nothing and reports nothing.
    handler.Abort();
    EXPECT_EQ(observer.ends.size(), 1u) << "ended once";
}

// RestoreReport fields, in order: attempted, window, voltage, error, as the dead-link test reads
// them.
TEST(CalibrationRestoreText, SaysWhatWasRestoredAndWhatWasNot) {
    struct Case {
        RestoreReport restore;
        const char* text;
    };
    const Case cases[] = {
        {{true, true, true, ""}, "The energy window and the detector voltage from before the calibration were restored."},
        {{true, true, false, "timeout for command DETVOLT 7000"},
         "The energy window from before the calibration was restored, but the detector voltage could not be "
         "restored. Check it in the system parameters.\n\ntimeout for command DETVOLT 7000"},
        {{true, false, true, "Error with command 'LLCHA 620'"},
         "The detector voltage from before the calibration was restored, but the energy window could not be "
         "restored. Check it in the parameters.\n\nError with command 'LLCHA 620'"},
        {{true, false, false, "gone"},
         "The energy window and the detector voltage from before the calibration could not be restored. Check them "
         "in the parameters.\n\ngone"},
        {{false, false, false, ""},
         "The energy window and the detector voltage from before the calibration were not restored: the device may "
         "still have those of the scan. Check them once the device is connected again."},
    };
    // Each combination of the two flags picks its own sentence. The error follows after a blank
    // line only when something failed. A restore that was never attempted warns that the scan's
    // values may still be set.
    for (const Case& c : cases)
        EXPECT_EQ(RestoreText(c.restore), c.text);
    // The restore's error is told once, by the restore.
    EXPECT_EQ(CalibrationEndText(CalibrationEnd::RestoreFailed, "gone", cases[3].restore),
              "The energy calibration has ended.\n\nThe energy window and the detector voltage from before the "
              "calibration could not be restored. Check them in the parameters.\n\ngone");
}

// Abort while the device refuses the restore: told as aborted, with what
// could not be put back.
TEST_F(Calibration, AnAbortWhoseRestoreFailsSaysSo) {
    EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
    Feed(handler, 5, 10);
    // Only the restore's voltage write fails; the window write before it still succeeds.
    device.failOn = "hv 700.0";
    observer.abort = true;
    // The abort is seen at the sixth record, while the scan is still settling.
    EXPECT_EQ(handler.Feed(Record(10)), State::Ended);
    EXPECT_EQ(observer.ends, std::vector<CalibrationEnd>{CalibrationEnd::Aborted});
    ASSERT_EQ(observer.restores.size(), 1u);
    EXPECT_EQ(CalibrationEndText(observer.ends[0], observer.endText, observer.restores[0]),
              "The energy calibration was aborted.\n\nThe energy window from before the calibration was restored, "
              "but the detector voltage could not be restored. Check it in the system parameters.\n\ndevice gone "
              "quiet");
}

// 15 records keep Settling and the 16th switches to Counting. After a step, 5 records keep
// Settling and the 6th switches. With count time 2, 20 records make a point: 20 × 7 = 140 counts.
TEST_F(Calibration, SettlesSixteenRecordsFirstThenSixAfterEachStep) {
    EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
    EXPECT_EQ(Feed(handler, 15, 1000), State::Settling);
    EXPECT_EQ(Feed(handler, 1, 1000), State::Counting);
    EXPECT_EQ(Feed(handler, 19, 7), State::Counting);
    EXPECT_TRUE(observer.points.empty());
    EXPECT_EQ(Feed(handler, 1, 7), State::Settling) << "20 records of 2 s counted: the next step";
    ASSERT_EQ(observer.points.size(), 1u);
    EXPECT_DOUBLE_EQ(observer.points[0].voltage, 630.0);
    EXPECT_DOUBLE_EQ(observer.points[0].counts, 140.0) << "only the counted records, not the settling ones";
    EXPECT_EQ(device.calls.back(), "hv 632.0");
    EXPECT_EQ(Feed(handler, 5, 1000), State::Settling);
    EXPECT_EQ(Feed(handler, 1, 1000), State::Counting);
    Feed(handler, 20, 3);
    ASSERT_EQ(observer.points.size(), 2u);
    EXPECT_DOUBLE_EQ(observer.points[1].counts, 60.0);
}

// Count time 5 means 50 records per point: 49 keep Counting, and the 50th finishes the point with
// 50 × 1 counts.
TEST_F(Calibration, CountsForTheCountTime) {
    EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 5), device, observer);
    Feed(handler, 16, 0);
    EXPECT_EQ(Feed(handler, 49, 1), State::Counting);
    EXPECT_EQ(Feed(handler, 1, 1), State::Settling);
    ASSERT_EQ(observer.points.size(), 1u);
    EXPECT_DOUBLE_EQ(observer.points[0].counts, 50.0);
}

// Runs the scan to its end with a photo peak at peakVoltage: 50 counts per
// record at the peak, 25 one step either side, 1 elsewhere.
// A handler that never ends fails the test instead of holding it.
constexpr int kMaxRecords = 100000;

// Feeds settling records one at a time with no counts, and each counted point as one batch of
// countTime × 10 records. Each loop pass therefore settles one record or finishes one point.
void RunScan(EnergyCalHandler& handler, double startVoltage, double peakVoltage, int countTime) {
    for (int n = 0; n < kMaxRecords && (handler.GetState() == State::Settling || handler.GetState() == State::Counting);
         ++n) {
        if (handler.GetState() == State::Settling) {
            handler.Feed(Record(0));
            continue;
        }
        // Points().size() is the number of finished points, so the point being counted sits at
        // startVoltage plus 2 V times that number. For start 990 and peak 1100, index 55 gives
        // distance 0 and 50 counts per record.
        const double distance = std::abs(startVoltage + 2.0 * handler.Points().size() - peakVoltage);
        Feed(handler, countTime * 10, distance < 0.5 ? 50 : distance < 2.5 ? 25 : 1);
    }
}

// The device reports 1100 V, and 990 V is the start voltage Around gives for it.
TEST_F(Calibration, StopsBeforeAVoltageAbove1200AndEvaluates) {
    device.voltage = 1100.0;
    EnergyCalHandler handler(EnergyCalSettings::Around(1100.0, 662, 1), device, observer);
    RunScan(handler, 990.0, 1100.0, 1);
    ASSERT_EQ(handler.GetState(), State::Complete) << log.All();
    EXPECT_EQ(observer.points.size(), 106u) << "990 V to 1200 V in 2 V steps";
    EXPECT_DOUBLE_EQ(observer.points.back().voltage, 1200.0);
    for (const std::string& call : device.calls)
        EXPECT_NE(call, "hv 1202.0");
    // Restored after the scan: window, then the voltage from before.
    const std::vector<std::string> tail(device.calls.end() - 2, device.calls.end());
    // The last two writes must be the restore, window first, then voltage.
    EXPECT_EQ(tail, (std::vector<std::string>{"window 620 710", "hv 1100.0"}));
    ASSERT_EQ(observer.results.size(), 1u);
    // 25, 50, 25 counts (x10 records) at 1098, 1100, 1102: centroid 1100.
    EXPECT_DOUBLE_EQ(observer.results[0].optimum, 1100.0);
    // previousVoltage is the voltage read from the device at the start, not the optimum.
    EXPECT_DOUBLE_EQ(observer.results[0].previousVoltage, 1100.0);
    EXPECT_EQ(observer.results[0].energy, 662);
    EXPECT_TRUE(log.Contains("Optimum HV found as 1100.0V")) << log.All();
}

TEST_F(Calibration, ScanEndsAtTheStopVoltage) {
    // 630 V to 840 V in 2 V steps is (840 − 630) / 2 + 1 = 106 points.
    EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 1), device, observer);
    RunScan(handler, 630.0, 700.0, 1);
    ASSERT_EQ(handler.GetState(), State::Complete);
    EXPECT_EQ(observer.points.size(), 106u);
    EXPECT_DOUBLE_EQ(observer.points.back().voltage, 840.0);
    EXPECT_EQ(observer.progress.back(), 99) << "(838 - 630) / 210 of the way at the last step";
}

TEST_F(Calibration, AbortDuringSettlingRestoresAtTheNextRecord) {
    {
        // The handler is destroyed inside the test, so the count taken after the scope shows what
        // the destructor does after an end.
        EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
        Feed(handler, 5, 10);
        observer.abort = true;
        EXPECT_EQ(handler.Feed(Record(10)), State::Ended);
        EXPECT_EQ(observer.ends, std::vector<CalibrationEnd>{CalibrationEnd::Aborted});
        EXPECT_EQ(device.calls,
                  (std::vector<std::string>{"window 632 692", "hv 630.0", "window 620 710", "hv 700.0"}));
    }
    EXPECT_EQ(device.calls.size(), 4u) << "the destructor does not restore twice";
    EXPECT_TRUE(log.Contains("Energy calibration aborted by user"));
    EXPECT_TRUE(log.Contains("Energy calibration aborted"));
}

TEST_F(Calibration, FailedScanTellsWhyAndRestores) {
    // With count time 1 each point gets 10 records of 1 count, 10 in all. That is under the 30
    // counts the evaluation needs, so the scan runs to its stop voltage and then fails.
    EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 1), device, observer);
    for (int n = 0; n < kMaxRecords && handler.GetState() != State::Ended && handler.GetState() != State::Complete;
         ++n)
        handler.Feed(Record(1));  // 10 counts per step: too few
    EXPECT_EQ(observer.ends, std::vector<CalibrationEnd>{CalibrationEnd::Failed});
    EXPECT_FALSE(observer.endText.empty());
    EXPECT_TRUE(log.Contains("Calibration Error: Count rate is too low for calibration"));
    EXPECT_TRUE(log.Contains("Energy calibration failed"));
    // The restore still runs before a failure is reported: the last write is the old voltage.
    EXPECT_EQ(device.calls.back(), "hv 700.0");
}

TEST_F(Calibration, RestoreFailureEndsWithTheErrorInsteadOfWaiting) {
    EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 1), device, observer);
    // Set after construction, so the setup's window write is unaffected and only the restore's
    // window write fails.
    device.failOn = "window 620 710";
    RunScan(handler, 630.0, 700.0, 1);
    EXPECT_EQ(handler.GetState(), State::Ended);
    EXPECT_EQ(observer.ends, std::vector<CalibrationEnd>{CalibrationEnd::RestoreFailed});
    EXPECT_EQ(observer.endText, "device gone quiet");
    // A scan whose restore failed reports no result, even though its points hold a peak.
    EXPECT_TRUE(observer.results.empty());
    EXPECT_EQ(device.calls.back(), "hv 700.0") << "the voltage goes back even when the window does not";
    ASSERT_EQ(observer.restores.size(), 1u);
    EXPECT_FALSE(observer.restores[0].window);
    EXPECT_TRUE(observer.restores[0].voltage) << "told as restored only where it was";
}

TEST_F(Calibration, DeviceClosedEndsAndNothingIsRestored) {
    {
        EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
        Feed(handler, 40, 10);  // 16 settling, 20 counted: the second step is set
        // With Available false the handler writes nothing more, not even the restore.
        device.available = false;
        handler.OnDeviceClosed();
        EXPECT_EQ(observer.ends, std::vector<CalibrationEnd>{CalibrationEnd::DeviceClosed});
        ASSERT_EQ(observer.restores.size(), 1u);
        EXPECT_FALSE(observer.restores[0].attempted);
    }
    EXPECT_EQ(device.calls.back(), "hv 632.0") << "no restore on a device that has gone";
}

// The session tells its procedures before it drops a device whose tick
// failed (a garbled answer to the watchdog, say): the link may still answer,
// so window and voltage go back first.
TEST_F(Calibration, DeviceClosingWhileItAnswersRestoresFirst) {
    {
        // available stays true here, so OnDeviceClosed restores before it ends, unlike the test
        // above.
        EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
        Feed(handler, 40, 10);
        handler.OnDeviceClosed();
        EXPECT_EQ(observer.ends, std::vector<CalibrationEnd>{CalibrationEnd::DeviceClosed});
        ASSERT_EQ(observer.restores.size(), 1u);
        EXPECT_TRUE(observer.restores[0].Complete());
    }
    const std::vector<std::string> tail(device.calls.end() - 2, device.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"window 620 710", "hv 700.0"})) << "restored once";
    // The destructor after OnDeviceClosed must not restore again, so the old voltage is written
    // exactly once.
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "hv 700.0"), 1);
}

TEST_F(Calibration, DestroyedWhileScanningRestores) {
    {
        EnergyCalHandler handler(EnergyCalSettings::Around(700.0, 662, 2), device, observer);
        // 40 records: 16 settling, 20 counted, then 4 settling after the step to 632 V. Leaving
        // the scope mid-scan makes the destructor restore.
        Feed(handler, 40, 10);
    }
    const std::vector<std::string> tail(device.calls.end() - 2, device.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"window 620 710", "hv 700.0"}));
}

}  // namespace
