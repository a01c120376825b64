/*
 * Maps each detector kind to its report window and workbook template through one fixed table, and
 * builds the request that writes a run's record into that template. Both lookups walk the same
 * seven rows, so a window name from DetectorReportWindowName always maps back to its kind. The
 * fill closure keeps references to the session and the record, and stamps the record only when the
 * fill actually runs.
 */
#include "detectors/detector_report_request.h"

#include <array>

#include "core/numtext.h"
#include "core/session.h"
#include "detectors/curve_fit.h"
#include "detectors/detector_commands.h"

namespace benchcal {

namespace {

// One row per kind: the kind code, its report window's object name, and the workbook report kind
// that selects the template and the filling.
struct DetectorReport {
    int kind;
    const char* window;
    workbook::DetectorReportKind report;
};
constexpr std::array<DetectorReport, 7> kReports{{
    {detector_kind::kFid, "frmReportFID", workbook::DetectorReportKind::Fid},
    {detector_kind::kNpd, "frmReportNPD", workbook::DetectorReportKind::Npd},
    {detector_kind::kGdi, "frmReportGDI", workbook::DetectorReportKind::Gdi},
    {detector_kind::kEcd, "frmReportECD", workbook::DetectorReportKind::Ecd},
    {detector_kind::kTcd, "frmReportTCD", workbook::DetectorReportKind::Tcd},
    {detector_kind::kFpd, "frmReportFPD", workbook::DetectorReportKind::Fpd},
    {detector_kind::kPdd, "frmReportPDD", workbook::DetectorReportKind::Pdd},
}};

// Returns a pointer into the static table, so it stays valid for the program's life; the fill
// closure below relies on that when it captures it.
const DetectorReport* Find(int kind) {
    for (const DetectorReport& report : kReports)
        if (report.kind == kind)
            return &report;
    return nullptr;
}

// The converter's parameters under the signal points: the GDI keeps an
// offset and a scale, the others a polynomial.
std::string AdParametersText(int kind, const workbook::DetectorReportRecord& record) {
    const auto& c = record.Ad.Coefficients;
    if (kind == detector_kind::kGdi)
        return "A/D Parameters:  Offset = " + StrTrimmed(c[0]) + "   Scale = " + StrTrimmed(c[1]);
    return FormatAdPolynomial(c);
}

}  // namespace

const char* DetectorReportWindowName(int kind) {
    const DetectorReport* report = Find(kind);
    return report != nullptr ? report->window : nullptr;
}

// Exact string comparison against the same table; any other spelling or extra text gives nothing.
std::optional<int> DetectorKindOfReportWindow(std::string_view window) {
    for (const DetectorReport& report : kReports)
        if (window == report.window)
            return report.kind;
    return std::nullopt;
}

ReportRequest DetectorReportRequest(Session& session, int kind, workbook::DetectorReportRecord& record,
                                    bool validationOnly) {
    ReportRequest request;
    request.serial = record.SerialNumber;
    const DetectorReport* report = Find(kind);
    // A kind without a report has no window or template: its delivery fails
    // as a report that could not be written.
    if (report == nullptr) {
        request.fill = [](workbook::Workbook&) { return false; };
        return request;
    }
    request.window = report->window;
    request.templateName = workbook::DetectorReportTemplate(report->report).toStdString();
    // kind, report and validationOnly are captured by value, session and record by reference, so
    // both must outlive delivery; EndTime is the time of filling, not of the request.
    request.fill = [&session, &record, kind, report, validationOnly](workbook::Workbook& book) {
        record.EndTime = static_cast<float>(session.clock.SecondsOfDay());
        workbook::DetectorReportOptions options;
        options.validationOnly = validationOnly;
        options.adParametersText = AdParametersText(kind, record);
        const bool passed = workbook::FillDetectorReport(book, report->report, record, options);
        // Set after every fill, whatever FillDetectorReport returned; only the returned value
        // carries the outcome.
        record.ReportMade = true;
        return passed;
    };
    return request;
}

}  // namespace benchcal
