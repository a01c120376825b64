// The oven board calibration and the temperature offset adjustment on the
// virtual clock against the virtual oven and its meter.
#include <gtest/gtest.h>

#include <filesystem>

#include "oven/calibration.h"
#include "oven/oven_commands.h"
#include "oven_bench.h"
#include "workbook/xls_readback.h"

namespace benchcal::testing {
namespace {

// b is declared before report because report is built from b.session; trace and record outlive
// each call so a test can inspect them afterwards.
struct CalibrationRun {
    explicit CalibrationRun(const std::string& json = OvenBenchJson()) : b(json), report(b.session) {}
    Outcome Calibrate(const std::string& serial = "712101234") {
        // A fresh OvenRun is built for each call from the bench's session, instrument, ports and
        // report, with trace passed by pointer for the plot samples.
        OvenRun run{b.session, *b.gc, *b.ports, report, &trace};
        return CalibOven(run, serial, record);
    }
    Outcome AdjustOffset() {
        OvenRun run{b.session, *b.gc, *b.ports, report, &trace};
        return AdjustOvenTemperatureOffset(run);
    }
    float Param(int readCode) {
        // Preset to -12345 so a failed read shows up as that value rather than a plausible zero;
        // EXPECT_EQ logs the failure without ending the test.
        float v = -12345;
        EXPECT_EQ(ReadOvenParameter(*b.gc, readCode, v), 0);
        return v;
    }
    float Setpoint() {
        float v = -12345;
        EXPECT_EQ(ReadOvenSetPointT(*b.gc, v), 0);
        return v;
    }
    std::vector<std::string> Told() const { return b.op.MessageTexts(); }

