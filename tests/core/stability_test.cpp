/*
 * Exercises IsStable, SetErrorStatus and ConfirmEscape. IsStable stores at most one value per
 * second of the session clock into a StabilityWindow and reports stable once the last n stored
 * samples all lie within the tolerance of their mean. On a fresh or Reset window, the first call
 * only starts it and returns false. SetErrorStatus turns a code into a status text, and only code
 * 1 raises a dialog. ConfirmEscape asks the operator only while a procedure runs.
 */
#include "core/services.h"
#include "core/stability.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <array>

namespace benchcal {
namespace {

using testing::TestSession;

class Stability : public ::testing::Test {
protected:
    // One sample in a new second.
    bool Sample(double value, int n = 5, double tol = 0.1) {
        // A whole virtual second per call makes each sample land in a new second, so it is stored.
        t.clock.Advance(1000);
        return IsStable(t.session, value, window, n, tol);
    }
    TestSession t;
    StabilityWindow window;
};

// After the starting call, n = 5 fresh samples are needed: the fourth still fails and the fifth
// passes.
TEST_F(Stability, NeedsNFreshSamplesAfterAReset) {
    EXPECT_FALSE(IsStable(t.session, 1.0, window, 5, 0.1));  // the reset itself
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Sample(1.0)) << "sample " << i + 1;
    EXPECT_TRUE(Sample(1.0));
}

// The 50 falls in the same second as the third sample. It is not stored, and starting the other
// window in that second does not disturb this one.
TEST_F(Stability, OneSampleASecondAcrossTheProgram) {
    IsStable(t.session, 0, window, 5, 0.1);
    for (int i = 0; i < 3; ++i)
        Sample(1.0);
    // Same second as the last sample: neither this window nor another one
    // stores anything.
    EXPECT_FALSE(IsStable(t.session, 50.0, window, 5, 0.1));
    StabilityWindow other;
    IsStable(t.session, 0, other, 5, 0.1);
    EXPECT_FALSE(Sample(1.0));
    EXPECT_TRUE(Sample(1.0)) << "the 50 never entered the window";
}

// With n = 5 the window has six cells, so the sixth sample goes to cell 0 while the judged cells 1
// to 5 still hold 1.0.
TEST_F(Stability, SixthSampleLandsInTheUnusedCell) {
    IsStable(t.session, 0, window, 5, 0.1);
    for (int i = 0; i < 5; ++i)
        Sample(1.0);
    // Cell 0 receives this one; cells 1..5 still hold 1.0.
    EXPECT_TRUE(Sample(99.0));
    EXPECT_FALSE(Sample(99.0)) << "cell 1 now holds 99";
}

TEST_F(Stability, ToleranceIsTheLargestDistanceFromTheMean) {
    struct Case {
        std::array<double, 4> samples;
        double tolerance;
        bool stable;
    };
    // {10, 10.5, 10, 10.5}: mean 10.25, every sample .25 away from it.
    // {10, 10, 10, 10.5}: mean 10.125, the largest distance .375, while the
    // standard deviation is below .25 and the range is .5.
    const Case cases[] = {
        {{10.0, 10.5, 10.0, 10.5}, 0.25, true},
        {{10.0, 10.5, 10.0, 10.5}, 0.24, false},
        {{10.0, 10.0, 10.0, 10.5}, 0.375, true},
        {{10.0, 10.0, 10.0, 10.5}, 0.37, false},
    };
    // Each row starts from a Reset window, then feeds the first three samples; the fourth sample's
    // result is the verdict.
    for (const Case& c : cases) {
        window.Reset();
        IsStable(t.session, 0, window, 4, c.tolerance);
        for (std::size_t i = 0; i + 1 < c.samples.size(); ++i)
            Sample(c.samples[i], 4, c.tolerance);
        EXPECT_EQ(Sample(c.samples.back(), 4, c.tolerance), c.stable)
            << c.samples[1] << " " << c.samples[3] << " within " << c.tolerance;
    }
}

TEST_F(Stability, AResetCoversTheWholeWindowItIsTestedWith) {
    // An earlier, settled wait with a large window...
    IsStable(t.session, 0, window, 10, 0.1);
    for (int i = 0; i < 10; ++i)
        Sample(5.0, 10);
    ASSERT_TRUE(Sample(5.0, 10));
    // ...leaves nothing behind that lets the next wait pass early.
    window.Reset();
    IsStable(t.session, 0, window, 10, 0.1);
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(Sample(5.0, 10)) << "sample " << i + 1;
    EXPECT_TRUE(Sample(5.0, 10));
}

// Code 10 gives "Finished." and code 11 an empty status. Code 3 gives a flow meter text without a
// dialog. Code 1 asks with a Critical icon, titled with ModeTitle.
TEST(ErrorStatus, TextsByCode) {
    TestSession t;
    t.session.ModeTitle = "Inj/Det calibration";
    SetErrorStatus(t.session, 10);
    EXPECT_EQ(t.session.StatusText, "Finished.");
    SetErrorStatus(t.session, 11);
    EXPECT_EQ(t.session.StatusText, "");
    SetErrorStatus(t.session, 3);
    EXPECT_EQ(t.session.StatusText, "Error, the F. meter is not responding. Check auto shutdown is off");
    EXPECT_TRUE(t.op.History().empty()) << "only code 1 asks the operator";
    SetErrorStatus(t.session, 1);
    ASSERT_EQ(t.op.History().size(), 1u);
    EXPECT_EQ(t.op.History()[0].message.text, "Error communicating with the instrument.");
    EXPECT_EQ(t.op.History()[0].message.title, "Inj/Det calibration");
    EXPECT_EQ(t.op.History()[0].message.icon, Icon::Critical);
}

// Without a busy flag, no question is asked. While CalibrationBusy is set, Cancel leaves
// EscPressed clear and Ok sets it.
TEST(Escape, AsksOnlyWhileAProcedureRuns) {
    TestSession t;
    ConfirmEscape(t.session);
    EXPECT_TRUE(t.op.History().empty());
    t.session.CalibrationBusy = true;
    t.op.Answer(Reply::Cancel).Answer(Reply::Ok);
    ConfirmEscape(t.session);
    EXPECT_FALSE(t.session.EscPressed);
    ConfirmEscape(t.session);
    EXPECT_TRUE(t.session.EscPressed);
    EXPECT_EQ(t.op.History()[0].message.text, "You pressed the ESC key. Do you really want to stop?");
}

}  // namespace
}  // namespace benchcal
