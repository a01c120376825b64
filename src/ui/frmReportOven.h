#pragma once
// The oven board calibration report: the 75 and 300 °C points as the board
// and the meter read them, saved as "OvSN-" and the cassette serial number.
#include "ui/frmReport.h"

namespace benchcal {

struct OvenCalibrationRecord;

extern const ReportKind kReportOven;

class frmReportOven : public frmReport {
    Q_OBJECT
public:
    explicit frmReportOven(Session& session, QWidget* parent = nullptr);
    // Fills the report from the calibration's steps and saves it; 0, or -1
    // when it could not be written (the operator was told).
    int SetInjReportTableValues(const std::string& totTime, const std::string& serial,
                                const OvenCalibrationRecord& record, float tolerance);
};

}  // namespace benchcal
