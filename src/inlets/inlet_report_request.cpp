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

// Kinds without a report of their own are reported as an SSL.
const InletReport& ReportOf(int kind) {
    for (const InletReport& report : kReports)
        if (report.kind == kind)
            return report;
    return kReports[0];
}

}  // namespace

ReportRequest InletReportRequest(Session& session, int kind, workbook::InletReportRecord& record,
                                 bool validationOnly) {
    const InletReport& report = ReportOf(kind);
    ReportRequest request;
    request.window = report.window;
    request.templateName = workbook::InletReportTemplate(report.report).toStdString();
    request.serial = record.SerialNumber;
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
