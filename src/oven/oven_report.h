#pragma once
// The oven reports: the board calibration's (75 and 300 °C points against
// the meter) and the performance evaluation's (times, power levels, mains),
// each as a request for the report sink, and the performance's pass rules.
#include <string>

#include "procedures/report_sink.h"

namespace benchcal {

struct OvenCalibrationRecord;
struct OvenPerformanceRecord;

inline constexpr char kOvenReportWindow[] = "frmReportOven";
inline constexpr char kOvenPerformanceReportWindow[] = "frmReportOvenPerformance";
inline constexpr char kOvenReportTemplate[] = "report_oven.wbt";
inline constexpr char kOvenPerformanceTemplate[] = "report_oven_performance.wbt";
inline constexpr char kOvenDatabaseTemplate[] = "report_oven_database.wbt";

// The report's name: "OvSN-" + the cassette's serial number.
std::string OvenCalibrationReportName(const std::string& serial);
// Saved under that name; passes when every deviation is within the
// tolerance.
ReportRequest OvenCalibrationReport(const Session& session, const std::string& totTime, const std::string& serial,
                                    const OvenCalibrationRecord& record, float tolerance);

// What failed of a performance record.
struct OvenPerformanceVerdict {
    bool heating = true, cooling = true, power50 = true, power350 = true, mains = true;
    std::string mainsMessage;  // "" when the mains voltage is within its limits
    bool Passed() const { return heating && cooling && power50 && power350 && mains; }
};
OvenPerformanceVerdict JudgeOvenPerformance(const OvenPerformanceRecord& record);

// The report's name: "GcSN-" + the GC's serial number.
std::string OvenPerformanceReportName(const std::string& serial);
ReportRequest OvenPerformanceReport(const OvenPerformanceRecord& record, const std::string& programVersion);

}  // namespace benchcal
