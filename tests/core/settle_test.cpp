/*
 * Exercises WaitUntilStable and StatusPump on TestSession's virtual clock. WaitUntilStable polls a
 * SettleSpec's read callback until the readings stay within tolerance over the given number of
 * samples, the timeout passes, Escape is pressed or a read fails. While it waits, it writes its
 * progress and timeout texts into the session's StatusText and Countdown. StatusPump passes that
 * session state to a display callback as status, phase and idle flag. Because waiting only
 * advances virtual time, a thirty-minute timeout runs in well under a real second.
 */
#include "core/numtext.h"
#include "core/settle.h"
#include "core/status_pump.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <chrono>

namespace benchcal {
namespace {

using testing::TestSession;

// The defaults are ten samples within 0.05, a 1800 s timeout, and a progress text built from the
// value and the seconds left. Tests override samples, timeout, minimum hold or the reader.
SettleSpec PressureZeroSpec(std::function<bool(double&)> read) {
    SettleSpec spec;
    spec.samples = 10;
    spec.tolerance = 0.05;
    spec.timeoutSeconds = 1800;
    spec.read = std::move(read);
    spec.progress = [](double v, int left) {
        return "Checking Pressure meter zero: " + Str(v) + " kPa -" + Str(left) + " sec.";
    };
    spec.timeoutText = "Timeout checking the pressure meter zero";
    return spec;
}

// With the pump started and CalibrationBusy set, every display carries the calibration phase. More
// than 1700 displays over 1800 virtual seconds show the pump keeps running throughout the wait.
TEST(Settle, ThirtyMinuteTimeOutOnTheVirtualClockWithThePumpRunning) {
    TestSession t;
    std::vector<PumpDisplay> shown;
    StatusPump pump(t.session, [&](const PumpDisplay& d) { shown.push_back(d); });
    pump.Start();
    t.session.CalibrationBusy = true;
    int reads = 0;
    const auto started = std::chrono::steady_clock::now();
    const SettleResult r = WaitUntilStable(t.session, PressureZeroSpec([&](double& v) {
        // Each read is 0.1 above the last, so no run of samples ever fits within 0.05.
        v = 0.1 * ++reads;  // a drift that never settles
        return true;
    }));
    const auto realTime = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(r.outcome, SettleOutcome::TimedOut);
    EXPECT_EQ(t.session.StatusText, "Timeout checking the pressure meter zero");
    EXPECT_EQ(t.session.Countdown, 0);
    // The timeout is judged on virtual time, within 2 s of 1800.
    EXPECT_NEAR(t.clock.ElapsedMs() / 1000.0, 1800, 2);
    EXPECT_LT(realTime, std::chrono::seconds(1));
    ASSERT_GT(shown.size(), 1700u);
    EXPECT_EQ(shown.back().phase, "Calibration procedure in progress....");
    EXPECT_FALSE(shown.back().idle);
    // The pump picks up the progress text that the wait writes into StatusText.
    EXPECT_EQ(shown[100].status.rfind("Checking Pressure meter zero: ", 0), 0u);
}

// No StatusPump here: the timeout still ends the wait, so it does not depend on the Countdown
// being lowered.
TEST(Settle, EndsOnTimeWithoutAnyWindowCountingDown) {
    TestSession t;
    int n = 0;
    const SettleResult r = WaitUntilStable(t.session, PressureZeroSpec([&](double& v) {
        v = 0.1 * n++;
        return true;
    }));
    EXPECT_EQ(r.outcome, SettleOutcome::TimedOut);
    EXPECT_NEAR(t.clock.ElapsedMs() / 1000.0, 1800, 2);
}

TEST(Settle, SettlesAfterNFreshSamplesAndShowsProgress) {
    TestSession t;
    double level = 3.0;
    // Halving from 3.0 brings the reading below 0.05 after several reads, so the settled value is
    // under the tolerance.
    auto spec = PressureZeroSpec([&](double& v) {
        v = level;
        level *= 0.5;  // decays towards zero
        return true;
    });
    const SettleResult r = WaitUntilStable(t.session, spec);
    EXPECT_EQ(r.outcome, SettleOutcome::Settled);
    EXPECT_LT(std::abs(r.value), 0.05);
    EXPECT_EQ(t.session.StatusText.rfind("Checking Pressure meter zero:", 0), 0u);
    EXPECT_NE(t.session.StatusText.find(" kPa -"), std::string::npos);
}

TEST(Settle, ASteadyReadingSettlesOnTheNthSampleAfterTheStart) {
    TestSession t;
    int reads = 0;
    auto spec = PressureZeroSpec([&](double& v) {
        v = 0.01;
        ++reads;
        return true;
    });
    spec.samples = 5;
    // The second wait reuses the window of the first, a second later.
    StabilityWindow used;
    for (int i = 0; i < 2; ++i) {
        // On the second pass this moves the clock a second past the end of the first wait before
        // starting.
        t.clock.Advance(i * 1000);
        reads = 0;
        const std::int64_t started = t.clock.ElapsedMs();
        EXPECT_EQ(WaitUntilStable(t.session, spec, used).outcome, SettleOutcome::Settled);
        // A reading every half second, a sample every whole second: the
        // first reading is already the first of the five samples.
        EXPECT_EQ(reads, 8) << "wait " << i + 1;
        EXPECT_EQ(t.clock.ElapsedMs() - started, 4000) << "wait " << i + 1;
    }
}

// Escape is raised during the third read and the wait stops after exactly three reads, so the flag
// is checked after each read.
TEST(Settle, EscapeAndReadFailureEndTheWait) {
    TestSession t;
    int reads = 0;
    auto spec = PressureZeroSpec([&](double& v) {
        v = reads;
        if (++reads == 3)
            t.session.EscPressed = true;
        return true;
    });
    EXPECT_EQ(WaitUntilStable(t.session, spec).outcome, SettleOutcome::Aborted);
    EXPECT_EQ(reads, 3);

    // The flag must be cleared first; otherwise the next wait would report Aborted rather than
    // ReadFailed.
    t.session.EscPressed = false;
    spec.read = [](double&) { return false; };
    EXPECT_EQ(WaitUntilStable(t.session, spec).outcome, SettleOutcome::ReadFailed);
}

// The countdown drops by elapsed virtual time, from 10 to 7 after 3 s, and stops at 0 rather than
// going negative. EscPressed replaces the status with the escape text. ValidationBusy changes the
// phase and clears idle.
TEST(StatusPump, ShowsEscapeAndCountsDownByRealElapsedTime) {
    TestSession t;
    PumpDisplay last;
    StatusPump pump(t.session, [&](const PumpDisplay& d) { last = d; });
    pump.Start();
    t.session.StatusText = "Working";
    t.session.Countdown = 10;
    t.clock.Idle(3000);
    EXPECT_EQ(last.status, "Working");
    EXPECT_EQ(last.phase, "--- St-by ---");
    EXPECT_TRUE(last.idle);
    EXPECT_DOUBLE_EQ(t.session.Countdown, 7);
    t.session.EscPressed = true;
    t.session.ValidationBusy = true;
    t.clock.Idle(20000);
    EXPECT_EQ(last.status, "Escape pressed by the user.");
    EXPECT_EQ(last.phase, "Validation procedure in progress....");
    EXPECT_EQ(t.session.Countdown, 0);
}

// A point that must be held: stable from the first readings, yet taken
// only once more than the minimum has passed; without one, as soon as the
// window is full.
TEST(Settle, AStableReadingCountsOnlyAfterTheMinimumHold) {
    // With no minimum, ten samples one second apart settle after about 9 s. With a 30 s minimum,
    // the first reading taken past 30 s (at 30.5, with half-second reads) settles.
    for (const auto& [minimum, settlesAfter] : {std::pair{0.0, 9.0}, std::pair{30.0, 30.5}}) {
        TestSession t;
        SettleSpec spec = PressureZeroSpec([](double& v) {
            v = 12.0;
            return true;
        });
        // 180 s leaves room for the 30 s hold.
        spec.timeoutSeconds = 180;
        spec.minimumSeconds = minimum;
        const SettleResult r = WaitUntilStable(t.session, spec);
        EXPECT_TRUE(r.settled());
        EXPECT_NEAR(t.clock.ElapsedMs() / 1000.0, settlesAfter, 0.6) << "minimum " << minimum;
    }
}

}  // namespace
}  // namespace benchcal
