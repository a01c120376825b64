/*
 * Maps each auxiliary report to its window name and template. It builds ReportRequests whose fill
 * callback writes the record into the workbook's first sheet, then marks the record done. The
 * pressure report writes one point table per channel with a fixed 2 kPa limit and passes only if
 * all tables pass. The temperature and AOI reports write a header and footer and always return
 * passed. The callbacks keep references to the records.
 */
#include "auxiliary/aux_reports.h"

namespace benchcal {

namespace {

using workbook::Sheet;

struct ReportInfo {
    AuxReport report;
    const char* window;
    const char* templateName;
};
constexpr std::array<ReportInfo, 3> kReports{{
    {AuxReport::Pressure, "frmReportExtP", "report_extp.wbt"},
    {AuxReport::Temperature, "frmReportExtT", "report_extt.wbt"},
    {AuxReport::Aoi, "frmReportAOI", "report_aoi.wbt"},
}};

const ReportInfo& InfoOf(AuxReport report) {
    for (const ReportInfo& info : kReports)
        if (info.report == report)
            return info;
    // A report missing from kReports falls back to the pressure entry.
    return kReports[0];
}

constexpr int kPressureFooterRow = 42;
constexpr int kModuleFooterRow = 16;
constexpr int kRowsPerChannel = 10;
// Channel c's table starts at row 12 + 10c: rows 12, 22 and 32, ahead of the footer at row 42.
constexpr int kFirstTableRow = 12;
// Unused rows of a channel are cleared up to the fifth; the sixth and
// seventh keep what the template has.
constexpr int kClearedRows = 5;
constexpr double kPressureLimit = 2;  // kPa, module and meter alike
constexpr int kValidationOnlyRow = 5;
// Column numbers of sheet columns C, D and E.
constexpr int kC = 3, kD = 4, kE = 5;
constexpr int kStartOutRow = 14;

// The version text is that of default InletReportOptions.
std::string ProgramVersion() { return workbook::InletReportOptions{}.programVersion; }

Sheet& FirstSheet(workbook::Workbook& book) {
    // Leaves sheet 1 selected in the book as a side effect.
    book.selectSheet(1);
    return book.current();
}

// The reports that are only made once every check passed.
void FillPassedReport(Sheet& sheet, const ModuleReportRecord& record) {
    // The failure marks are read from the template before anything is written.
    const workbook::FailedMarks marks = workbook::FailedMarksOf(sheet);
    workbook::FillReportHeader(sheet, record.Date, record.Operator, record.SerialNumber);
    // Passed is fixed to true: the footer is written as a pass.
    workbook::FillReportFooter(sheet, kModuleFooterRow, true, marks, ProgramVersion(), record.StartTime,
                               record.EndTime);
}

ReportRequest RequestFor(AuxReport report, ModuleReportRecord& record,
                         std::function<bool(workbook::Workbook&)> fill) {
    const ReportInfo& info = InfoOf(report);
    ReportRequest request;
    request.window = info.window;
    request.templateName = info.templateName;
    request.serial = record.SerialNumber;
    // The record is held by reference and the filler moved in; Done is set after filling, whether
    // or not the checks passed.
    request.fill = [&record, fill = std::move(fill)](workbook::Workbook& book) {
        const bool passed = fill(book);
        record.Done = true;
        return passed;
    };
    return request;
}

}  // namespace

const char* AuxReportWindowName(AuxReport report) { return InfoOf(report).window; }

// Exact match on the window name; any other text gives nullopt.
std::optional<AuxReport> AuxReportOfWindow(std::string_view window) {
    for (const ReportInfo& info : kReports)
        if (window == info.window)
            return info.report;
    return std::nullopt;
}

const char* AuxReportTemplate(AuxReport report) { return InfoOf(report).templateName; }

bool FillAuxPressureReport(workbook::Workbook& book, const AuxPressureReportRecord& record, bool validationOnly) {
    Sheet& sheet = FirstSheet(book);
    // Overwrites the title in row 5, column C.
    if (validationOnly)
        sheet.setText(kValidationOnlyRow, kC, QStringLiteral("Auxiliary Pressure Module - Validation ONLY report"));
    const workbook::FailedMarks marks = workbook::FailedMarksOf(sheet);
    workbook::FillReportHeader(sheet, record.Date, record.Operator, record.SerialNumber);
    bool passed = true;
    for (std::size_t c = 0; c < record.Channels.size(); ++c) {
        const workbook::PointTable table{kFirstTableRow + kRowsPerChannel * static_cast<int>(c), kClearedRows,
                                         [](double) { return kPressureLimit; }};
        // The fill comes before "&& passed", so all three tables are filled after a failure.
        passed = workbook::FillPointTable(sheet, record.Channels[c], table, marks) && passed;
    }
    workbook::FillReportFooter(sheet, kPressureFooterRow, passed, marks, ProgramVersion(), record.StartTime,
                               record.EndTime);
    return passed;
}

bool FillAuxTemperatureReport(workbook::Workbook& book, const AuxTemperatureReportRecord& record) {
    FillPassedReport(FirstSheet(book), record);
    return true;
}

bool FillAoiReport(workbook::Workbook& book, const AoiReportRecord& record, bool useFactoryMeters) {
    Sheet& sheet = FirstSheet(book);
    FillPassedReport(sheet, record);
    // Without the jig the relay test does not run: its line stays empty.
    if (!useFactoryMeters) {
        // Row 14 is the Start Out line; columns D and E are emptied.
        sheet.clear(kStartOutRow, kD);
        sheet.clear(kStartOutRow, kE);
    }
    return true;
}

ReportRequest AuxPressureReportRequest(AuxPressureReportRecord& record, bool validationOnly) {
    return RequestFor(AuxReport::Pressure, record, [&record, validationOnly](workbook::Workbook& book) {
        return FillAuxPressureReport(book, record, validationOnly);
    });
}

ReportRequest AuxTemperatureReportRequest(AuxTemperatureReportRecord& record) {
    return RequestFor(AuxReport::Temperature, record,
                      [&record](workbook::Workbook& book) { return FillAuxTemperatureReport(book, record); });
}

ReportRequest AoiReportRequest(AoiReportRecord& record, bool useFactoryMeters) {
    return RequestFor(AuxReport::Aoi, record, [&record, useFactoryMeters](workbook::Workbook& book) {
        return FillAoiReport(book, record, useFactoryMeters);
    });
}

}  // namespace benchcal
