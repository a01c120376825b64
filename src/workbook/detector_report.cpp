#include "workbook/detector_report.h"

#include "core/numtext.h"
#include "workbook/inlet_report.h"

#include <cmath>
#include <vector>

namespace benchcal::workbook {

namespace {

enum Col { B = 2, C = 3, D = 4, E = 5, F = 6, H = 8, I = 9, J = 10 };

constexpr int kPoints = 7;
// Unused gas rows are cleared up to the sixth; the seventh keeps the template's.
constexpr int kGasRowsCleared = 6;
// The frequency checks of a fitting: the converter gives 1 MHz at its base
// current and 0.5 MHz more per decade; the end points may be this far off.
constexpr double kBaseFrequency = 1'000'000;
constexpr double kPerDecade = 500'000;
constexpr double kFinalFrequency = 4'000'000;
constexpr double kInitialTolerance = 250'000;
constexpr double kFinalTolerance = 200'000;
// The lowest point (2 pA) must read within this range.
constexpr double kLowestMin = 1;
constexpr double kLowestMax = 3;

// One gas table of a report: which block of the record and where.
struct GasTable {
    int block;  // 0 .. 2
    int rowBeforeFirst;
    double (*limit)(double set);
};

// What stands under the signal points.
enum class FrequencyCheck {
    Messages,  // the end points' texts, each failing the report
    ClearOnly  // the row is only cleared once a fitting ran
};

// The signal input's points as a converter's (FID, NPD, GDI, FPD, PDD).
struct ConverterRows {
    int firstRow;        // row of point 1
    double inputUnit;    // set values per unit shown: 1, or 1000 for pA shown in nA
    const char* errorPattern;
    bool relativeToFullScale;  // the error relative to point 7, not to the point's own input
    double baseCurrent;  // pA at which the converter gives 1 MHz
    FrequencyCheck frequencyCheck;
    bool checksLowestPoint;  // point 0 (2 pA) must read 1 .. 3
};

enum class SignalRows { None, Converter, Cell };

struct KindLayout {
    DetectorReportKind kind;
    const char* templateName;
    const char* validationOnlyText = nullptr;  // nullptr: C5 keeps the template's
    bool quotedSerial = false;
    std::vector<GasTable> gas;
    int footerRow = 42;
    SignalRows signal = SignalRows::None;
    ConverterRows converter{};  // when signal is Converter
    int cellFirstRow = 0;       // when signal is Cell
};

double hydrogenLimit(double) { return 2; }
double fidAirLimit(double set) { return set >= 100 ? 20 : 3; }
double npdAirLimit(double set) { return set >= 200 ? 10 : 4; }
double fourOrTwo(double set) { return set >= 5 ? 4 : 2; }
double ecdMakeupLimit(double set) { return set >= 200 ? 20 : set >= 75 ? 10 : 3; }
double tcdHeliumLimit(double) { return 0.3; }

constexpr ConverterRows kPicoamperes{.firstRow = 47, .inputUnit = 1, .errorPattern = "#########0.00",
                                     .relativeToFullScale = false, .baseCurrent = 1,
                                     .frequencyCheck = FrequencyCheck::Messages, .checksLowestPoint = true};
constexpr ConverterRows kMillivolts{.firstRow = 47, .inputUnit = 1, .errorPattern = "#########0.00",
                                    .relativeToFullScale = true, .baseCurrent = 1,
                                    .frequencyCheck = FrequencyCheck::Messages, .checksLowestPoint = false};
constexpr ConverterRows kFpdNanoamperes{.firstRow = 37, .inputUnit = 1000, .errorPattern = "#########0.000",
                                        .relativeToFullScale = false, .baseCurrent = 10,
                                        .frequencyCheck = FrequencyCheck::Messages, .checksLowestPoint = false};
constexpr ConverterRows kPddNanoamperes{.firstRow = 18, .inputUnit = 1000, .errorPattern = "#########0.000",
                                        .relativeToFullScale = false, .baseCurrent = 10,
                                        .frequencyCheck = FrequencyCheck::ClearOnly, .checksLowestPoint = false};

const std::vector<KindLayout>& Layouts()
{
    using K = DetectorReportKind;
    using S = SignalRows;
    static const std::vector<KindLayout> layouts = {
        {.kind = K::Fid, .templateName = "report_fid.wbt", .validationOnlyText = "FID module Validation ONLY report",
         .gas = {{0, 12, hydrogenLimit}, {1, 22, fidAirLimit}, {2, 32, fourOrTwo}},
         .signal = S::Converter, .converter = kPicoamperes},
        {.kind = K::Npd, .templateName = "report_npd.wbt", .validationOnlyText = "NPD module Validation ONLY report",
         .gas = {{0, 12, hydrogenLimit}, {1, 22, npdAirLimit}, {2, 32, fourOrTwo}},
         .signal = S::Converter, .converter = kPicoamperes},
        {.kind = K::Gdi, .templateName = "report_gdi.wbt", .validationOnlyText = "GDI module Validation ONLY report",
         .gas = {{0, 12, fourOrTwo}, {1, 22, fourOrTwo}, {2, 32, fourOrTwo}},
         .signal = S::Converter, .converter = kMillivolts},
        {.kind = K::Ecd, .templateName = "report_ecd.wbt", .validationOnlyText = "ECD module Validation ONLY report",
         .gas = {{2, 32, ecdMakeupLimit}}, .signal = S::Cell, .cellFirstRow = 47},
        {.kind = K::Tcd, .templateName = "report_tcd.wbt", .validationOnlyText = "TCD module Validation ONLY report",
         .gas = {{2, 32, tcdHeliumLimit}}},
        {.kind = K::Fpd, .templateName = "report_fpd.wbt", .validationOnlyText = "FPD module Validation ONLY report",
         .quotedSerial = true, .gas = {{0, 12, hydrogenLimit}, {1, 22, fidAirLimit}}, .footerRow = 32,
         .signal = S::Converter, .converter = kFpdNanoamperes},
        {.kind = K::Pdd, .templateName = "report_pdd.wbt", .quotedSerial = true, .gas = {}, .footerRow = 13,
         .signal = S::Converter, .converter = kPddNanoamperes},
    };
    return layouts;
}

const KindLayout& Layout(DetectorReportKind kind)
{
    for (const KindLayout& layout : Layouts()) {
        if (layout.kind == kind)
            return layout;
    }
    return Layouts().front();
}

// Formats of failed cells: E and I, F and J, H; the result cell and the
// check's message turn red in their own look.
struct Marks {
    FailedMarks errors;
    CellFormat signalError;
};

QString Shown(double value, const char* pattern)
{
    return QString::fromStdString(FormatNumber(value, pattern));
}

void ClearSignalRows(Sheet& sheet, int firstRow)
{
    for (int row = firstRow; row < firstRow + kPoints; ++row) {
        for (int col : {B, D, H, E, F, I, J})
            sheet.clear(row, col);
    }
}

// A value, or an empty cell where the record holds none.
void NumberOrEmpty(Sheet& sheet, int row, int col, float value)
{
    if (value == 0)
        sheet.clear(row, col);
    else
        sheet.setNumber(row, col, decimal(value));
}

void MarkRed(Sheet& sheet, int row, int col)
{
    sheet.setFormat(row, col, FailedFormat(sheet.format(row, col)));
}

// Points 1 to 7 of a converter; false when a point's level is beyond its
// limit (the point is marked).
bool FillConverterPoints(Sheet& sheet, const DetectorReportRecord::AdSection& ad, const ConverterRows& rows,
                         const Marks& marks)
{
    bool within = true;
    const double fullScale = decimal(ad.Set[kPoints]) / rows.inputUnit;
    for (int p = 1; p <= kPoints; ++p) {
        const int row = rows.firstRow + p - 1;
        const double input = decimal(ad.Set[p]) / rows.inputUnit;
        const double level = decimal(ad.Level[p]);
        const double error = level - input;
        const double relativeTo = rows.relativeToFullScale ? fullScale : input;
        sheet.setNumber(row, B, input);
        NumberOrEmpty(sheet, row, D, ad.Ratio[p]);
        NumberOrEmpty(sheet, row, E, ad.MeasuredFrequency[p]);
        sheet.setNumber(row, F, level);
        sheet.setText(row, H, Shown(error, rows.errorPattern));
        sheet.setNumber(row, I, decimal(ad.Limit[p]));
        // No input to relate the error to: nothing to show rather than a division by zero.
        if (relativeTo != 0)
            sheet.setText(row, J, Shown(error / relativeTo, "#0.000%"));
        else
            sheet.clear(row, J);
        if (std::fabs(error) > decimal(ad.Limit[p])) {
            sheet.setFormat(row, H, marks.signalError);
            sheet.setFormat(row, J, marks.errors.relative);
            within = false;
        }
    }
    return within;
}

// The end points of a fitting against the converter's design; the text
// tells which need a first-level calibration, empty when neither.
std::string FrequencyCheckText(const DetectorReportRecord::AdSection& ad, const ConverterRows& rows)
{
    std::string text;
    const double initial = kBaseFrequency + kPerDecade * std::log10(decimal(ad.Set[1]) / rows.baseCurrent);
    if (std::fabs(decimal(ad.MeasuredFrequency[1]) - initial) > kInitialTolerance)
        text += "Initial point - First level calib. needed";
    if (std::fabs(decimal(ad.MeasuredFrequency[kPoints]) - kFinalFrequency) > kFinalTolerance)
        text += "Final point - First level calib. needed";
    return text;
}

// The converter's block: points, the frequency checks and the parameters.
bool FillConverter(Sheet& sheet, const DetectorReportRecord& record, const ConverterRows& rows, const Marks& marks,
                   const DetectorReportOptions& options)
{
    const DetectorReportRecord::AdSection& ad = record.Ad;
    bool passed = FillConverterPoints(sheet, ad, rows, marks) && record.LinearityPassed;
    const int messageRow = rows.firstRow + kPoints;
    if (ad.MeasuredFrequency[1] != 0) {
        const std::string text =
            rows.frequencyCheck == FrequencyCheck::Messages ? FrequencyCheckText(ad, rows) : std::string();
        sheet.setText(messageRow, B, QString::fromStdString(text));
        if (!text.empty()) {
            MarkRed(sheet, messageRow, B);
            passed = false;
        }
    }
    if (rows.checksLowestPoint && (ad.Level[0] < kLowestMin || ad.Level[0] > kLowestMax)) {
        sheet.setText(messageRow, B,
                      QString::fromStdString("2.0pA reading out of range: " + Str(decimal(ad.Level[0]))));
        MarkRed(sheet, messageRow, B);
        passed = false;
    }
    sheet.setText(messageRow + 1, B, QString::fromStdString(options.adParametersText));
    return passed;
}

// The ECD cell's points: the cell frequency found against the signal (kHz).
bool FillCellPoints(Sheet& sheet, const DetectorReportRecord::AdSection& ad, int firstRow, const Marks& marks)
{
    bool passed = true;
    for (int p = 1; p <= kPoints; ++p) {
        const int row = firstRow + p - 1;
        const double frequency = decimal(ad.ExpectedFrequency[p]);
        const double signal = decimal(ad.Level[p]);
        const double difference = std::fabs(frequency - signal * 1000);
        sheet.setNumber(row, B, decimal(ad.Set[p]));
        if (frequency != 0) {
            sheet.setText(row, D, Shown(frequency, "#######0"));
            sheet.setText(row, J, Shown(difference / frequency, "#0.000%"));
        } else {
            sheet.clear(row, D);
            sheet.clear(row, J);
        }
        sheet.setText(row, E, Shown(signal, "###0.000"));
        sheet.setText(row, H, Shown(difference, "#########0"));
        sheet.setNumber(row, I, decimal(ad.Limit[p]));
        if (difference > decimal(ad.Limit[p])) {
            sheet.setFormat(row, H, marks.signalError);
            sheet.setFormat(row, J, marks.errors.relative);
            passed = false;
        }
    }
    return passed;
}

int SignalFirstRow(const KindLayout& layout)
{
    return layout.signal == SignalRows::Cell ? layout.cellFirstRow : layout.converter.firstRow;
}

bool FillSignal(Sheet& sheet, const DetectorReportRecord& record, const KindLayout& layout, const Marks& marks,
                const DetectorReportOptions& options)
{
    if (!record.AdValid) {
        ClearSignalRows(sheet, SignalFirstRow(layout));
        return true;
    }
    return layout.signal == SignalRows::Converter ? FillConverter(sheet, record, layout.converter, marks, options)
                                                  : FillCellPoints(sheet, record.Ad, layout.cellFirstRow, marks);
}

}  // namespace

QString DetectorReportTemplate(DetectorReportKind kind)
{
    return QString::fromLatin1(Layout(kind).templateName);
}

bool FillDetectorReport(Workbook& book, DetectorReportKind kind, const DetectorReportRecord& record,
                        const DetectorReportOptions& options)
{
    const KindLayout& layout = Layout(kind);
    book.selectSheet(1);
    Sheet& sheet = book.current();
    if (options.validationOnly && layout.validationOnlyText != nullptr)
        sheet.setText(5, C, QString::fromLatin1(layout.validationOnlyText));
    // A failed signal error looks like the first point's error, in red.
    const Marks marks{FailedMarksOf(sheet), layout.signal == SignalRows::None
                                                ? CellFormat{}
                                                : FailedFormat(sheet.format(SignalFirstRow(layout), H))};
    FillReportHeader(sheet, record.Date, record.Operator,
                     layout.quotedSerial ? '"' + record.SerialNumber + '"' : record.SerialNumber);

    bool passed = true;
    for (const GasTable& gas : layout.gas)
        passed = FillPointTable(sheet, record.Gas[static_cast<std::size_t>(gas.block)],
                                {gas.rowBeforeFirst, kGasRowsCleared, gas.limit}, marks.errors) &&
                 passed;
    if (layout.signal != SignalRows::None)
        passed = FillSignal(sheet, record, layout, marks, options) && passed;

    // The verdict turns red in the result cell's own look.
    const FailedMarks result{FailedFormat(sheet.format(layout.footerRow, C)), marks.errors.relative};
    FillReportFooter(sheet, layout.footerRow, passed, result, options.programVersion, record.StartTime,
                     record.EndTime);
    return passed;
}

}  // namespace benchcal::workbook
