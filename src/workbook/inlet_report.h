#pragma once
// The inlet reports (SSL, PTV, GSV, He saver): the record the inlet
// procedures fill and the filling of the report sheet from it.
#include "workbook/linearity_section.h"
#include "workbook/workbook.h"

#include <array>
#include <cstdint>
#include <functional>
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

// The pieces every module report is filled with, whatever the family.

// A record's single-precision reading as the decimal number it stands for,
// to seven significant digits (102.1, not 102.09999847), so that the
// report's cells and the differences computed from them carry no binary
// noise.
double decimal(float v);

// The failed-cell formats of a report sheet, from E13 (absolute errors) and
// F13 (relative errors).
struct FailedMarks {
    CellFormat absolute;
    CellFormat relative;
};
FailedMarks FailedMarksOf(const Sheet& sheet);

// C7 date, C8 operator, C9 serial number (the program's single-byte texts).
void FillReportHeader(Sheet& sheet, const std::string& date, const std::string& operatorName,
                      const std::string& serial);

// Where a table of seven points stands: its rows follow rowBeforeFirst, the
// unused rows up to clearedUpTo are cleared, and a point fails when the
// module's or the meter's error exceeds the limit at its set-point.
struct PointTable {
    int rowBeforeFirst;
    int clearedUpTo;
    std::function<double(double set)> limit;
};
// B set-point, D module, H meter, E/F and I/J the errors (absolute, of full
// scale), failed errors marked; false when a point failed.
bool FillPointTable(Sheet& sheet, const LinearitySection& section, const PointTable& table, const FailedMarks& marks);

// The result row: J the version, C "--- Passed ---" or a marked
// "-- Failed --", F "Tot. time:", G the minutes.
void FillReportFooter(Sheet& sheet, int row, bool passed, const FailedMarks& marks, const std::string& version,
                      float startTime, float endTime);

}  // namespace benchcal::workbook
