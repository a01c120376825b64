// The arithmetic and limits of the inlet procedures at their edges.
#include <gtest/gtest.h>

#include <cmath>

#include "inlets/calibration.h"
#include "inlets/heater_offset.h"
#include "inlets/kind_tests.h"
#include "inlets/ptv_liner.h"

namespace benchcal {
namespace {

// The limit lies between 0.9984 and 0.9986. Values above 1 are accepted, while zero and NaN are
// refused.
TEST(CorrelationFactor, BelowTheLimitOrNoNumberFails) {
    EXPECT_TRUE(CorrelationAcceptable(0.9986f));
    EXPECT_FALSE(CorrelationAcceptable(0.9984f));
    EXPECT_TRUE(CorrelationAcceptable(1.003f));
    EXPECT_FALSE(CorrelationAcceptable(0.0f));
    EXPECT_FALSE(CorrelationAcceptable(std::nanf("")));
}

TEST(SplitValveOffset, MovesTheFirstPointIntoRange) {
    struct Case {
        double flow, setpoint, change;
        bool adjust;
    };
    // All cases start from offset 1,000,000 with set point 5. Flows of 1.2 and 4.9 are left alone.
    // Flows of 1.0 and 0.9 raise the offset by 100,000. A flow of 5.4 lowers it by 10,000, and
    // 37.5 lowers it by 200,000.
    for (const Case& c : {Case{0.9, 5, 100000, true}, Case{37.5, 5, -200000, true}, Case{5.4, 5, -10000, true},
                          Case{1.2, 5, 0, false}, Case{4.9, 5, 0, false}, Case{1.0, 5, 100000, true}}) {
        const ValveOffsetStep step = NextSplitValveOffset(1'000'000, c.flow, c.setpoint);
        EXPECT_EQ(step.adjust, c.adjust) << c.flow;
        if (step.adjust) {
            EXPECT_EQ(step.offset, 1'000'000 + c.change) << c.flow;
        }
    }
}

TEST(SplitValveOffset, StaysWithinItsRange) {
    // The offset is clamped to 0..2,000,000. Raising 1,950,000 stops at the top, and lowering
    // 5,000 stops at 0.
    EXPECT_EQ(NextSplitValveOffset(1'950'000, 0.2, 5).offset, 2'000'000);
    EXPECT_EQ(NextSplitValveOffset(5'000, 40, 5).offset, 0);
}

TEST(HeaterOffset, AddsTheDifferenceToATenthAndStopsWithinHalfADegree) {
    // The reading is 1.26 above 250, which rounds to 1.3 and is added to offset 0. A reading of
    // 250.5 (exactly half a degree off) is done, but 249.4 (0.6 off) is not.
    const OffsetRound round = NextHeaterOffset(0, 251.26, 250);
    EXPECT_FALSE(round.done);
    EXPECT_DOUBLE_EQ(round.offset, 1.3);
    EXPECT_TRUE(NextHeaterOffset(1.3, 250.5, 250).done);
    EXPECT_FALSE(NextHeaterOffset(1.3, 249.4, 250).done);
}

TEST(PtvLiner, RefusesReadingsThatCannotBeRight) {
    // The A/D counts bound lies between 6,999,999 (refused) and 9,000,000 (accepted). The
    // reference bound lies between 300 (refused) and 301 (accepted).
    EXPECT_EQ(ComputeLinerCorrection(2'000'000, 6'999'999, 70, 400).problem,
              "A/D temperature read is out of expected range");
    EXPECT_EQ(ComputeLinerCorrection(2'000'000, 9'000'000, 70, 300).problem,
              "Reference temperature read is out of expected range");
    EXPECT_EQ(ComputeLinerCorrection(2'000'000, 9'000'000, 70, 301).problem, "");
}

TEST(PtvLiner, CorrectionMakesTheSensorReadTheReference) {
    // The module's uncorrected reading passes through 70 and 400 at the
    // counts it regulated at; the corrected counts must map the references.
    const double c1 = 2'400'000, c2 = 9'000'000, t1 = 71.5, t2 = 396;
    const LinerCorrection k = ComputeLinerCorrection(c1, c2, t1, t2);
    ASSERT_EQ(k.problem, "");
    // Models the uncorrected sensor as the line through 70 and 400 at counts c1 and c2. The
    // corrected counts, counts·gain/10000 + offset, are fed through it and must give the
    // references t1 and t2.
    const double slope = (400.0 - 70.0) / (c2 - c1);
    const auto reading = [&](double counts) { return 400 + (counts * k.gain / 10000 + k.offset - c2) * slope; };
    EXPECT_NEAR(reading(c1), t1, 0.05);
    EXPECT_NEAR(reading(c2), t2, 0.05);
}

TEST(HeSaverRestrictors, LimitsIncludeTheirEnds) {
    // Both ends are accepted: 0.5 on the low restrictor and 10 on the high one. Just outside, 0.49
    // and 2.21 (low) and 25.1 (high) each give their own text.
    EXPECT_EQ(LowRestrictorProblem(0.5), "");
    EXPECT_EQ(HighRestrictorProblem(10), "");
    EXPECT_EQ(LowRestrictorProblem(2.21), "Something wrong, too much flow when the He saver valve is closed.");
    EXPECT_EQ(LowRestrictorProblem(0.49), "Something wrong, the flow is too low when the He saver valve is closed.");
    EXPECT_EQ(HighRestrictorProblem(25.1), "Something wrong, too much flow when the He saver valve is Open.");
}

TEST(GsvSamplingValve, NeedsThreeAndAHalfKilopascals) {
    // The threshold is inclusive: 3.5 kPa works, 3.4 does not.
    EXPECT_FALSE(SamplingLoopWorks(3.4));
    EXPECT_TRUE(SamplingLoopWorks(3.5));
}

}  // namespace
}  // namespace benchcal
