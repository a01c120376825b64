/*
 * Maps each inlet kind to its report window name and report template, and builds a report request
 * whose fill callback writes the record into a workbook. The kReports table drives every lookup.
 * The window-name lookups return nothing for unknown kinds or names, while the request falls back
 * to the SSL row.
 */
#include "inlets/inlet_report_request.h"

#include <array>

#include "core/session.h"
#include "inlets/GCInjGlb.h"

namespace benchcal {

namespace {

struct InletReport {
    int kind;
    const char* window;
    workbook::InletReportKind report;
};
constexpr std::array<InletReport, 4> kReports{{
    {inlet_kind::kSsl, "frmReportSSL", workbook::InletReportKind::Ssl},
    {inlet_kind::kPtv, "frmReportPTV", workbook::InletReportKind::Ptv},
    {inlet_kind::kHeSaver, "frmReportHeConserv", workbook::InletReportKind::HeSaver},
    {inlet_kind::kGsv, "frmReportGSV", workbook::InletReportKind::Gsv},
}};

// Returns nullptr for a kind with no row, so the public lookups can tell it apart from SSL.
const InletReport* Find(int kind) {
    for (const InletReport& report : kReports)
        if (report.kind == kind)
            return &report;
    return nullptr;
}

// Kinds without a report of their own are reported as an SSL.
const InletReport& ReportOf(int kind) {
    const InletReport* report = Find(kind);
    return report != nullptr ? *report : kReports[0];
}

}  // namespace

const char* InletReportWindowName(int kind) {
    const InletReport* report = Find(kind);
    return report != nullptr ? report->window : nullptr;
}

// Exact match against the four window names; for example, "frmReportPTV" yields the PTV kind.
std::optional<int> InletKindOfReportWindow(std::string_view window) {
    for (const InletReport& report : kReports)
        if (window == report.window)
            return report.kind;
    return std::nullopt;
}

ReportRequest InletReportRequest(Session& session, int kind, workbook::InletReportRecord& record,
                                 bool validationOnly) {
    const InletReport& report = ReportOf(kind);
    ReportRequest request;
    request.window = report.window;
    request.templateName = workbook::InletReportTemplate(report.report).toStdString();
    request.serial = record.SerialNumber;
    // The lambda captures session and record by reference, so both must outlive the request. The
    // end time is stamped when the fill runs, not when the request is built.
    request.fill = [&session, &record, kind = report.report, validationOnly](workbook::Workbook& book) {
        record.EndTime = static_cast<float>(session.clock.SecondsOfDay());
        workbook::InletReportOptions options;
        options.validationOnly = validationOnly;
        options.useFactoryMeters = session.UseFactoryMeters;
        const bool passed = workbook::FillInletReport(book, kind, record, options);
        record.ReportMade = true;
        return passed;
    };
    return request;
}

}  // namespace benchcal
