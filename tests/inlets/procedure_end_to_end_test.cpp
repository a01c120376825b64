// Every inlet kind on the virtual bench: calibrated with every task it
// offers, then validated; the module's errors are gone, the report passes
// and both files read back.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>

#include "inlets/calibration.h"
#include "inlets/inlet_catalogue.h"
#include "inlets/validation.h"
#include "modules/module_positions.h"
#include "procedure_bench.h"
#include "workbook/xls_readback.h"

namespace benchcal::testing {
namespace {

// One parameter set: a name used as the test's suffix, the inlet kind constant, and the bench
// setup for that kind.
struct KindCase {
    const char* name;
    int kind;
    InletSetup setup;
};
// Test listings name the case, not its bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class EndToEnd : public ::testing::TestWithParam<KindCase> {};

// Copies each box's visible flag, so boxes the kind does not show are cleared rather than left as
// they were.
void TickEveryTask(ProcedureBench& b, int kind) {
    const TaskBoxes boxes = TaskBoxesForInlet(kind, true);
    for (int i = 0; i < kTaskBoxes; ++i)
        b.session.TaskSelection[i] = boxes[i].visible;
}

// Queues one Ok reply per call for the operator prompts the run will ask.
void AnswerOk(ProcedureBench& b, int times) {
    for (int i = 0; i < times; ++i)
        b.op.Answer(Reply::Ok);
}

TEST_P(EndToEnd, CalibrateWithEveryTaskThenValidate) {
    const KindCase& c = GetParam();
    ProcedureBench b(c.setup);
    TickEveryTask(b, c.kind);
    AnswerOk(b, 3);
    InletRun calibrate = b.Run(c.kind);
    CalibrateInlet(calibrate);
    // ASSERT stops the test here, so the validation and the record checks never run on top of an
    // unfinished calibration.
    ASSERT_EQ(b.session.StatusText, "Finished.");
    EXPECT_TRUE(b.report->Passed());
    EXPECT_TRUE(std::filesystem::exists(b.CalibrationFile()));
    EXPECT_EQ(b.report->Path(), b.ReportFile());

    AnswerOk(b, 2);
    // The same bench is used again, so validation reads the module with the tables the calibration
    // just wrote, and it fills the same record and report.
    InletRun validate = b.Run(c.kind, true);
    ValidateInlet(validate);
    ASSERT_EQ(b.session.StatusText, "Finished.");
    EXPECT_TRUE(b.report->Passed());

    // The corrected module reads what the meters read.
    const auto& p = b.record.Pressure;
    ASSERT_GT(p.Points, 0);
    for (int i = 0; i < p.Points; ++i)
        EXPECT_NEAR(p.Module[i], p.Meter[i], 0.6) << "pressure point " << i;
    const auto& split = b.record.Split;
    ASSERT_GT(split.Points, 0);
    for (int i = 0; i < split.Points; ++i)
        EXPECT_NEAR(split.Module[i], split.Meter[i], 0.03 * split.Set[i] + 0.5) << "split point " << i;

    const ReadBack table = ReadBackXls(QString::fromStdString(b.CalibrationFile()));
    ASSERT_TRUE(table.ok) << table.error.toStdString();
    EXPECT_FALSE(table.sheet("Inlet-P").isEmpty());
    const ReadBack report = ReadBackXls(QString::fromStdString(b.ReportFile()));
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    // The pass text sits in row 43 for HeSaver and row 42 for every other kind. Any sheet whose C
    // cell in that row holds "--- Passed ---" counts.
    const int footer = c.kind == inlet_kind::kHeSaver ? 43 : 42;
    bool passed = false;
    for (const auto& sheet : report.book["sheets"].toArray())
        passed = passed || sheet.toObject()["cells"].toObject()[QStringLiteral("C%1").arg(footer)].toObject()["value"]
                               .toString() == "--- Passed ---";
    EXPECT_TRUE(passed);
}

// Four kinds, two in each position. The lambda names each instance after the case's name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EndToEnd,
    ::testing::Values(KindCase{"SSL", inlet_kind::kSsl, InletAt("front inlet", "SSL", "US1230010001")},
                      KindCase{"PTV", inlet_kind::kPtv, InletAt("back inlet", "PTV", "US1231020002")},
                      KindCase{"HeSaver", inlet_kind::kHeSaver, InletAt("front inlet", "HeSaver", "US1240010003")},
                      KindCase{"GSV", inlet_kind::kGsv, InletAt("back inlet", "GSV", "US1250010004")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace benchcal::testing
