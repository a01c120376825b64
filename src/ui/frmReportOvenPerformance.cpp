/*
 * Oven performance report window: its filler wraps the record and the program version into a
 * request for the shared Fill.
 */
#include "ui/frmReportOvenPerformance.h"

#include "oven/oven_report.h"
#include "ui/frmMain.h"

namespace benchcal {

// The "Save as..." dialog carries the report folder's name as its title, and Save stays hidden.
const ReportKind kReportOvenPerformance{kOvenPerformanceReportWindow, "Oven pcba Test Report", "Tested modules",
                                        kOvenPerformanceTemplate};

frmReportOvenPerformance::frmReportOvenPerformance(Session& session, QWidget* parent)
    : frmReport(session, kReportOvenPerformance, parent) {}

int frmReportOvenPerformance::SetOvenPerformanceTableValues(const OvenPerformanceRecord& record) {
    return Fill(OvenPerformanceReport(record, kProgramVersion));
}

}  // namespace benchcal
