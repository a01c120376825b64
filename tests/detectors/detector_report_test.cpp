// The detector reports of all seven kinds: filled from the run's record,
// saved as the program saves them, and read back with an independent
// reader. Limits, red marks, cleared rows, the signal block of each kind
// and the verdict.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <functional>
#include <string>
#include <vector>

#include "detector_records.h"
#include "detectors/detector_commands.h"
#include "detectors/detector_report_request.h"
#include "procedures/report_sink.h"
#include "support/test_session.h"
#include "workbook/workbook.h"
#include "workbook/xls_readback.h"

namespace benchcal::testing {
namespace {

namespace dk = detector_kind;
using workbook::DetectorReportRecord;

// Row of the verdict, the total time and the footer text: 32 for the FPD, 13 for the PDD and 42
// for every other kind, so a FID's verdict is in C42.
int FooterRow(int kind) { return kind == dk::kFpd ? 32 : kind == dk::kPdd ? 13 : 42; }

// Builds a cell name from a column letter and a row; At("C", 42) gives "C42".
std::string At(const char* col, int row) { return col + std::to_string(row); }

// Each test sets `record`, calls Deliver and then inspects `back` through Cell, Text and Red;
// Deliver overwrites `passed` and `back`, so one test can deliver several times, as EcdCellPoints
// does.
class DetectorReportFile : public ::testing::Test {
protected:
    // Fills the kind's report from the record as a run delivers it, saves it
    // and reads the file back. `before` writes into the template first.
    void Deliver(int kind, bool validationOnly = false, std::function<void(workbook::Workbook&)> before = {}) {
        ReportRequest request = DetectorReportRequest(ts.session, kind, record, validationOnly);
        if (before) {
            // The wrapper keeps the request's own fill by value and runs `before` first, so the
            // text written into the template is there when the fill clears or overwrites cells.
            request.fill = [fill = request.fill, before](workbook::Workbook& book) {
                before(book);
                return fill(book);
            };
        }
        ReportFile file(ts.session);
        ASSERT_EQ(file.Deliver(request), 0) << ts.session.StatusText;
        passed = file.Passed();
        back = ReadBackXls(QString::fromStdString(file.Path()));
        ASSERT_TRUE(back.ok) << back.error.toStdString();
    }
    // Looks the name up in the first sheet's cells; a cell the reader did not list gives an empty
    // object, so Text returns "" and Empty is true.
    QJsonObject Cell(const std::string& name) const {
        return back.book["sheets"].toArray()[0].toObject()["cells"].toObject()[QString::fromStdString(name)].toObject();
    }
    // What the cell holds: its text, or its number in plain digits.
    std::string Text(const std::string& name) const {
        const QJsonObject c = Cell(name);
        // Numbers are printed with up to 10 significant digits and no trailing zeros, so 15.5
        // reads "15.5" and 40 reads "40".
        if (c["type"] == "number")
            return QString::number(c["value"].toDouble(), 'g', 10).toStdString();
        return c["value"].toString().toStdString();
    }
    bool Empty(const std::string& name) const { return Text(name).empty(); }
    bool Red(const std::string& name) const {
        // A mark needs both pure red and bold; a red colour without bold, or bold alone, does not
        // count.
        return Cell(name)["color"].toArray() == QJsonArray{255, 0, 0} && Cell(name)["bold"].toBool();
    }
    std::string Verdict(int kind) const { return Text(At("C", FooterRow(kind))); }

