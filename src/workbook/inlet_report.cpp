/*
 * Fills the first sheet of an inlet report workbook from an InletReportRecord: the header cells,
 * up to three seven-row point tables (pressure, split, purge), a few lines that depend on the
 * report kind, and a footer with the verdict and the elapsed time. A constant table gives each
 * kind its template file, validation-only title, footer row and whether it has a purge table.
 * Every reading goes through decimal() before errors are computed. The failed-cell formats are
 * read from E13/F13 once, before any cell is marked. The overall verdict is the AND of every
 * table's result.
 */
#include "workbook/inlet_report.h"

#include "workbook/number_format.h"

#include <charconv>
#include <cmath>
#include <functional>

namespace benchcal::workbook {

namespace {

// Spreadsheet columns are numbered from 1, so column B is 2.
enum Col { B = 2, C = 3, D = 4, E = 5, F = 6, G = 7, H = 8, I = 9, J = 10 };

struct KindInfo {
    InletReportKind kind;
    const char* templateName;
    const char* validationOnlyText;
    int footerRow;
    bool hasPurge;
};

// The He saver report has its footer one row lower (43), and only the GSV report has no purge
// table.
constexpr KindInfo kKinds[] = {
    {InletReportKind::Ssl, "report_ssl.wbt", "SSL module Validation ONLY report", 42, true},
    {InletReportKind::Ptv, "report_ptv.wbt", "PTV module Validation ONLY report", 42, true},
    {InletReportKind::Gsv, "report_gsv.wbt", "Gas Sampling Valve module Validation ONLY report", 42, false},
    {InletReportKind::HeSaver, "report_heconserv.wbt", "HeConserv module Validation ONLY report", 43, true},
};

// Linear search by kind. A kind missing from the table falls back to the first entry, the SSL
// report.
const KindInfo& info(InletReportKind kind)
{
    for (const auto& k : kKinds) {
        if (k.kind == kind)
            return k;
    }
    return kKinds[0];
}

// Pressure fills rows 13 to 19, clears unused rows only up to the fifth point, and allows an error
// of 2.0 at any set-point. Split fills rows 23 to 29 and allows 15 from set-point 100 up, 4 below
// it. Purge fills rows 34 to 40 and allows 1.5 from set-point 5 up, 1.0 below it.
const PointTable kPressure{12, 5, [](double) { return 2.0; }};
const PointTable kSplit{22, 7, [](double set) { return set >= 100 ? 15.0 : 4.0; }};
const PointTable kPurge{33, 5, [](double set) { return set >= 5 ? 1.5 : 1.0; }};

// The sheet has seven rows per table, although LinearitySection holds 11 points, so points 8 to 11
// are never shown.
constexpr int kRowsPerSection = 7;

// The record's texts are the program's single-byte texts.
QString text(const std::string& s)
{
    // Latin-1 maps each byte to the character with the same code, so no byte of the record is lost
    // or rejected.
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

double decimal(float v)
{
    char text[32];
    // This writes the float with at most 7 significant digits and reads that text back as a
    // double. For example, 102.1f becomes "102.1" and then 102.1. If the text cannot be written,
    // the float's exact binary value is kept.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 7);
    double out = v;
    if (ec == std::errc())
        std::from_chars(text, end, out);
    return out;
}

QString InletReportTemplate(InletReportKind kind)
{
    return QString::fromLatin1(info(kind).templateName);
}

CellFormat FailedFormat(const CellFormat& reference)
{
    CellFormat f = reference;
    f.fontColor = kRed;
    f.bold = true;
    return f;
}

QString TotalTimeText(float startTime, float endTime)
{
    // Whole seconds, floored. A negative difference means the run crossed midnight. For example,
    // start 86000 and end 400 give -85600 + 86400 = 800 s, shown as "13.33 min.". A 930 s run
    // shows as "15.5 min." because the pattern's optional decimals drop the trailing zero.
    double seconds = std::floor(static_cast<double>(endTime) - startTime);
    if (seconds < 0)
        seconds += 86400.0;
    return formatNumber(seconds / 60.0, QStringLiteral("####.##")) + QStringLiteral(" min.");
}

FailedMarks FailedMarksOf(const Sheet& sheet)
{
    return {FailedFormat(sheet.format(13, E)), FailedFormat(sheet.format(13, F))};
}

void FillReportHeader(Sheet& sheet, const std::string& date, const std::string& operatorName,
                      const std::string& serial)
{
    sheet.setText(7, C, text(date));
    sheet.setText(8, C, text(operatorName));
    sheet.setText(9, C, text(serial));
}

bool FillPointTable(Sheet& sheet, const LinearitySection& s, const PointTable& table, const FailedMarks& marks)
{
    bool passed = true;
    // The loop always visits seven rows, so rows past Points are handled too. A section with
    // Points 0 only clears.
    for (int i = 1; i <= kRowsPerSection; ++i) {
        const int row = table.rowBeforeFirst + i;
        if (i > s.Points) {
            // Rows beyond clearedUpTo keep whatever the template has there.
            if (i <= table.clearedUpTo) {
                for (int col : {B, D, H, E, F, I, J})
                    sheet.clear(row, col);
            }
            continue;
        }
        const double set = decimal(s.Set[i - 1]);
        const double module = decimal(s.Module[i - 1]);
        const double meter = decimal(s.Meter[i - 1]);
        // Absolute errors are in the reading's own units. The relative ones below are the plain
        // fraction of full scale.
        const double moduleError = module - set;
        const double meterError = meter - set;
        sheet.setNumber(row, B, set);
        sheet.setNumber(row, D, module);
        sheet.setNumber(row, H, meter);
        sheet.setNumber(row, E, moduleError);
        sheet.setNumber(row, I, meterError);
        // A section without full scale has no relative error to show.
        if (s.FullScale != 0) {
            sheet.setNumber(row, F, moduleError / decimal(s.FullScale));
            sheet.setNumber(row, J, meterError / decimal(s.FullScale));
        } else {
            sheet.clear(row, F);
            sheet.clear(row, J);
        }
        const double limit = table.limit(set);
        // The comparison is strict, so an error equal to the limit passes. For example, pressure
        // set 100 with module 102 gives error 2.0, which is not more than 2.0.
        if (std::fabs(moduleError) > limit) {
            sheet.setFormat(row, E, marks.absolute);
            sheet.setFormat(row, F, marks.relative);
            passed = false;
        }
        if (std::fabs(meterError) > limit) {
            sheet.setFormat(row, I, marks.absolute);
            sheet.setFormat(row, J, marks.relative);
            passed = false;
        }
    }
    return passed;
}

void FillReportFooter(Sheet& sheet, int row, bool passed, const FailedMarks& marks, const std::string& version,
                      float startTime, float endTime)
{
    sheet.setText(row, J, text(version));
    if (passed) {
        sheet.setText(row, C, QStringLiteral("--- Passed ---"));
    } else {
        sheet.setText(row, C, QStringLiteral("-- Failed --"));
        sheet.setFormat(row, C, marks.absolute);
    }
    sheet.setText(row, F, QStringLiteral("Tot. time:"));
    sheet.setText(row, G, TotalTimeText(startTime, endTime));
}

bool FillInletReport(Workbook& book, InletReportKind kind, const InletReportRecord& record,
                     const InletReportOptions& options)
{
    const KindInfo& k = info(kind);
    // Every report cell below is written on sheet 1.
    book.selectSheet(1);
    Sheet& sheet = book.current();
    if (options.validationOnly)
        sheet.setText(5, C, QString::fromLatin1(k.validationOnlyText));
    const FailedMarks marks = FailedMarksOf(sheet);
    FillReportHeader(sheet, record.Date, record.Operator, record.SerialNumber);

    bool passed = FillPointTable(sheet, record.Pressure, kPressure, marks);
    // The call comes first in each conjunction so that every table is filled even after an earlier
    // one failed. With the operands swapped, later tables would be skipped.
    passed = FillPointTable(sheet, record.Split, kSplit, marks) && passed;
    if (k.hasPurge)
        passed = FillPointTable(sheet, record.Purge, kPurge, marks) && passed;

    // The PTV liner line goes in C40 only when that calibration was run.
    if (kind == InletReportKind::Ptv && !record.TemperatureCalibrationText.empty())
        sheet.setText(40, C, text(record.TemperatureCalibrationText));
    // With factory meters the GSV report states in B32 and B34 that purge and injection were
    // tested.
    if (kind == InletReportKind::Gsv && options.useFactoryMeters) {
        sheet.setText(32, B, QStringLiteral("Gas Sampling Valve - Purge flow tested and passed"));
        sheet.setText(34, B, QStringLiteral("Gas Sampling Valve - Injection phase/loop tested and passed"));
    }
    // A zero RestrictorLow means the restrictors were not tested, so no line is written. With
    // pattern "###0.00", a value of 12.5 shows as "12.50".
    if (kind == InletReportKind::HeSaver && options.useFactoryMeters && record.RestrictorLow != 0) {
        const QString pattern = QStringLiteral("###0.00");
        sheet.setText(41, B, QStringLiteral("Restrictors:"));
        sheet.setText(41, C, QStringLiteral("Low:") + formatNumber(record.RestrictorLow, pattern) + QStringLiteral("  High:")
                                 + formatNumber(record.RestrictorHigh, pattern) + QStringLiteral(" kPa - Passed"));
    }

    // The footer row comes from the kind table, so the He saver footer lands on row 43.
    FillReportFooter(sheet, k.footerRow, passed, marks, options.programVersion, record.StartTime, record.EndTime);
    return passed;
}

}  // namespace benchcal::workbook
