/*
 * Tests that FillInletReport writes an inlet record into a loaded report template. It fills the
 * header texts, one row per set-point for the pressure, split and purge sections, the error
 * columns with bold red marks on failed points, and a pass/fail footer with the total time. The
 * InletReportTest fixture holds a record, options and a workbook. Each call to fill() reloads the
 * chosen kind's template first, so marks or text from an earlier fill never carry over, and
 * sheet() and failedMark() read sheet 1 of that result. Other tests cover TotalTimeText, saving
 * under the serial number, and FileNameFromSerial.
 */
#include "workbook/inlet_report.h"

#include "support/test_session.h"
#include "workbook/report_file.h"
#include "workbook/template_loader.h"
#include "workbook/xls_readback.h"

#include <gtest/gtest.h>

namespace benchcal::workbook {
namespace {

// Column numbers as the sheet API takes them, with column A counted as 1.
enum Col { B = 2, C = 3, D = 4, E = 5, F = 6, G = 7, H = 8, I = 9, J = 10 };

// A record where every module and meter reading equals its set-point.
InletReportRecord passingRecord()
{
    InletReportRecord r;
    r.Operator = "Anna";
    r.SerialNumber = "US00012345";
    r.Date = "March 04, 2026";
    // 4530 - 3600 = 930 seconds, which the footer shows as "15.5 min.".
    r.StartTime = 3600;
    r.EndTime = 4530;
    // Set, Module and Meter get the same value, so every error is zero. Points becomes the count
    // of values given.
    auto fill = [](InletReportRecord::Section& s, std::initializer_list<float> sp, float fs) {
        int i = 0;
        for (float v : sp) {
            s.Set[i] = s.Module[i] = s.Meter[i] = v;
            ++i;
        }
        s.Points = static_cast<std::int16_t>(i);
        s.FullScale = fs;
    };
    // With 5, 7 and 5 points, the sections occupy pressure rows 13 to 17, split rows 23 to 29 and
    // purge rows 34 to 38, which are the rows the tests read.
    fill(r.Pressure, {10, 50, 100, 150, 200}, 1000);
    fill(r.Split, {5, 10, 25, 50, 75, 100, 150}, 1250);
    fill(r.Purge, {1, 1.5, 2.5, 4, 5}, 50);
    return r;
}

class InletReportTest : public ::testing::Test {
protected:
    Workbook load(InletReportKind kind)
    {
        // The loader reports failure through a null workbook plus error text. The expectation only
        // records that failure.
        TemplateLoad t = loadNamedTemplate(InletReportTemplate(kind));
        EXPECT_TRUE(t.workbook) << t.error.toStdString();
        return std::move(*t.workbook);
    }
    // Returns FillInletReport's result, which the tests treat as the overall pass/fail verdict for
    // the record.
    bool fill(InletReportKind kind = InletReportKind::Ssl)
    {
        book = load(kind);
        return FillInletReport(book, kind, record, options);
    }
    const Sheet& sheet() { return book.sheet(1); }
    // A cell counts as marked only when it is both bold and in kRed, so a bold template cell alone
    // does not count.
    bool failedMark(int row, int col) { return sheet().format(row, col).bold && sheet().format(row, col).fontColor == kRed; }