    OvenBench b;
    ReportFile report;
    OvenTrace trace;
    OvenCalibrationRecord record;
};

TEST(OvenCorrections, FromTheReadingsAtEachPoint) {
    OvenCalibrationRecord r;
    r.TExtAct[2] = 75.51f;
    r.TAct[2] = 75.2f;
    r.TExtAct[5] = 299.16f;
    r.TAct[5] = 300.1f;
    OvenCorrections c;
    // At point 2 the meter reads 75.51 against the board's 75.2, that is 0.31 above, which gives
    // c1F -40 and c21 25.
    CorrectLowPoint(c, r);
    EXPECT_EQ(c.c1F, -40);
    EXPECT_EQ(c.c21, 25) << "Int takes the next lower whole number";
    // At point 5 the meter reads 299.16 against the board's 300.1, that is 0.94 below, which gives
    // c27 10010 and c29 9988.
    CorrectHighPoint(c, r);
    EXPECT_EQ(c.c27, 10010);
    EXPECT_EQ(c.c29, 9988);
}

TEST(OvenCalibration, ABoardWithinToleranceFinishesAfterNineWaits) {
    CalibrationRun c;
    const Outcome outcome = c.Calibrate("712101234");
    ASSERT_TRUE(outcome.Finished()) << outcome.text;
    EXPECT_EQ(c.record.waits, 9);
    // rfind with start 0 returns 0 only when StatusText begins with the given text, so this is a
    // prefix check.
    EXPECT_EQ(c.b.session.StatusText.rfind("Finished.  Time for calibration: ", 0), 0u) << c.b.session.StatusText;
    EXPECT_TRUE(c.report.Passed());
    EXPECT_EQ(c.report.Path(), c.b.folder.Path() + "Tested modules/OvSN-712101234.xls");
    const ReadBack report = ReadBackXls(QString::fromStdString(c.report.Path()));
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    // Reads the "value" field of the named cell on the "Oven Report" sheet as text.
    const auto cell = [&](const char* name) { return report.cell("Oven Report", name)["value"].toString(); };
    EXPECT_EQ(cell("C5"), "Kestrel 4600/4610/4600E Oven Calibration");
    EXPECT_EQ(cell("C9"), "712101234");
    // The leading blank is part of the expected cell text, at B14 as well.
    EXPECT_EQ(cell("B13"), " 75");
    EXPECT_EQ(cell("B14"), " 300");
    EXPECT_EQ(cell("C18"), "--- Passed ---");
    EXPECT_EQ(cell("J18"), "1.00.76");
    EXPECT_TRUE(cell("C16").endsWith(" (min.)"));
    EXPECT_FLOAT_EQ(c.Setpoint(), 75);
    // Parameters 0x1E and 0x26 keep their neutral values 0 and 10000 when no correction was
    // needed.
    EXPECT_EQ(c.Param(0x1E), 0) << "nothing to correct";
    EXPECT_EQ(c.Param(0x26), 10000);
    // The plot got both readings and a mark a step.
    EXPECT_EQ(c.trace.marks.size(), 9u);
    EXPECT_FALSE(c.trace.board.empty());
    // Board and meter samples are taken in pairs, so the two traces must be the same length.
    EXPECT_EQ(c.trace.board.size(), c.trace.meter.size());
}

TEST(OvenCalibration, ABoardWithOffsetAndGainErrorsIsCorrectedUntilItReadsTheMeter) {
    CalibrationRun c(OvenBenchJson(R"("board": {"offset": 1.6, "gain": 0.006, "noise": 0.01})", 0.01));
    const Outcome outcome = c.Calibrate();
    ASSERT_TRUE(outcome.Finished()) << outcome.text;
    // Correcting the offset and gain takes extra waits beyond the nine of a board already within
    // tolerance.
    EXPECT_GT(c.record.waits, 9);
    EXPECT_TRUE(c.report.Passed());
    for (const int i : {2, 5}) {
        EXPECT_NEAR(c.record.TAct[i], c.record.TSet[i], 0.75) << "step " << i + 1;
        EXPECT_NEAR(c.record.TExtAct[i], c.record.TSet[i], 0.75) << "step " << i + 1;
    }
    // All four parameters must have moved away from the neutral 0 and 10000.
    EXPECT_NE(c.Param(0x1E), 0);
    EXPECT_NE(c.Param(0x20), 0);
    EXPECT_NE(c.Param(0x26), 10000);
    EXPECT_NE(c.Param(0x28), 10000);
}

TEST(OvenCalibration, ExactlyTheToleranceIsOutAtTheFirstTestsAndNotBeyondAtTheOthers) {
    // The board reads 0.75 high at both points whatever it is told: it is
    // corrected at every evaluation and never gets within, so the run ends
    // after the passes allowed, with the oven back at a safe set-point.
    CalibrationRun c(OvenBenchJson(R"("board": {"offset": 0.75, "noise": 0, "converges": false})"));
    c.b.session.StatusText.clear();
    const Outcome outcome = c.Calibrate();
    EXPECT_EQ(outcome.end, Outcome::End::Failed);
    EXPECT_EQ(c.b.session.StatusText,
              "Error, the Oven board does not converge: not within .75 \xBA" "C after 5 passes.");
    // 74.25 is 75 minus the fixed 0.75 error, while the board itself reports exactly 75.0.
    EXPECT_FLOAT_EQ(c.record.TExtAct[2], 74.25f);
    EXPECT_FLOAT_EQ(c.record.TAct[2], 75.0f);
    // Three steps, the 75 °C redo, then the 300 °C steps five times.
    EXPECT_EQ(c.record.waits, 6 + 5 * 3);
    // After the failure the oven is left at the 50 set-point.
    EXPECT_FLOAT_EQ(c.Setpoint(), 50);
    EXPECT_FALSE(c.report.Made());
}

TEST(OvenCalibration, AStopPutsTheBoardBackAsItWasAndTheOvenToASafeSetpoint) {
    // An offset of 8 is beyond the 7 allowed in the expected message, so the run must fail at that
    // check.
    CalibrationRun c(OvenBenchJson(R"("board": {"offset": 8})"));
    // These preset values must survive the failed run: 0x1F and 0x29 are set here and read back
    // through 0x1E and 0x28, together with the 0.25 offset.
    ASSERT_EQ(SetOvenParameter(*c.b.gc, 0x1F, 33), 0);
    ASSERT_EQ(SetOvenParameter(*c.b.gc, 0x29, 9950), 0);
    ASSERT_EQ(SetOvenTOffset(*c.b.gc, 0.25), 0);
    const Outcome outcome = c.Calibrate();
    EXPECT_EQ(outcome.end, Outcome::End::Failed);
    EXPECT_EQ(c.b.session.StatusText,
              "Error, the External T temperature differes too much from internal Oven T read. Max allowed: 7 "
              "\xBA" "C\r\nOven PCBA h/w error or external T sensor misspositioned.");
    EXPECT_EQ(c.Param(0x1E), 33);
    EXPECT_EQ(c.Param(0x28), 9950);
    float offset = 0;
    ASSERT_EQ(ReadOvenTOffset(*c.b.gc, offset), 0);
    EXPECT_FLOAT_EQ(offset, 0.25f);
    EXPECT_FLOAT_EQ(c.Setpoint(), 50);
    ASSERT_FALSE(c.Told().empty());
    EXPECT_NE(c.Told().back().find("set to 50"), std::string::npos) << c.Told().back();
}

TEST(OvenCalibration, EscapeStopsAtTheNextSampleAndTheOvenIsMadeSafe) {
    CalibrationRun c;
    // The timer fires at 60,000 ms; the run must end before 70,000 ms, so the stop comes within 10
    // s of the key press.
    const auto escape = c.b.clock.StartTimer(60'000, [&] { c.b.session.EscPressed = true; });
    const Outcome outcome = c.Calibrate();
    EXPECT_EQ(outcome.end, Outcome::End::Stopped);
    EXPECT_LT(c.b.clock.ElapsedMs(), 70'000);
    EXPECT_FLOAT_EQ(c.Setpoint(), 50);
}

TEST(OvenCalibration, ALostLinkEndsAsACommunicationErrorAndSaysTheOvenMayStillBeHot) {
    CalibrationRun c(OvenBenchJson(R"("lostReplies": {"from": 200, "count": -1})"));
    c.b.session.RetryCount = 2;
    const Outcome outcome = c.Calibrate();
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(c.b.session.StatusText, "Error communicating with the instrument.");
    ASSERT_FALSE(c.Told().empty());
    EXPECT_NE(c.Told().back().find("could not be set to a safe temperature"), std::string::npos);
}

TEST(OvenCalibration, WithoutTheMeterNothingIsSentToTheBoard) {
    CalibrationRun c;
    // Closing the ports removes the meter, and clearing the wire first means an empty frame list
    // shows that CalibOven itself sent nothing.
    c.b.ports->CloseAll();
    c.b.wire->Clear();
    const Outcome outcome = c.Calibrate();
    EXPECT_EQ(outcome.code, 6);
    EXPECT_TRUE(c.b.wire->Frames().empty());
    ASSERT_FALSE(c.Told().empty());
    EXPECT_EQ(c.Told().front().rfind("The full 'Oven calibration' is provided only as Factory function", 0), 0u);
}

TEST(OvenOffset, TheDifferenceToTheTypedReadingBecomesTheOffset) {
    // The board reads 0.54 °C above the oven: at 70 the meter shows 69.46.
    CalibrationRun c(OvenBenchJson(R"("board": {"offset": 0.54, "noise": 0})"));
    // "70" answers the set-point question and "69.46" the meter reading: 69.46 - 70 = -0.54,
    // stored to a tenth as -0.5, and the set-point becomes 70 + (-0.5) = 69.5.
    c.b.op.Type("70").Type("69.46");
    const Outcome outcome = c.AdjustOffset();
    ASSERT_TRUE(outcome.Finished()) << outcome.text;
    float offset = 0;
    ASSERT_EQ(ReadOvenTOffset(*c.b.gc, offset), 0);
    EXPECT_FLOAT_EQ(offset, -0.5f);
    EXPECT_FLOAT_EQ(c.Setpoint(), 69.5f);
    EXPECT_EQ(OvenOffsetFor(70, 69.46), -0.5);
    // 70.26 - 70 = 0.26 rounds up to 0.3, the other direction from the case above.
    EXPECT_EQ(OvenOffsetFor(70, 70.26), 0.3);
}

TEST(OvenOffset, CancelledAtTheFirstQuestionSendsNothing) {
    CalibrationRun c;
    c.b.op.CancelEntry();
    // Cleared just before the call, so the empty frame list refers only to AdjustOffset.
    c.b.wire->Clear();
    EXPECT_EQ(c.AdjustOffset().end, Outcome::End::Stopped);
    EXPECT_TRUE(c.b.wire->Frames().empty());
}

TEST(OvenOffset, CancelledAtTheReadingLeavesTheOffsetAsItWas) {
    CalibrationRun c;
    ASSERT_EQ(SetOvenTOffset(*c.b.gc, 0.3), 0);
    // Cancelling at the reading ends as Failed, unlike Stopped for a cancel at the first question,
    // and leaves the 0.3 offset and the 50 set-point unchanged.
    c.b.op.Type("120").CancelEntry();
    EXPECT_EQ(c.AdjustOffset().end, Outcome::End::Failed);
    EXPECT_EQ(c.b.session.StatusText, "Cancelled by the user");
    float offset = 0;
    ASSERT_EQ(ReadOvenTOffset(*c.b.gc, offset), 0);
    EXPECT_FLOAT_EQ(offset, 0.3f);
    EXPECT_FLOAT_EQ(c.Setpoint(), 50);
}

}  // namespace
}  // namespace benchcal::testing
