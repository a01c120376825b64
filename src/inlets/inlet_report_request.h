#pragma once
// The report of an inlet kind as a report request: its window, template
// and the filling from the record.
#include "procedures/report_sink.h"
#include "workbook/inlet_report.h"

namespace benchcal {

// The record must outlive the request; filling sets its end time and its
// "report made" mark.
ReportRequest InletReportRequest(Session& session, int kind, workbook::InletReportRecord& record,
                                 bool validationOnly);

}  // namespace benchcal
