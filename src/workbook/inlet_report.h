#pragma once
// The inlet reports (SSL, PTV, GSV, He saver): the record the inlet
// procedures fill and the filling of the report sheet from it.
#include "workbook/linearity_section.h"
#include "workbook/workbook.h"

#include <array>
#include <cstdint>
#include <string>

namespace benchcal::workbook {

struct InletReportRecord {
    std::string Operator;
    std::string SerialNumber;  // also the report and calibration file name
    std::string Date;          // "mmmm dd, yyyy"
    float StartTime = 0;       // seconds since midnight
    float EndTime = 0;

    using Section = LinearitySection;
    Section Pressure;
    Section Split;
    Section Purge;

    std::string TemperatureCalibrationText;  // PTV liner calibration; empty when not run
    float RestrictorLow = 0;                 // He saver, kPa; 0 when not tested
    float RestrictorHigh = 0;
    bool ReportMade = false;
};

enum class InletReportKind { Ssl, Ptv, Gsv, HeSaver };

struct InletReportOptions {
    bool validationOnly = false;   // started from "Validate..."
    bool useFactoryMeters = true;
    std::string programVersion = "1.00.76";
};

// Template file of each report.
QString InletReportTemplate(InletReportKind kind);

// Fills the first sheet of a report loaded from its template. Returns true
// when every point passed.
bool FillInletReport(Workbook& book, InletReportKind kind, const InletReportRecord& record,
                     const InletReportOptions& options);

// The footer's total time: whole seconds from start to end, in minutes
// ("15.5 min."). A run that crossed midnight counts on into the next day.
QString TotalTimeText(float startTime, float endTime);

// The failed-cell format: the reference cell's format in red bold.
CellFormat FailedFormat(const CellFormat& reference);

}  // namespace benchcal::workbook
