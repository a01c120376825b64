#pragma once
// The report of an inlet kind as a report request: its window, template
// and the filling from the record.
#include <optional>
#include <string_view>

#include "procedures/report_sink.h"
#include "workbook/inlet_report.h"

namespace benchcal {

// The report window of an inlet kind ("frmReportSSL"); nullptr for a kind
// without a report of its own.
const char* InletReportWindowName(int kind);
// The inlet kind whose report window has that name; nothing for another.
std::optional<int> InletKindOfReportWindow(std::string_view window);

// The record must outlive the request; filling sets its end time and its
// "report made" mark.
ReportRequest InletReportRequest(Session& session, int kind, workbook::InletReportRecord& record,
                                 bool validationOnly);

}  // namespace benchcal