    InletReportRecord record = passingRecord();
    InletReportOptions options;
    Workbook book;
};

TEST_F(InletReportTest, PassingReportHeaderRowsAndFooter)
{
    EXPECT_TRUE(fill());
    EXPECT_EQ(sheet().value(7, C).text(), QStringLiteral("March 04, 2026"));
    EXPECT_EQ(sheet().value(8, C).text(), QStringLiteral("Anna"));
    EXPECT_EQ(sheet().value(9, C).text(), QStringLiteral("US00012345"));
    EXPECT_EQ(sheet().value(13, B).number(), 10.0);
    EXPECT_EQ(sheet().value(29, B).number(), 150.0);
    EXPECT_EQ(sheet().value(38, H).number(), 5.0);
    // Column E holds module minus set-point, which is 0 for the passing record.
    EXPECT_EQ(sheet().value(13, E).number(), 0.0);
    EXPECT_EQ(sheet().value(42, C).text(), QStringLiteral("--- Passed ---"));
    EXPECT_FALSE(failedMark(42, C));
    EXPECT_EQ(sheet().value(42, F).text(), QStringLiteral("Tot. time:"));
    EXPECT_EQ(sheet().value(42, G).text(), QStringLiteral("15.5 min."));
    EXPECT_EQ(sheet().value(42, J).text(), QStringLiteral("1.00.76"));
    // With default options the title reads "Calibration and Validation". KindSpecificRows shows
    // that validationOnly changes it.
    EXPECT_EQ(sheet().value(5, C).text(), QStringLiteral("SSL module Calibration and Validation report"));
}

TEST_F(InletReportTest, ModuleErrorBeyondTwoKpaFailsThePressurePoint)
{
    record.Pressure.Module[2] = 102.1f;  // set-point 100, row 15
    EXPECT_FALSE(fill());
    // Column E holds 102.1 - 100 = 2.1. Column F divides that by the pressure full scale, 2.1 /
    // 1000 = 0.0021.
    EXPECT_NEAR(sheet().value(15, E).number(), 2.1, 1e-12);
    EXPECT_EQ(sheet().value(15, D).number(), 102.1);
    EXPECT_NEAR(sheet().value(15, F).number(), 2.1 / 1000, 1e-8);
    EXPECT_TRUE(failedMark(15, E));
    EXPECT_TRUE(failedMark(15, F));
    EXPECT_FALSE(failedMark(15, I));
    EXPECT_FALSE(failedMark(14, E));
    // The mark keeps the reference cells' number formats.
    EXPECT_EQ(sheet().format(15, E).numberFormat, sheet().format(13, E).numberFormat);
    EXPECT_EQ(sheet().format(15, F).numberFormat, sheet().format(13, F).numberFormat);
    // A single failed point turns the footer into the red "-- Failed --".
    EXPECT_EQ(sheet().value(42, C).text(), QStringLiteral("-- Failed --"));
    EXPECT_TRUE(failedMark(42, C));
}

TEST_F(InletReportTest, LimitsDependOnTheSetPoint)
{
    // Each case starts from a fresh passing record and rewrites one point. Module is kept equal to
    // the set-point, so only the meter error (set + meterError) can fail it.
    const struct {
        InletReportRecord::Section InletReportRecord::*section;
        int index;
        float set;
        float meterError;
        bool passes;
        int row;
    } cases[] = {
        {&InletReportRecord::Split, 5, 100, 14.9f, true, 28},
        {&InletReportRecord::Split, 5, 100, 15.1f, false, 28},
        {&InletReportRecord::Split, 4, 75, 4.1f, false, 27},
        {&InletReportRecord::Split, 4, 75, -3.9f, true, 27},
        {&InletReportRecord::Purge, 4, 5, 1.4f, true, 38},
        {&InletReportRecord::Purge, 3, 4, 1.1f, false, 37},
        {&InletReportRecord::Pressure, 0, 10, -2.01f, false, 13},
        {&InletReportRecord::Pressure, 0, 10, 1.99f, true, 13},
    };
    // The cases bracket the meter tolerance. At split set-point 100, an error of 14.9 passes and
    // 15.1 fails, while at 75 an error of 4.1 already fails. Pressure at 10 passes at 1.99 and
    // fails at -2.01.
    for (const auto& c : cases) {
        record = passingRecord();
        // The pointer-to-member picks which section of the record the case edits.
        auto& s = record.*c.section;
        s.Set[c.index] = s.Module[c.index] = c.set;
        s.Meter[c.index] = c.set + c.meterError;
        EXPECT_EQ(fill(), c.passes) << c.set << " " << c.meterError;
        EXPECT_EQ(failedMark(c.row, I), !c.passes) << c.set << " " << c.meterError;
        EXPECT_EQ(failedMark(c.row, J), !c.passes) << c.set << " " << c.meterError;
        EXPECT_FALSE(failedMark(c.row, E));
    }
}

TEST_F(InletReportTest, UnusedRowsAreClearedOnlyWithinEachSectionsReach)
{
    book = load(InletReportKind::Ssl);
    // Stand-ins for template content in every data cell.
    for (int row : {18, 19, 27, 28, 29, 39, 40})
        for (int col : {B, D, E, F, H, I, J})
            book.sheet(1).setText(row, col, QStringLiteral("tpl"));
    // Six pressure points, the sixth being 250, fill rows 13 to 18.
    record.Pressure.Points = 6;
    record.Pressure.Set[5] = record.Pressure.Module[5] = record.Pressure.Meter[5] = 250;
    record.Split.Points = 4;
    record.Purge.Points = 5;
    FillInletReport(book, InletReportKind::Ssl, record, options);
    EXPECT_EQ(sheet().number(18, B), 250.0);  // rows 13 to 18 carry the six points
    // The expectations show each section's reach. Pressure leaves row 19 untouched, split clears
    // through row 29 (its seventh row) even with four points, and purge leaves rows 39 and 40
    // alone.
    for (int col : {B, D, E, F, H, I, J}) {
        EXPECT_EQ(sheet().value(19, col).text(), QStringLiteral("tpl")) << "pressure row 19 keeps the template";
        EXPECT_TRUE(sheet().value(27, col).isEmpty()) << "split rows are cleared up to the seventh";
        EXPECT_TRUE(sheet().value(29, col).isEmpty());
        EXPECT_EQ(sheet().value(39, col).text(), QStringLiteral("tpl")) << "purge rows beyond the fifth stay";
    }
    record.Pressure.Points = 3;
    // The template is reloaded so the six-point writes are gone. With three pressure points, rows
    // 16 and 17 are emptied while row 19 keeps its text.
    book = load(InletReportKind::Ssl);
    book.sheet(1).setText(19, B, QStringLiteral("tpl"));
    FillInletReport(book, InletReportKind::Ssl, record, options);
    EXPECT_TRUE(sheet().value(16, B).isEmpty());
    EXPECT_TRUE(sheet().value(17, E).isEmpty());
    EXPECT_EQ(sheet().value(19, B).text(), QStringLiteral("tpl"));
}

TEST(InletReportTime, FooterTimeInMinutes)
{
    const struct {
        float start, end;
        const char* text;
    } cases[] = {
        {3600, 4530, "15.5 min."}, {3600, 3600, ". min."}, {0, 59.9f, ".98 min."}, {0, 60, "1. min."},
        {86000, 400, "13.33 min."},  // across midnight
    };
    // The midnight case expects 86400 - 86000 + 400 = 800 seconds, which is 13.33 min, so an end
    // before the start counts into the next day. Zero seconds gives ". min." and 60 seconds gives
    // "1. min.".
    for (const auto& c : cases)
        EXPECT_EQ(TotalTimeText(c.start, c.end), QString::fromLatin1(c.text)) << c.start << " " << c.end;
}

TEST_F(InletReportTest, KindSpecificRows)
{
    // validationOnly turns each title into "... Validation ONLY report".
    options.validationOnly = true;
    record.TemperatureCalibrationText = "Liner offset -1.2 C";
    record.RestrictorLow = 12.5f;
    record.RestrictorHigh = 101.25f;

    fill(InletReportKind::Ptv);
    EXPECT_EQ(sheet().value(5, C).text(), QStringLiteral("PTV module Validation ONLY report"));
    EXPECT_EQ(sheet().value(40, C).text(), QStringLiteral("Liner offset -1.2 C"));

    // On the HeSaver report the restrictor line takes row 41, with both values at two decimals.
    // The footer moves down to row 43, leaving C42 empty.
    fill(InletReportKind::HeSaver);
    EXPECT_EQ(sheet().value(5, C).text(), QStringLiteral("HeConserv module Validation ONLY report"));
    EXPECT_EQ(sheet().value(41, B).text(), QStringLiteral("Restrictors:"));
    EXPECT_EQ(sheet().value(41, C).text(), QStringLiteral("Low:12.50  High:101.25 kPa - Passed"));
    EXPECT_EQ(sheet().value(43, C).text(), QStringLiteral("--- Passed ---"));
    EXPECT_EQ(sheet().value(43, G).text(), QStringLiteral("15.5 min."));
    EXPECT_TRUE(sheet().value(42, C).isEmpty());

    // The GSV footer still reads passed although the purge meter value differs from its set-point.
    record.Purge.Meter[0] = 9;  // no purge section on the GSV report
    fill(InletReportKind::Gsv);
    EXPECT_EQ(sheet().value(5, C).text(), QStringLiteral("Gas Sampling Valve module Validation ONLY report"));
    EXPECT_EQ(sheet().value(32, B).text(), QStringLiteral("Gas Sampling Valve - Purge flow tested and passed"));
    EXPECT_EQ(sheet().value(34, B).text(), QStringLiteral("Gas Sampling Valve - Injection phase/loop tested and passed"));
    EXPECT_EQ(sheet().value(42, C).text(), QStringLiteral("--- Passed ---"));

    // Turning off useFactoryMeters drops the HeSaver restrictor line and the GSV tested-and-passed
    // lines.
    options.useFactoryMeters = false;
    fill(InletReportKind::HeSaver);
    EXPECT_TRUE(sheet().value(41, B).isEmpty());
    fill(InletReportKind::Gsv);
    EXPECT_TRUE(sheet().value(32, B).isEmpty());
}

TEST_F(InletReportTest, SavedReportReadsBackWithNumbersAndFailedMarks)
{
    record.Pressure.Module[2] = 102.1f;
    // The record is the failing one from above. Saving it and reading it back checks that numbers
    // stay numbers and that the bold red marks keep the template formats "0.00" and "0.00%".
    fill();
    benchcal::testing::TempFolder folder;
    // The file lands at folder path + subfolder + "/" + serial + ".xls".
    const SaveOutcome saved = SaveBookUnderSerial(book, folder.Path(), QStringLiteral("Tested modules"),
                                                  QString::fromStdString(record.SerialNumber));
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(saved.path, QString::fromStdString(folder.Path()) + "Tested modules/US00012345.xls");
    const auto back = benchcal::testing::ReadBackXls(saved.path);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    const QString name = book.sheetName(1);
    EXPECT_EQ(back.cell(name, "D15")["type"].toString(), QStringLiteral("number"));
    EXPECT_EQ(back.cell(name, "D15")["value"].toDouble(), 102.1);
    EXPECT_EQ(back.cell(name, "E15")["format"].toString(), QStringLiteral("0.00"));
    EXPECT_TRUE(back.cell(name, "E15")["bold"].toBool());
    EXPECT_EQ(back.cell(name, "E15")["color"].toArray(), (QJsonArray{255, 0, 0}));
    EXPECT_EQ(back.cell(name, "F15")["format"].toString(), QStringLiteral("0.00%"));
    EXPECT_TRUE(back.cell(name, "F15")["bold"].toBool());
    EXPECT_FALSE(back.cell(name, "E14")["bold"].toBool());
    EXPECT_EQ(back.cell(name, "C42")["value"].toString(), QStringLiteral("-- Failed --"));
    EXPECT_EQ(back.cell(name, "C42")["color"].toArray(), (QJsonArray{255, 0, 0}));
    EXPECT_EQ(back.cell(name, "G42")["value"].toString(), QStringLiteral("15.5 min."));
}

// Plain serials, including hyphens and inner spaces, are accepted. Rejected are slashes of either
// kind, ".." anywhere in the name, empty or whitespace-only text, and control characters.
TEST(ReportFileNames, SerialNumbersMustStayInTheirFolder)
{
    const struct {
        const char* serial;
        bool ok;
    } cases[] = {
        {"US00012345", true}, {"AB-12 x", true}, {"../up", false}, {"a/b", false}, {"a\\b", false},
        {"..", false},        {"x..y", false},   {"", false},      {" \t ", false}, {"a\nb", false},
        {"a\x7f", false},
    };
    for (const auto& c : cases) {
        const FileNameCheck check = FileNameFromSerial(QString::fromLatin1(c.serial));
        EXPECT_EQ(check.ok, c.ok) << c.serial;
        // problem is empty exactly when the check passes.
        EXPECT_EQ(check.problem.isEmpty(), c.ok) << c.serial;
    }
}

}  // namespace
}  // namespace benchcal::workbook