    TestSession ts;
    DetectorReportRecord record;
    ReadBack back;
    bool passed = false;
};

// What tells the seven reports apart: where their gas and signal rows
// stand, the result row, the serial number's quotes, the validation title.
TEST_F(DetectorReportFile, EachKindFillsItsOwnRowsAndPasses) {
    const struct {
        int kind;
        std::vector<int> gasRows;    // first row of each gas table filled
        std::vector<int> emptyRows;  // rows of other kinds' tables
        int signalRow;               // point 1 of the signal block; 0 for none
        std::string parameters;      // the cell under the signal rows
        std::string serial;
        std::string validationTitle;
    } cases[] = {
        {dk::kFid, {13, 23, 33}, {}, 47, "B55", "US1232030003", "FID module Validation ONLY report"},
        {dk::kNpd, {13, 23, 33}, {}, 47, "B55", "US1232030003", "NPD module Validation ONLY report"},
        {dk::kGdi, {13, 23, 33}, {}, 47, "B55", "US1232030003", "GDI module Validation ONLY report"},
        {dk::kEcd, {33}, {13, 23}, 47, "", "US1232030003", "ECD module Validation ONLY report"},
        {dk::kTcd, {33}, {13, 23, 47}, 0, "", "US1232030003", "TCD module Validation ONLY report"},
        {dk::kFpd, {13, 23}, {33, 47}, 37, "B45", "\"US1232030003\"", "FPD module Validation ONLY report"},
        {dk::kPdd, {}, {33, 47}, 18, "B26", "\"US1232030003\"", "PDD module Calibration and Validation report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DetectorReportWindowName(c.kind));
        // The record is rebuilt for each kind with no spread, and delivered as a validation-only
        // report, which the title in C5 reflects.
        record = DetectorRecord(c.kind);
        Deliver(c.kind, true);
        EXPECT_TRUE(passed);
        const int footer = FooterRow(c.kind);
        EXPECT_EQ(Verdict(c.kind), "--- Passed ---");
        EXPECT_FALSE(Red(At("C", footer)));
        EXPECT_EQ(Text(At("F", footer)), "Tot. time:");
        EXPECT_EQ(Text(At("G", footer)), "15.5 min.");
        EXPECT_EQ(Text(At("J", footer)), "1.00.76");
        EXPECT_EQ(Text("C5"), c.validationTitle);
        EXPECT_EQ(Text("C7"), "March 04, 2026");
        EXPECT_EQ(Text("C8"), "Anna");
        EXPECT_EQ(Text("C9"), c.serial);
        // With no spread the module reads on its set-point, so column D equals B and the module
        // error in E is "0".
        for (int row : c.gasRows) {
            EXPECT_EQ(Text(At("D", row)), Text(At("B", row))) << row;
            EXPECT_EQ(Text(At("E", row)), "0") << row;
            EXPECT_FALSE(Empty(At("J", row))) << row;
        }
        for (int row : c.emptyRows)
            EXPECT_TRUE(Empty(At("B", row)) && Empty(At("D", row))) << row;
        // Point 1 of the signal block is in column B of signalRow and point 7's error in column H
        // six rows below.
        if (c.signalRow > 0) {
            EXPECT_FALSE(Empty(At("B", c.signalRow)));
            EXPECT_FALSE(Empty(At("H", c.signalRow + 6)));
        }
        if (!c.parameters.empty()) {
            const std::string expected =
                c.kind == dk::kGdi ? "A/D Parameters:  Offset = .5   Scale = 1" : "A/D Poly: X^0=.5  X^1=1  X^2=0";
            // rfind at position 0 checks only that the cell starts with the expected text, so
            // anything after it is allowed.
            EXPECT_EQ(Text(c.parameters).rfind(expected, 0), 0u) << Text(c.parameters);
        }
    }
}

// A gas point against its kind's limit: set-point and error (module, or
// meter where told), the row it lands on and whether it passes.
TEST_F(DetectorReportFile, GasLimitsByKindAndSetPoint) {
    const struct {
        int kind;
        int block;
        float set;
        float error;
        bool meter;
        bool passes;
    } cases[] = {
        {dk::kFid, 1, 100, 19.9f, false, true},  {dk::kFid, 1, 80, 19.9f, false, false},
        {dk::kFid, 1, 80, -2.9f, false, true},   {dk::kFid, 0, 10, 2.1f, true, false},
        {dk::kNpd, 1, 150, 4.5f, false, false},  {dk::kNpd, 1, 200, 4.5f, false, true},
        {dk::kNpd, 1, 200, 10.5f, true, false},  {dk::kGdi, 0, 4, 2.5f, false, false},
        {dk::kGdi, 2, 5, 3.9f, false, true},     {dk::kEcd, 2, 150, 10.5f, true, false},
        {dk::kEcd, 2, 200, 10.5f, true, true},   {dk::kEcd, 2, 70, 3.5f, false, false},
        {dk::kTcd, 2, 1.5f, 0.31f, true, false}, {dk::kTcd, 2, 1.5f, 0.29f, true, true},
        {dk::kFpd, 1, 100, 19, true, true},      {dk::kFpd, 1, 90, 3.5f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(DetectorReportWindowName(c.kind)) + " set " + std::to_string(c.set) + " error " +
                     std::to_string(c.error));
        record = DetectorRecord(c.kind);
        // Changes the third point (index 2) of the chosen gas table: all three readings are first
        // put on the set-point, then module or meter alone gets the error.
        auto& gas = record.Gas[static_cast<std::size_t>(c.block)];
        gas.Set[2] = gas.Module[2] = gas.Meter[2] = c.set;
        (c.meter ? gas.Meter : gas.Module)[2] = c.set + c.error;
        Deliver(c.kind);
        // Gas tables start at rows 13, 23 and 33, so the third point of block 1 lands on row 25.
        const int row = 15 + 10 * c.block;
        EXPECT_EQ(passed, c.passes);
        EXPECT_EQ(Verdict(c.kind), c.passes ? "--- Passed ---" : "-- Failed --");
        EXPECT_EQ(Red(At("C", FooterRow(c.kind))), !c.passes);
        const char* absolute = c.meter ? "I" : "E";
        const char* relative = c.meter ? "J" : "F";
        EXPECT_NEAR(std::stod(Text(At(absolute, row))), c.error, 1e-6);
        EXPECT_EQ(Red(At(absolute, row)), !c.passes);
        EXPECT_EQ(Red(At(relative, row)), !c.passes);
        EXPECT_FALSE(Red(At(c.meter ? "E" : "I", row)));
        // A mark keeps the number format of its column.
        EXPECT_EQ(Cell(At(absolute, row))["format"], Cell(At(absolute, row + 1))["format"]);
        EXPECT_EQ(Cell(At(relative, row))["format"], Cell(At(relative, row + 1))["format"]);
    }
}

// Table 1 keeps 5 points and table 3 none; template text fills rows 18 and 19 of table 1 (its
// points 6 and 7) and rows 37 to 39 of table 3 (its points 5 to 7).
TEST_F(DetectorReportFile, UnusedGasRowsAreClearedUpToTheSixth) {
    record = DetectorRecord(dk::kFid);
    record.Gas[0].Points = 5;
    record.Gas[2].Points = 0;
    Deliver(dk::kFid, false, [](workbook::Workbook& book) {
        // The column numbers match the letters B, D to F and H to J that the checks below read.
        for (int row : {18, 19, 37, 38, 39})
            for (int col : {2, 4, 5, 6, 8, 9, 10})
                book.sheet(1).setText(row, col, QStringLiteral("tpl"));
    });
    // B17 is table 1's fifth point, set-point 40, still filled.
    EXPECT_EQ(Text("B17"), "40");
    // Rows up to a table's sixth point (18, 38) are emptied even with text in the template, while
    // the seventh (19, 39) keeps it.
    for (const char* col : {"B", "D", "E", "F", "H", "I", "J"}) {
        EXPECT_TRUE(Empty(At(col, 18))) << col;
        EXPECT_EQ(Text(At(col, 19)), "tpl") << col;
        EXPECT_TRUE(Empty(At(col, 38))) << col;
        EXPECT_EQ(Text(At(col, 39)), "tpl") << col;
    }
    EXPECT_EQ(Verdict(dk::kFid), "--- Passed ---");
}

// The converter's points as the report shows them: the error with two (nA:
// three) decimals, relative to the point's own input (GDI: to 10 V).
TEST_F(DetectorReportFile, SignalErrorsAndTheirMarks) {
    // Point p is Ad.Set[p] and sits on row first + p - 1. The FID's point 3 is 100 pA with limit
    // 5, so 105.1 gives 5.10 and is marked, while the NPD's limit 8 lets it pass. The FPD's point
    // 1 is 10 / 1000 = 0.01 nA, so 0.016 is 0.006 off, 60% and above 0.005. The GDI's point 7 is
    // 10000 mV, and -300 against 10 V is -3% and beyond 200.
    const struct {
        int kind;
        int point;
        float level;
        const char* input;
        const char* error;
        const char* relative;
        bool marked;
    } cases[] = {
        {dk::kFid, 3, 105, "100", "5.00", "5.000%", false},
        {dk::kFid, 3, 105.1f, "100", "5.10", "5.100%", true},
        {dk::kNpd, 3, 105.1f, "100", "5.10", "5.100%", false},
        {dk::kGdi, 5, 1010, "1000", "10.00", "0.100%", false},
        {dk::kGdi, 7, 9700, "10000", "-300.00", "-3.000%", true},
        {dk::kFpd, 1, 0.016f, "0.01", "0.006", "60.000%", true},
        {dk::kFpd, 3, 1.15f, "1", "0.150", "15.000%", false},
        {dk::kPdd, 1, 0.016f, "0.01", "0.006", "60.000%", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(DetectorReportWindowName(c.kind)) + " point " + std::to_string(c.point));
        record = DetectorRecord(c.kind);
        record.Ad.Level[c.point] = c.level;
        Deliver(c.kind);
        const int first = c.kind == dk::kFpd ? 37 : c.kind == dk::kPdd ? 18 : 47;
        const int row = first + c.point - 1;
        EXPECT_EQ(Text(At("B", row)), c.input);
        EXPECT_EQ(Text(At("H", row)), c.error);
        EXPECT_EQ(Text(At("J", row)), c.relative);
        EXPECT_EQ(Red(At("H", row)), c.marked);
        EXPECT_EQ(Red(At("J", row)), c.marked);
        EXPECT_FALSE(Red(At("F", row)));
        // A red mark and the verdict never disagree.
        EXPECT_EQ(passed, !c.marked);
        EXPECT_EQ(Verdict(c.kind), c.marked ? "-- Failed --" : "--- Passed ---");
    }
}

TEST_F(DetectorReportFile, AFailedLinearityFailsTheReportWithoutAMark) {
    // With a valid signal block, a record whose linearity failed gets a red failed verdict
    // although every point is on its set-point.
    for (int kind : {dk::kFid, dk::kGdi, dk::kFpd, dk::kPdd}) {
        SCOPED_TRACE(DetectorReportWindowName(kind));
        record = DetectorRecord(kind);
        record.LinearityPassed = false;
        Deliver(kind);
        EXPECT_EQ(Verdict(kind), "-- Failed --");
        EXPECT_TRUE(Red(At("C", FooterRow(kind))));
    }
}

// Under the points: the end points of a fitting against the converter's
// design, and the FID's and NPD's 2 pA point.
TEST_F(DetectorReportFile, ConverterChecksUnderThePoints) {
    // The FID passes an initial frequency of 1352000 and fails at 1600000, while the FPD passes
    // 1240000 and fails 1260000. Two failing end points join their messages with no separator. The
    // 2 pA level is printed without a leading zero (".8"). Zero frequencies on the NPD give the
    // not-checked note and still pass.
    const struct {
        int kind;
        float initial, final;  // measured frequencies of points 1 and 7
        float lowest;          // the 2 pA level
        const char* message;   // "" for an emptied cell
        bool passes;
    } cases[] = {
        {dk::kFid, 1352000, 4010000, 2, "", true},
        {dk::kFid, 1600000, 4000000, 2, "Initial point - First level calib. needed", false},
        {dk::kNpd, 1349485, 4210000, 2, "Final point - First level calib. needed", false},
        {dk::kFid, 1000000, 3700000, 2,
         "Initial point - First level calib. neededFinal point - First level calib. needed", false},
        {dk::kFid, 0, 0, 0.8f, "2.0pA reading out of range:  .8", false},
        {dk::kFid, 1600000, 4000000, 3.2f, "2.0pA reading out of range:  3.2", false},
        {dk::kNpd, 0, 0, 1, "Converter frequencies not checked: no A/D fitting in this run.", true},
        {dk::kFpd, 1240000, 4000000, 0, "", true},
        {dk::kFpd, 1260000, 4000000, 0, "Initial point - First level calib. needed", false},
        {dk::kPdd, 1600000, 3000000, 0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(DetectorReportWindowName(c.kind)) + " " + c.message);
        record = DetectorRecord(c.kind);
        record.Ad.MeasuredFrequency[1] = c.initial;
        record.Ad.MeasuredFrequency[7] = c.final;
        // Only the FID and NPD have a 2 pA point, which is Level[0]; the other kinds keep the
        // record's level there.
        if (c.kind == dk::kFid || c.kind == dk::kNpd)
            record.Ad.Level[0] = c.lowest;
        Deliver(c.kind);
        // The message row is seven below the first signal row: 37 + 7 = 44, 18 + 7 = 25, 47 + 7 =
        // 54.
        const int messageRow = c.kind == dk::kFpd ? 44 : c.kind == dk::kPdd ? 25 : 54;
        EXPECT_EQ(Text(At("B", messageRow)), c.message);
        EXPECT_EQ(Red(At("B", messageRow)), !c.passes);
        EXPECT_EQ(Verdict(c.kind), c.passes ? "--- Passed ---" : "-- Failed --");
    }
}

TEST_F(DetectorReportFile, WithoutASignalBlockItsRowsAreEmptyAndTheNotesStay) {
    // Unlike the case above, LinearityPassed is false here with AdValid also false, and the
    // verdict is still passed, so a failed linearity fails the report only together with a valid
    // signal block.
    for (int kind : {dk::kFid, dk::kEcd, dk::kFpd, dk::kPdd}) {
        SCOPED_TRACE(DetectorReportWindowName(kind));
        record = DetectorRecord(kind);
        record.AdValid = false;
        record.LinearityPassed = false;
        const int first = kind == dk::kFpd ? 37 : kind == dk::kPdd ? 18 : 47;
        Deliver(kind, false, [first](workbook::Workbook& book) {
            for (int row = first; row < first + 7; ++row)
                for (int col = 2; col <= 10; ++col)
                    book.sheet(1).setText(row, col, QStringLiteral("tpl"));
        });
        for (int row = first; row < first + 7; ++row)
            for (const char* col : {"B", "D", "E", "F", "H", "I", "J"})
                EXPECT_TRUE(Empty(At(col, row))) << col << row;
        // The ECD has no notes under its block, so the two rows are checked only for the other
        // kinds.
        if (kind != dk::kEcd) {
            EXPECT_EQ(Text(At("B", first + 7)), "Converter frequencies not checked: no A/D fitting in this run.");
            EXPECT_EQ(Text(At("B", first + 8)), "A/D parameters not read in this run.");
        }
        EXPECT_EQ(Verdict(kind), "--- Passed ---");
    }
}

// The ECD's cell: the frequency found against the signal in kHz.
TEST_F(DetectorReportFile, EcdCellPoints) {
    // Point 2 is 496 with an expected 40500 Hz; a level of 39.4 kHz is 39400 Hz, 1100 Hz short,
    // within the shown limit of 2000, and 1100 / 40500 gives 2.716%.
    record = DetectorRecord(dk::kEcd);
    record.Ad.ExpectedFrequency[2] = 40500;
    record.Ad.Level[2] = 39.4f;
    Deliver(dk::kEcd);
    EXPECT_EQ(Text("B48"), "496");
    EXPECT_EQ(Text("D48"), "40500");
    EXPECT_EQ(Text("E48"), "39.400");
    EXPECT_EQ(Text("H48"), "1100");
    EXPECT_EQ(Text("I48"), "2000");
    EXPECT_EQ(Text("J48"), "2.716%");
    EXPECT_FALSE(Red("H48"));
    EXPECT_EQ(Verdict(dk::kEcd), "--- Passed ---");

    // The second delivery keeps point 2's changes; point 7 reads 984900 Hz against 1000000, and
    // 15100 is above its limit of 15000, so it is marked and fails the report.
    record.Ad.Level[7] = 984.9f;  // 15 100 Hz from 1 MHz
    record.Ad.ExpectedFrequency[1] = 0;
    Deliver(dk::kEcd);
    EXPECT_EQ(Text("H53"), "15100");
    EXPECT_TRUE(Red("H53"));
    EXPECT_TRUE(Red("J53"));
    EXPECT_TRUE(Empty("D47")) << "no frequency, nothing to show";
    EXPECT_TRUE(Empty("J47")) << "and no ratio to a frequency of 0";
    EXPECT_EQ(Verdict(dk::kEcd), "-- Failed --");
}

TEST_F(DetectorReportFile, TheTotalTimeCountsOnPastMidnight) {
    // Start at 86000 s and a report at 400 s into the next day give 400 + 400 = 800 s, shown as
    // 13.33 minutes, with EndTime kept as the clock's 400.
    record = DetectorRecord(dk::kTcd);
    record.StartTime = 86000;
    ts.clock.Advance((86400 - 10 * 3600 + 400) * 1000);  // the report is made at 00:06:40
    Deliver(dk::kTcd);
    EXPECT_EQ(Text("G42"), "13.33 min.");
    EXPECT_FLOAT_EQ(record.EndTime, 400);
    EXPECT_TRUE(record.ReportMade);
}

TEST(DetectorReportWindows, EveryKindHasItsWindowAndNoOtherCodeHasOne) {
    for (int kind : {dk::kFid, dk::kEcd, dk::kTcd, dk::kNpd, dk::kFpd, dk::kPdd, dk::kGdi}) {
        const char* window = DetectorReportWindowName(kind);
        ASSERT_NE(window, nullptr) << kind;
        EXPECT_EQ(DetectorKindOfReportWindow(window), kind);
    }
    // Kind 6 has no window, and the name of a window that is not a detector report maps to no
    // kind.
    EXPECT_EQ(DetectorReportWindowName(6), nullptr);
    EXPECT_EQ(DetectorKindOfReportWindow("frmReportSSL"), std::nullopt);

    TestSession ts;
    DetectorReportRecord record;
    record.SerialNumber = "US1";
    ReportFile file(ts.session);
    // Delivering a report for kind 6 returns -1, and the status names the file from the serial
    // number.
    EXPECT_EQ(file.Deliver(DetectorReportRequest(ts.session, 6, record, false)), -1);
    EXPECT_EQ(ts.session.StatusText, "Unable to write Report excel file: US1.xls");
}

}  // namespace
}  // namespace benchcal::testing
