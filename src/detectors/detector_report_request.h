#pragma once
// The report of a detector run: which report window and template a kind
// has, and the request that fills it from the run's record.
#include <optional>
#include <string_view>

#include "procedures/report_sink.h"
#include "workbook/detector_report.h"

namespace benchcal {

// "frmReportFID", … ; nullptr for a kind without a report.
const char* DetectorReportWindowName(int kind);
std::optional<int> DetectorKindOfReportWindow(std::string_view window);

// Fills the kind's report from the record when delivered; the record's end
// time and report-made flag are set then.
ReportRequest DetectorReportRequest(Session& session, int kind, workbook::DetectorReportRecord& record,
                                    bool validationOnly);

}  // namespace benchcal
