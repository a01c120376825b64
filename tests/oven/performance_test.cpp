// The oven performance evaluation on the virtual clock against the virtual
// oven: the times and power levels it measures, its limits, its safe end,
// and what a board that stops answering leaves behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/text_file.h"
#include "oven/oven_board.h"
#include "oven/oven_commands.h"
#include "oven/oven_report.h"
#include "oven/performance.h"
#include "oven/result_file.h"
#include "oven_bench.h"
#include "workbook/xls_readback.h"

namespace benchcal::testing {
namespace {

// An oven that heats 50 to 350 °C in 250.5 s and cools back in 170.5 s.
std::string TimedOven(const std::string& more = "") {
    // powerNoise of 0.05 makes the power readings vary a little. That is why the power checks
    // allow 0.3 either way.
    return R"("thermal": {"heatingSeconds": 250.5, "coolingSeconds": 170.5}, "board": {"noise": 0, "powerNoise": 0.05})" +
           (more.empty() ? "" : ", " + more);
}

struct PerformanceRun {
    // Members are built in declaration order, so b exists before report and board take references
    // from it. The clock is advanced in milliseconds to startSecondsOfDay (10 * 3600 by default),
    // then the unit is read into record.
    explicit PerformanceRun(const std::string& ovenKeys = TimedOven(), double startSecondsOfDay = 10 * 3600.0)
        : b(OvenBenchJson(ovenKeys)), report(b.session), board(*b.gc) {
        b.clock.Advance(static_cast<std::int64_t>((startSecondsOfDay - b.clock.SecondsOfDay()) * 1000));
        ReadOvenUnit(board, record);
    }
    // Each call builds a fresh OvenRun over the same session, instrument, ports, report and trace.
    // The result file path is the only option passed.
    Outcome Evaluate() {
        OvenRun run{b.session, *b.gc, *b.ports, report, &trace};
        return EvaluateOvenPerformance(run, board, record, {Database()});
    }
    std::string Database() const { return b.folder.File(kOvenDatabaseName); }
    // A missing or unreadable database gives an empty list, so size checks fail plainly instead of
    // throwing.
    std::vector<std::string> Lines() const { return ReadLines(Database()).value_or(std::vector<std::string>{}); }

    OvenBench b;
    ReportFile report;
    OvenBoard board;
    OvenTrace trace;
    OvenPerformanceRecord record;
};

TEST(OvenPerformance, TimesTheHeatingAndCoolingAndReadsThePowerThatHoldsEachEnd) {
    PerformanceRun p;
    ASSERT_EQ(p.record.SerialNumber, "712001234");
    const Outcome outcome = p.Evaluate();
    ASSERT_TRUE(outcome.Finished()) << outcome.text;
    // The oven takes 250.5 s to heat and 170.5 s to cool; the record keeps whole seconds, 250 and
    // 170.
    EXPECT_EQ(p.record.HeatingTime, 250);
    EXPECT_EQ(p.record.CoolingTime, 170);
    EXPECT_NEAR(p.record.Pwl50, 12, 0.3);
    EXPECT_NEAR(p.record.Pwl350, 37, 0.3);
    EXPECT_EQ(p.record.ACMains, 230.0f);
    EXPECT_EQ(p.record.EModel, false);
    // 240 s is the heating spec for a non-E model on 230 V, as the OvenSpecs table shows.
    EXPECT_EQ(p.record.HeatingSpec, 240);
    EXPECT_TRUE(p.report.Passed());
    EXPECT_EQ(p.report.Path(), p.b.folder.Path() + "Tested modules/GcSN-712001234.xls");
    const ReadBack report = ReadBackXls(QString::fromStdString(p.report.Path()));
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    const auto cell = [&](const char* name) { return report.cell("Oven Performance", name)["value"].toString(); };
    EXPECT_EQ(cell("C9"), "712001234                        AC Mains: 230 V");
    EXPECT_EQ(cell("D14"), "250");
    EXPECT_EQ(cell("H13"), "170");
    // F14 holds 255, the heating limit. The verdict test places it between 255, which passes, and
    // 256, which fails.
    EXPECT_EQ(cell("F14"), "255");
    // The power spec of 37 percent appears on the sheet as the fraction 0.37.
    EXPECT_EQ(cell("E19"), "0.37");
    EXPECT_EQ(cell("C23"), "--- Passed ---");
    const auto lines = p.Lines();
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], "712001234");
    EXPECT_EQ(lines[1], "Passed");
    EXPECT_EQ(lines[8], " 250 ");
    EXPECT_EQ(lines[11], " 170 ");
    // After the append, the backup must hold exactly the same bytes as the database.
    EXPECT_EQ(p.b.folder.Read(kOvenDatabaseName), p.b.folder.Read(std::string(kOvenDatabaseName) + "_bak"));
    // The oven is left at 50 °C, and the plot has the curves and the phases.
    EXPECT_NEAR(p.b.bench->GetBench().Unit().ovenSetpoint, 50, 1e-9);
    // The trace must carry a full board curve, power samples and at least ten phase marks for the
    // plot.
    EXPECT_GT(p.trace.board.size(), 1000u);
    EXPECT_FALSE(p.trace.power.empty());
    EXPECT_GE(p.trace.marks.size(), 10u);
}

