#pragma once
// The oven performance report: heating and cooling times, power levels and
// the mains against their limits, saved as "GcSN-" and the GC serial number.
#include "ui/frmReport.h"

namespace benchcal {

struct OvenPerformanceRecord;

extern const ReportKind kReportOvenPerformance;

class frmReportOvenPerformance : public frmReport {
    Q_OBJECT
public:
    explicit frmReportOvenPerformance(Session& session, QWidget* parent = nullptr);
    // Fills the report from the record and saves it; 0 or -1 as every report.
    int SetOvenPerformanceTableValues(const OvenPerformanceRecord& record);
};

}  // namespace benchcal
