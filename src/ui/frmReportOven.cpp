/*
 * Oven calibration report window: its filler turns the calibration into a request for the shared
 * Fill.
 */
#include "ui/frmReportOven.h"

#include "oven/oven_report.h"

namespace benchcal {

// Only four fields are set, so Save stays hidden and the preview item keeps its default text.
const ReportKind kReportOven{kOvenReportWindow, "Oven pcba Test Report", "Oven Calibration report",
                             kOvenReportTemplate};

frmReportOven::frmReportOven(Session& session, QWidget* parent) : frmReport(session, kReportOven, parent) {}

int frmReportOven::SetInjReportTableValues(const std::string& totTime, const std::string& serial,
                                           const OvenCalibrationRecord& record, float tolerance) {
    return Fill(OvenCalibrationReport(session(), totTime, serial, record, tolerance));
}

}  // namespace benchcal