TEST(OvenPerformance, AnOvenHeldATenthUnderItsSetpointCountsAsThere) {
    // Calibrated within tolerance, the board reads 0.2 °C low: at 360 °C it
    // never shows 360.
    PerformanceRun p;
    // The existing comment explains what writing -16 to parameter 0x21 does. Despite it, the run
    // must still finish.
    ASSERT_EQ(SetOvenParameter(*p.b.gc, 0x21, -16), 0);
    const Outcome outcome = p.Evaluate();
    ASSERT_TRUE(outcome.Finished()) << outcome.text;
}

TEST(OvenPerformance, TimeMarksCountOnAcrossMidnight) {
    // The second heating begins some 15 minutes into the run.
    PerformanceRun p(TimedOven(), 86400 - 16 * 60);
    ASSERT_TRUE(p.Evaluate().Finished()) << p.b.session.StatusText;
    EXPECT_EQ(p.record.HeatingTime, 250);
    EXPECT_EQ(p.record.CoolingTime, 170);
    // After the wrap the clock's seconds of day start again from zero, so a value under an hour
    // shows midnight was crossed.
    EXPECT_LT(p.b.clock.SecondsOfDay(), 3600) << "the run went past midnight";
}

TEST(OvenPerformance, ALostReplyIsAskedAgainNotTakenAsZero) {
    // A single reply is lost, and the run must ask again rather than read a zero. The times and
    // the Passed line must be unchanged.
    PerformanceRun p(TimedOven(R"("lostReplies": {"from": 400, "count": 1})"));
    ASSERT_TRUE(p.Evaluate().Finished()) << p.b.session.StatusText;
    EXPECT_EQ(p.record.HeatingTime, 250);
    EXPECT_EQ(p.Lines().at(1), "Passed");
}

TEST(OvenPerformance, ABoardThatStopsAnsweringIsACommunicationFailureAndNoRecord) {
    // A count of -1 keeps the replies lost from then on. RetryCount 2 makes the failure come
    // quickly.
    PerformanceRun p(TimedOven(R"("lostReplies": {"from": 900, "count": -1})"));
    p.b.session.RetryCount = 2;
    const Outcome outcome = p.Evaluate();
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(p.b.session.StatusText, "Error communicating with the instrument.");
    // A run that fails on communication writes neither a database record nor a report.
    EXPECT_FALSE(std::filesystem::exists(p.Database()));
    EXPECT_FALSE(p.report.Made());
}

TEST(OvenPerformance, ASetpointTheBoardRefusesEndsTheHeatingAndTheOvenIsMadeSafe) {
    // A board maximum of 355 refuses the heating set-point. The oven must be set back to 50, and
    // the last operator message must say so.
    PerformanceRun p(R"("thermal": {"maxTemperature": 355}, "board": {"noise": 0})");
    const Outcome outcome = p.Evaluate();
    EXPECT_EQ(outcome.end, Outcome::End::Failed);
    EXPECT_EQ(p.b.session.StatusText, "Error setting Oven temperature, Check Max Oven Temperature");
    EXPECT_NEAR(p.b.bench->GetBench().Unit().ovenSetpoint, 50, 1e-9);
    ASSERT_FALSE(p.b.op.MessageTexts().empty());
    EXPECT_NE(p.b.op.MessageTexts().back().find("set to 50"), std::string::npos);
}

TEST(OvenPerformance, AnOvenThatCannotCoolInTimeEndsWithTheTimeout) {
    // An oven taking 1500 s to cool cannot meet the cooling wait. The run fails with the timeout
    // message.
    PerformanceRun p(R"("thermal": {"coolingSeconds": 1500}, "board": {"noise": 0})");
    const Outcome outcome = p.Evaluate();
    EXPECT_EQ(outcome.end, Outcome::End::Failed);
    EXPECT_EQ(p.b.session.StatusText,
              "Timeout waiting temperature stability on Oven Performances (check max oven temp.)");
}

