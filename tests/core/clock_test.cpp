/*
 * Checks the two clocks and the waits built on them. VirtualClock advances at once on Idle and
 * fires due timers in time order, and WaitMs moves a session's clock by the asked milliseconds
 * while timers keep firing. RealClock turns a wait into real milliseconds by its time scale, and
 * ParseTimeScale decides which scale texts are accepted. A timer lives as long as the handle
 * StartTimer returns, and resetting that handle stops its ticks.
 */
#include "core/clock.h"
#include "core/services.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <vector>

namespace benchcal {
namespace {

using testing::TestSession;

TEST(VirtualClock, WaitsAdvanceAtOnceAndFireDueTimersInOrder) {
    // The clock starts at 100 seconds of day, so after 1000 ms SecondsOfDay reads 101.
    VirtualClock clock(100.0);
    std::vector<std::string> fired;
    auto fast = clock.StartTimer(300, [&] { fired.push_back("fast@" + std::to_string(clock.ElapsedMs())); });
    auto slow = clock.StartTimer(500, [&] { fired.push_back("slow@" + std::to_string(clock.ElapsedMs())); });
    clock.Idle(1000);
    // Fast fires every 300 ms and slow every 500 ms, so by 1000 the order is 300, 500, 600, 900,
    // 1000.
    EXPECT_EQ(fired, (std::vector<std::string>{"fast@300", "slow@500", "fast@600", "fast@900", "slow@1000"}));
    EXPECT_DOUBLE_EQ(clock.SecondsOfDay(), 101.0);
    // Dropping the handle stops slow, while fast goes on from its tick at 900 to 1200 and 1500.
    slow.reset();
    fired.clear();
    clock.Idle(600);
    EXPECT_EQ(fired, (std::vector<std::string>{"fast@1200", "fast@1500"}));
}

TEST(VirtualClock, ATimerThatWaitsIsNotReentered) {
    VirtualClock clock;
    int depth = 0, maxDepth = 0, ticks = 0;
    // Each tick idles 250 ms, longer than the 100 ms period. Ticks that fall due during that idle
    // do not start a nested call, so depth never passes one.
    auto timer = clock.StartTimer(100, [&] {
        ++ticks;
        maxDepth = std::max(maxDepth, ++depth);
        clock.Idle(250);  // like a keep-alive transaction inside a tick
        --depth;
    });
    clock.Idle(1000);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GE(ticks, 3);
    EXPECT_GE(clock.ElapsedMs(), 1000);
}

TEST(VirtualClock, SecondsOfDayWrapAtMidnight) {
    // 86399 s plus 1.5 s is 86400.5 s, which wraps to 0.5.
    VirtualClock clock(86399.0);
    clock.Idle(1500);
    EXPECT_NEAR(clock.SecondsOfDay(), 0.5, 1e-9);
}

TEST(WaitMs, LastsItsTime) {
    TestSession t;
    WaitMs(t.session, 1234);
    EXPECT_EQ(t.clock.ElapsedMs(), 1234);
}

TEST(WaitMs, ManyShortWaitsAddUpExactly) {
    TestSession t(36000.1);
    // 81 waits of 50 ms add to exactly 4050 ms with no drift, even from the fractional start of
    // 36000.1 s.
    for (int i = 0; i < 81; ++i)
        WaitMs(t.session, 50);
    EXPECT_EQ(t.clock.ElapsedMs(), 4050);
}

TEST(WaitMs, StartsAgainWhenMidnightPasses) {
    TestSession t(86399.5);
    // Half a second before midnight, a 1000 ms wait takes 1500 ms: 500 ms up to midnight, then the
    // full wait again.
    WaitMs(t.session, 1000);
    EXPECT_EQ(t.clock.ElapsedMs(), 1500);
}

TEST(WaitMs, KeepsTimersRunning) {
    TestSession t;
    int ticks = 0;
    auto timer = t.clock.StartTimer(1000, [&] { ++ticks; });
    // A 1000 ms timer ticks five times in 5000 ms.
    WaitMs(t.session, 5000);
    EXPECT_EQ(ticks, 5);
}

TEST(RealMs, AWaitLastsItsShareOfRealTimeRoundedUp) {
    struct Case {
        double scale;
        int ms;
        int real;
    };
    // Real time is the wait divided by the scale, rounded up: 500/200 = 2.5 gives 3, 50/200 gives
    // 1, and 500/10000 gives 1. A negative wait gives 0.
    for (const Case& c : {Case{1, 500, 500}, Case{200, 500, 3}, Case{200, 50, 1}, Case{200, 1000, 5},
                          Case{10000, 500, 1}, Case{4, -20, 0}})
        EXPECT_EQ(RealClock(c.scale).RealMs(c.ms), c.real) << c.scale << " " << c.ms;
    EXPECT_EQ(VirtualClock().RealMs(500), 0) << "virtual waits take no real time";
}

TEST(TimeScale, OnlyFiniteNumbersInRange) {
    // By default accepted scales run from 1 to 10000. Text with a leading space or trailing
    // letters, empty text, non-finite values and out-of-range values are refused.
    for (const char* refused : {"inf", "nan", "-inf", "1e308", "0.5", "0", "-2", "10001", "2x", "", " 2"})
        EXPECT_FALSE(ParseTimeScale(refused)) << refused;
    for (const auto& [text, value] : {std::pair{"1", 1.0}, {"200", 200.0}, {"10000", 10000.0}, {"2.5", 2.5}})
        EXPECT_EQ(ParseTimeScale(text), value) << text;
    // The second argument lowers the minimum, so 0.01 passes.
    EXPECT_EQ(ParseTimeScale("0.01", 0.01), 0.01) << "the simulator may run slower than real time";
}

}  // namespace
}  // namespace benchcal
