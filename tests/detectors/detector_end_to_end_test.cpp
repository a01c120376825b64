// Every detector kind on the virtual bench through the procedure catalogue:
// calibrated with every task it offers, then validated; the module's errors
// are corrected, the report passes and both files read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "detector_bench.h"
#include "procedures/catalogue.h"
#include "procedures/run_record.h"
#include "procedures/table_swap.h"
#include "workbook/gas_tables.h"
#include "workbook/xls_readback.h"

namespace benchcal::testing {
namespace {

// Where a kind's report keeps what the test looks at; nullptr: the kind
// has no such rows.
struct ReportCells {
    const char* footer;     // "--- Passed ---"
    const char* gas;        // the first gas point's set-point
    const char* signal;     // the first signal point's input
    const char* converter;  // the converter's line
    bool validationOnlyTitle;
    bool quotedSerial;
};
constexpr ReportCells kFidCells{"C42", "B13", "B47", "B55", true, false};

struct KindCase {
    const char* name;
    DetectorSetup setup;
    // A gas sheet of the calibration file read back, and what its first
    // point measured (the module's own error); nullptr: only its presence.
    const char* sheet;
    double firstMeasured;
    const char* converterText;  // how the report's converter line begins
    ReportCells cells = kFidCells;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

Outcome RunEntry(DetectorBench& b, ModuleTask task, RunFigures* figures = nullptr) {
    const CatalogueEntry* entry = FindProcedure(ModuleFamily::Detector, task, b.kind);
    EXPECT_NE(entry, nullptr);
    if (entry == nullptr) return {};
    if (entry->boxes != nullptr) {
        const TaskBoxes boxes = entry->boxes(b.kind, b.session.UseFactoryMeters);
        for (int i = 0; i < kTaskBoxes; ++i) b.session.TaskSelection[i] = boxes[i].visible;
    }
    return entry->run({b.session, *b.gc, *b.ports, *b.book, *b.report, b.side, b.kind, b.setup.serial,
                       b.clock.SecondsOfDay(), figures});
}

QString Cell(const ReadBack& book, const QString& cell) {
    for (const auto& sheet : book.book["sheets"].toArray()) {
        const QJsonValue value = sheet.toObject()["cells"].toObject()[cell].toObject()["value"];
        if (!value.isUndefined()) return value.toVariant().toString();
    }
    return {};
}

// What the results history keeps of a calibration: each gas channel's CF,
// uploaded table and report points, and the fitted polynomial.
void ExpectKeyFigures(const DetectorBench& b, const QJsonObject& figures, bool fitsPolynomial) {
    for (const GasChannelProfile& gas : b.Profile().gases) {
        const QString sheet = QString::fromLatin1(workbook::GasSheetFor(gas.sheet)->name);
        const float cf = static_cast<float>(figures["cf"].toObject()[sheet].toDouble(0));
        EXPECT_TRUE(CorrelationAcceptable(cf, gas.cfShortfall)) << sheet.toStdString() << " " << cf;
        EXPECT_GT(figures["tables"].toObject()[sheet].toArray().size(), 0) << sheet.toStdString();
        EXPECT_GT(figures["points"].toObject()[sheet].toArray().size(), 0) << sheet.toStdString();
    }
    EXPECT_EQ(figures["polynomials"].toObject()["signal"].toArray().size(), fitsPolynomial ? 5 : 0);
}

class EndToEnd : public ::testing::TestWithParam<KindCase> {};

TEST_P(EndToEnd, CalibrateWithEveryTaskThenValidate) {
    const KindCase& c = GetParam();
    DetectorBench b(c.setup);
    b.op.Answer(Reply::Ok).Answer(Reply::Ok);
    RunFigures figures;
    const Outcome calibrated = RunEntry(b, ModuleTask::Calibrate, &figures);
    ASSERT_TRUE(calibrated.Finished()) << calibrated.text;
    EXPECT_TRUE(b.report->Passed());
    EXPECT_EQ(b.report->Path(), b.ReportFile());
    EXPECT_FALSE(b.bench->GetBench().Source().output);
    ExpectKeyFigures(b, figures.Json(), QString(c.converterText).startsWith("A/D Poly"));

    const Outcome validated = RunEntry(b, ModuleTask::Validate);
    ASSERT_TRUE(validated.Finished()) << validated.text;
    EXPECT_TRUE(b.report->Passed());

    EXPECT_EQ(std::filesystem::exists(b.CalibrationFile()), !b.Profile().gases.empty());
    if (c.sheet != nullptr) {
        const ReadBack table = ReadBackXls(QString::fromStdString(b.CalibrationFile()));
        ASSERT_TRUE(table.ok) << table.error.toStdString();
        EXPECT_NEAR(table.cell(c.sheet, "B10")["value"].toDouble(), c.firstMeasured, 0.05);
    }
    const ReadBack report = ReadBackXls(QString::fromStdString(b.ReportFile()));
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    const ReportCells& at = c.cells;
    EXPECT_EQ(Cell(report, at.footer), "--- Passed ---");
    if (at.validationOnlyTitle)
        EXPECT_EQ(Cell(report, "C5"), QString(b.Profile().name.c_str()) + " module Validation ONLY report");
    const QString serial = QString::fromStdString(b.setup.serial);
    EXPECT_EQ(Cell(report, "C9"), at.quotedSerial ? "\"" + serial + "\"" : serial);
    if (at.gas != nullptr) EXPECT_FALSE(Cell(report, at.gas).isEmpty()) << "the first gas point";
    if (at.signal != nullptr) EXPECT_FALSE(Cell(report, at.signal).isEmpty()) << "the first signal point";
    if (at.converter != nullptr)
        EXPECT_TRUE(Cell(report, at.converter).startsWith(c.converterText)) << Cell(report, at.converter).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EndToEnd,
    ::testing::Values(KindCase{"FID", DetectorOf("FID", "US1232030003"), "FID-H2", 2.32, "A/D Poly: X^0="},
                      KindCase{"NPD", DetectorOf("NPD", "US1242030011", "back detector"), nullptr, 0,
                               "A/D Poly: X^0="},
                      KindCase{"GDI", DetectorOf("GDI", "US1248030013"), nullptr, 0,
                               "A/D Parameters:  Offset = -1.2   Scale = .9965"},
                      KindCase{"ECD", DetectorOf("ECD", "US1233040004", "back detector"), "ECD-Mkup", 7.40, "",
                               {"C42", "B33", "B47", nullptr, true, false}},
                      KindCase{"TCD", DetectorOf("TCD", "US1243040014"), nullptr, 0, "",
                               {"C42", "B33", nullptr, nullptr, true, false}},
                      KindCase{"FPD", DetectorOf("FPD", "US1245030012"), "FID-H2", 2.34, "A/D Poly: X^0=",
                               {"C32", "B13", "B37", "B45", true, true}},
                      KindCase{"PDD", DetectorOf("PDD", "US1247040015", "back detector"), nullptr, 0,
                               "A/D Poly: X^0=", {"C13", nullptr, "B18", "B26", false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each run reports only what it measured itself: a validation after a
// calibration has no fitting points, whatever the calibration left.
TEST(FreshRecord, AValidationReportsNoFittingOfAnEarlierRun) {
    DetectorBench b(DetectorOf("FID", "US1232030003"));
    b.op.Answer(Reply::Ok).Answer(Reply::Ok);
    b.session.UseFactoryMeters = true;
    ASSERT_TRUE(RunEntry(b, ModuleTask::Calibrate).Finished());
    ASSERT_FALSE(Cell(ReadBackXls(QString::fromStdString(b.ReportFile())), "D48").isEmpty())
        << "the calibration's report shows its fitting ratios";
    ASSERT_TRUE(RunEntry(b, ModuleTask::Validate).Finished());
    const ReadBack report = ReadBackXls(QString::fromStdString(b.ReportFile()));
    for (int row = 47; row <= 53; ++row) {
        EXPECT_TRUE(Cell(report, QStringLiteral("D%1").arg(row)).isEmpty()) << row;
        EXPECT_TRUE(Cell(report, QStringLiteral("E%1").arg(row)).isEmpty()) << row;
        EXPECT_FALSE(Cell(report, QStringLiteral("F%1").arg(row)).isEmpty()) << row;
    }
}

// A validation that starts at 23:50 ends after midnight: its report counts
// the minutes it took, not a negative time.
TEST(Midnight, ARunAcrossMidnightKeepsCounting) {
    DetectorBench b(DetectorOf("GDI", "US1248030013"));
    b.clock.Advance(static_cast<std::int64_t>((23 * 3600 + 50 * 60 - b.clock.SecondsOfDay()) * 1000));
    ASSERT_TRUE(RunEntry(b, ModuleTask::Validate).Finished());
    ASSERT_LT(b.clock.SecondsOfDay(), 3600) << "the run crossed midnight";
    const QString total = Cell(ReadBackXls(QString::fromStdString(b.ReportFile())), "G42");
    ASSERT_TRUE(total.endsWith(" min.")) << total.toStdString();
    const double minutes = total.chopped(5).toDouble();
    EXPECT_GT(minutes, 10);
    EXPECT_LT(minutes, 60);
}

// Without factory meters the operator types every flow; there is no leak
// check and no signal converter check, and the jig is left alone.
TEST(FieldMode, AValidationTakesTypedFlowsAndSkipsTheBenchOnlyChecks) {
    DetectorSetup field = DetectorOf("FID", "US1232030003");
    field.jig = false;
    DetectorBench b(field, false);
    b.session.SetpointFactor = 1;
    const std::vector<double> typed[] = {{2, 5, 10, 15, 25, 30}, {5, 10, 50, 75, 100, 150}, {2.5, 5, 7, 10, 15, 20}};
    for (const auto& values : typed)
        for (double v : values) b.op.Type(std::to_string(v));
    const Outcome outcome = RunEntry(b, ModuleTask::Validate);
    EXPECT_TRUE(outcome.Finished()) << outcome.text;
    EXPECT_TRUE(b.op.ScriptDone());
    for (const auto& asked : b.op.History())
        if (asked.isEntry) EXPECT_EQ(asked.request.caption, "Actual Flow Read");
    EXPECT_EQ(b.bench->GetBench().JigOutputs(), 0);
    const ReadBack report = ReadBackXls(QString::fromStdString(b.ReportFile()));
    EXPECT_TRUE(Cell(report, "B47").isEmpty()) << "no converter rows without the source";
}

// The PDD has nothing but its heater to check without the bench: the
// operator is told, and no report is made.
TEST(FieldMode, APddValidationChecksTheTemperatureOnly) {
    DetectorSetup field = DetectorOf("PDD", "US1247040015", "back detector");
    field.jig = false;
    DetectorBench b(field, false);
    const Outcome outcome = RunEntry(b, ModuleTask::Validate);
    EXPECT_TRUE(outcome.Finished()) << outcome.text;
    ASSERT_FALSE(b.op.History().empty());
    EXPECT_EQ(b.op.History().front().message.text,
              "Sorry the PDD validion has no Gas to validate, only temperature control will be validated.");
    EXPECT_EQ(b.op.History().front().message.title, b.session.ModeTitle);
    EXPECT_FALSE(std::filesystem::exists(b.ReportFile()));
}

}  // namespace
}  // namespace benchcal::testing