TEST(OvenPerformance, EscapeStopsTheEvaluation) {
    PerformanceRun p;
    // After 200 s on the virtual clock the timer sets EscPressed. The run stops and appends no
    // record.
    const auto escape = p.b.clock.StartTimer(200'000, [&] { p.b.session.EscPressed = true; });
    EXPECT_EQ(p.Evaluate().end, Outcome::End::Stopped);
    EXPECT_FALSE(std::filesystem::exists(p.Database()));
}

TEST(OvenSpecs, FollowTheModelThenTheMains) {
    struct Case {
        bool eModel;
        float mains;
        float heating, pwl350;
    };
    // The heating spec follows the model, then the mains: E gives 300 at 230 V and 350 at 115 V,
    // non-E gives 240 and 360. The 350 °C power spec follows the model alone, 40 for E and 37
    // otherwise.
    for (const Case c : {Case{false, 230, 240, 37}, Case{true, 230, 300, 40}, Case{true, 115, 350, 40},
                         Case{false, 115, 360, 37}}) {
        OvenPerformanceRecord r;
        r.EModel = c.eModel;
        r.ACMains = c.mains;
        ApplyOvenSpecs(r);
        EXPECT_EQ(r.HeatingSpec, c.heating) << c.eModel << " " << c.mains;
        EXPECT_EQ(r.Pwl350Spec, c.pwl350) << c.eModel << " " << c.mains;
    }
}

TEST(OvenVerdict, EachLimitAndTheMains) {
    // The baseline record passes every limit. Each change edits one field, and the check reads the
    // one verdict flag that field affects.
    const auto judged = [](auto change) {
        OvenPerformanceRecord r;
        r.EModel = false;
        r.ACMains = 230;
        ApplyOvenSpecs(r);
        r.HeatingTime = 250;
        r.CoolingTime = 170;
        r.Pwl50 = 12;
        r.Pwl350 = 37;
        change(r);
        return JudgeOvenPerformance(r);
    };
    // 255 s passes and 256 s fails, so the heating limit of 255 is inclusive.
    EXPECT_TRUE(judged([](auto& r) { r.HeatingTime = 255; }).Passed());
    EXPECT_FALSE(judged([](auto& r) { r.HeatingTime = 256; }).heating);
    // A cooling time of 196 s fails; the record's limit line reads 195.
    EXPECT_FALSE(judged([](auto& r) { r.CoolingTime = 196; }).cooling);
    // 42.5 percent at 350 °C fails the non-E spec. It passes once EModel is set and ApplyOvenSpecs
    // recomputes the spec.
    EXPECT_FALSE(judged([](auto& r) { r.Pwl350 = 42.5f; }).power350);
    EXPECT_TRUE(judged([](auto& r) {
                    r.Pwl350 = 42.5f;
                    r.EModel = true;
                    ApplyOvenSpecs(r);
                }).power350);
    EXPECT_FALSE(judged([](auto& r) { r.Pwl50 = 14.5f; }).power50);
    EXPECT_TRUE(judged([](auto& r) { r.ACMains = 215; }).Passed());
    // 215 V passes and 205 V fails. The message names the window of 220 V plus or minus 10 V.
    const OvenPerformanceVerdict low = judged([](auto& r) { r.ACMains = 205; });
    EXPECT_FALSE(low.Passed());
    EXPECT_EQ(low.mainsMessage, "AC Mains out of spec (220 +/- 10V)");
    // A 115 V unit is judged against 120 V instead of 220 V.
    EXPECT_TRUE(judged([](auto& r) { r.ACMains = 115; }).mains) << "judged against 120 V";
}

TEST(OvenKeepAlive, FollowsTheLastExchangeAndNeverStartsInsideOne) {
    OvenBench b(OvenBenchJson());
    OvenBoard board(*b.gc);
    // A board read counts as an exchange. After clearing the log, a keep-alive 15 s later sends
    // nothing.
    ASSERT_TRUE(board.ReadBoardOvenTemperature());
    b.wire->Clear();
    b.clock.Advance(15'000);
    board.KeepAlive();
    EXPECT_EQ(b.wire->BoardFrames(), 0) << "an exchange 15 s ago keeps the link alive";
    // The last exchange is now 21 s old, so a keep-alive is due.
    b.clock.Advance(6'000);
    // A keep-alive due while the read waits for its reply must wait its turn.
    int nested = 0;
    // The timer fires 50 ms into the next read, while it waits for its reply. The nested KeepAlive
    // must send nothing, leaving only the read's own frame.
    const auto timer = b.clock.StartTimer(50, [&] {
        const int before = b.wire->BoardFrames();
        board.KeepAlive();
        nested += b.wire->BoardFrames() - before;
    });
    ASSERT_TRUE(board.ReadBoardOvenTemperature());
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(b.wire->BoardFrames(), 1);
}

TEST(OvenKeepAlive, ReadsOnceAfterTwentyQuietSeconds) {
    OvenBench b(OvenBenchJson());
    OvenBoard board(*b.gc);
    // Twenty quiet seconds after construction, the first KeepAlive sends one board frame. The
    // second sends none, because that frame is now the last exchange.
    b.clock.Advance(20'000);
    b.wire->Clear();
    board.KeepAlive();
    EXPECT_EQ(b.wire->BoardFrames(), 1);
    board.KeepAlive();
    EXPECT_EQ(b.wire->BoardFrames(), 1);
}

}  // namespace
}  // namespace benchcal::testing
