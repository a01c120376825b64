/*
 * Fills workbook templates for the two oven reports. Each report function returns a ReportRequest
 * whose lambda writes sheet 1 and returns whether the report passed. Everything the lambdas use is
 * captured by value (date, operator, serial, a copy of the record), so they can run after the
 * caller's objects are gone. The calibration verdict comes from CalibrationRow's tolerance test.
 * The performance verdict comes from JudgeOvenPerformance, which the performance lambda calls
 * again when it runs.
 */
#include "oven/oven_report.h"

#include <QDate>

#include <cmath>

#include "core/numtext.h"
#include "core/session.h"
#include "oven/calibration.h"
#include "oven/performance.h"
#include "workbook/inlet_report.h"
#include "workbook/workbook.h"

namespace benchcal {

namespace {

// Template column numbers, counting A as 1.
enum Col { B = 2, C = 3, D = 4, E = 5, F = 6, H = 8, I = 9, J = 10 };
// Divisor for the relative deviation: a 0.9 °C deviation is written as 0.002.
constexpr double kPercentSpan = 450;
// Mains below 160 V is judged against 120 V, otherwise against 220 V, with ±10 V either way. So
// 115 V passes (5 off 120), and 205 V fails (15 off 220).
constexpr double kMainsTolerance = 10;
constexpr double kLowMainsBelow = 160;
constexpr double kHighNominal = 220, kLowNominal = 120;

// Latin-1 maps each byte to one character, so a single byte such as the degree sign in the text
// keeps its meaning.
QString Text(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Single-precision readings as the decimals they stand for.
double Decimal(float value) { return LeadingNumber(PlainNumber(value)); }

void Put(workbook::Sheet& sheet, int row, int col, const std::string& text) { sheet.setText(row, col, Text(text)); }

// One point of the calibration report: true when both deviations are within.
bool CalibrationRow(workbook::Sheet& sheet, int row, float set, float board, float meter, float tolerance) {
    // Failure formats are derived from the template's row 13 cells in E and F and applied to
    // whichever row fails.
    const workbook::CellFormat failedAbsolute = workbook::FailedFormat(sheet.format(13, E));
    const workbook::CellFormat failedRelative = workbook::FailedFormat(sheet.format(13, F));
    bool passed = true;
    const auto pair = [&](int readCol, float reading) {
        // The shown deviation is taken from the decimal forms, so a board reading of 75.3f against
        // 75 prints as 0.3, and 0.3/450 as the relative value.
        const double deviation = Decimal(reading) - Decimal(set);
        Put(sheet, row, readCol, Str(reading));
        Put(sheet, row, readCol + 1, Str(deviation));
        Put(sheet, row, readCol + 2, Str(deviation / kPercentSpan));
        // The pass test uses the raw float difference and fails only when it is strictly greater.
        // With tolerance 0.75, 75.75 passes and 75.8 fails.
        if (std::fabs(static_cast<float>(reading - set)) > tolerance) {
            sheet.setFormat(row, readCol + 1, failedAbsolute);
            sheet.setFormat(row, readCol + 2, failedRelative);
            passed = false;
        }
    };
    // Set-point in B, board reading with its two deviations in D–F, meter reading with its
    // deviations in H–J.
    Put(sheet, row, B, Str(set));
    pair(D, board);
    pair(H, meter);
    return passed;
}

}  // namespace

ReportRequest OvenCalibrationReport(const Session& session, const std::string& totTime, const std::string& serial,
                                    const OvenCalibrationRecord& record, float tolerance) {
    // The date is fixed when the request is built, not when the report is delivered.
    const std::string date = FormatDate(QDate::currentDate(), "mmmm dd, yyyy");
    const std::string operatorName = session.OperatorName;
    return {kOvenReportWindow, kOvenReportTemplate, OvenCalibrationReportName(serial), [=](workbook::Workbook& book) {
                workbook::Sheet& sheet = book.sheet(1);
                Put(sheet, 5, C, "Kestrel 4600/4610/4600E Oven Calibration");
                Put(sheet, 7, C, date);
                Put(sheet, 8, C, operatorName);
                Put(sheet, 9, C, serial);
                // Only steps 3 and 6, the last reading at 75 and at 300 °C, are reported.
                bool passed = CalibrationRow(sheet, 13, record.TSet[2], record.TAct[2], record.TExtAct[2], tolerance);
                // The second row is evaluated before the &&, so both rows are always written even
                // when the first failed.
                passed = CalibrationRow(sheet, 14, record.TSet[5], record.TAct[5], record.TExtAct[5], tolerance) &&
                         passed;
                Put(sheet, 16, C, totTime);
                Put(sheet, 18, C, passed ? "--- Passed ---" : "-- Failed --");
                if (!passed)
                    sheet.setFormat(18, C, workbook::FailedFormat(sheet.format(18, C)));
                // A fixed text in J18, whereas the performance report writes the programVersion it
                // is given.
                Put(sheet, 18, J, "1.00.76");
                return passed;
            }};
}

OvenPerformanceVerdict JudgeOvenPerformance(const OvenPerformanceRecord& r) {
    OvenPerformanceVerdict v;
    // Heating passes unless it exceeds the spec by more than the margin: with spec 240 and margin
    // 15, 255 s passes and 256 s fails. Any time faster than the spec passes.
    v.heating = !(r.HeatingTime - r.HeatingSpec > r.HeatingMargin);
    v.cooling = !(r.CoolingTime - r.CoolingSpec > r.CoolingMargin);
    // Power is judged both ways: with spec 12 and tolerance 2, 10 to 14 passes and 14.5 fails.
    v.power50 = !(std::fabs(r.Pwl50Spec - r.Pwl50) > r.Pwl50Tol);
    v.power350 = !(std::fabs(r.Pwl350Spec - r.Pwl350) > r.Pwl350Tol);
    // A missing mains reading counts as 0 V, which selects the 120 V nominal and fails.
    const float mains = r.ACMains.value_or(0);
    const double nominal = mains < kLowMainsBelow ? kLowNominal : kHighNominal;
    v.mains = !(std::fabs(mains - nominal) > kMainsTolerance);
    // The message is filled only on failure, so a passing mains leaves it "".
    if (!v.mains)
        v.mainsMessage = "AC Mains out of spec (" + PlainNumber(nominal) + " +/-" + Str(kMainsTolerance) + "V)";
    return v;
}

std::string OvenCalibrationReportName(const std::string& serial) { return "OvSN-" + serial; }

std::string OvenPerformanceReportName(const std::string& serial) { return "GcSN-" + serial; }

ReportRequest OvenPerformanceReport(const OvenPerformanceRecord& r, const std::string& programVersion) {
    return {kOvenPerformanceReportWindow, kOvenPerformanceTemplate, OvenPerformanceReportName(r.SerialNumber),
            [r, programVersion](workbook::Workbook& book) {
                workbook::Sheet& sheet = book.sheet(1);
                const OvenPerformanceVerdict v = JudgeOvenPerformance(r);
                // One failure format, taken from D14, is used for every measured cell that fails.
                const workbook::CellFormat failed = workbook::FailedFormat(sheet.format(14, D));
                // A missing model flag gives the non-E title.
                const bool eModel = r.EModel.value_or(false);
                Put(sheet, 5, C, eModel ? "Kestrel 4600E Oven Performance" : "Kestrel 4600/4610 Oven Performance");
                Put(sheet, 7, C, r.TestDate);
                Put(sheet, 8, C, r.Operator);
                // Serial and mains voltage share cell C9, separated by 24 spaces.
                Put(sheet, 9, C,
                    r.SerialNumber + std::string(24, ' ') + "AC Mains:" + Str(r.ACMains.value_or(0)) + " V");
                // Writes the values into consecutive columns starting at col, and marks only that
                // first cell (the measured value) as failed.
                const auto row = [&](int at, int col, std::initializer_list<double> values, bool ok) {
                    int c = col;
                    for (const double value : values)
                        Put(sheet, at, c++, PlainNumber(value));
                    if (!ok)
                        sheet.setFormat(at, col, failed);
                };
                Put(sheet, 13, B, PlainNumber(r.TLowSet));
                Put(sheet, 14, B, PlainNumber(r.THighSet));
                // Heating goes on row 14 from D and cooling on row 13 from H; the third value is
                // the limit, spec plus margin.
                row(14, D, {r.HeatingTime, r.HeatingSpec, r.HeatingSpec + r.HeatingMargin}, v.heating);
                row(13, H, {r.CoolingTime, r.CoolingSpec, r.CoolingSpec + r.CoolingMargin}, v.cooling);
                Put(sheet, 18, B, PlainNumber(r.TLowSet));
                Put(sheet, 19, B, PlainNumber(r.THighSet));
                // Power levels are shown divided by 100, so a Pwl50 of 12 appears as 0.12.
                row(18, D, {r.Pwl50 / 100.0f, r.Pwl50Spec / 100.0f, r.Pwl50Tol / 100.0f}, v.power50);
                row(19, D, {r.Pwl350 / 100.0f, r.Pwl350Spec / 100.0f, r.Pwl350Tol / 100.0f}, v.power350);
                Put(sheet, 23, C, v.Passed() ? "--- Passed ---" : "--- Not Passed ---");
                if (!v.Passed())
                    sheet.setFormat(23, C, workbook::FailedFormat(sheet.format(23, C)));
                Put(sheet, 23, J, programVersion);
                // Total time and any mains message share C21, separated by 8 spaces.
                Put(sheet, 21, C, r.TotalEvalTime + std::string(8, ' ') + v.mainsMessage);
                return v.Passed();
            }};
}

}  // namespace benchcal
