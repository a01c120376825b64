#pragma once
// The detector report record: what every detector procedure (gas-flow and
// signal calibrations, validations, temperature checks, the ECD cell) fills
// for the report of its run. A run starts from a fresh record, so nothing
// of an earlier run (another detector, another kind) reaches its report.
#include "workbook/linearity_section.h"
#include "workbook/workbook.h"

#include <array>
#include <string>

namespace benchcal::workbook {

struct DetectorReportRecord {
    std::string Operator;
    std::string SerialNumber;  // also the report file's name
    std::string Date;          // "mmmm dd, yyyy"
    float StartTime = 0;       // seconds since midnight
    float EndTime = 0;

    // Gas channels 1 to 3 (hydrogen, air, make-up; GDI gas 1 to 3; the ECD's
    // make-up and the TCD's helium in the third).
    std::array<LinearitySection, 3> Gas{};

    // The signal converter's points 0 to 7 (the ECD cell's points 1 to 7).
    struct AdSection {
        std::array<float, 8> Set{};                // pA (FID, NPD, FPD, PDD: nA shown), mV (GDI)
        std::array<float, 8> MeasuredFrequency{};  // Hz, points 1..7
        std::array<float, 8> Level{};
        std::array<float, 8> Limit{};
        std::array<float, 8> ExpectedFrequency{};  // Hz, points 1..7
        std::array<float, 8> Ratio{};              // expected / measured, points 1..7
        std::array<float, 5> Coefficients{};       // c0 … c4; GDI: [0] offset, [1] scale
    };
    AdSection Ad;
    bool LinearityPassed = false;
    bool AdValid = false;
    bool ReportMade = false;
};

enum class DetectorReportKind { Fid, Npd, Gdi, Ecd, Tcd, Fpd, Pdd };

struct DetectorReportOptions {
    bool validationOnly = false;  // started from "Validate..."
    std::string programVersion = "1.00.76";
    // The converter's parameters as the report shows them under its signal
    // points (its polynomial, or the GDI's offset and scale).
    std::string adParametersText;
};

// Template file of each report.
QString DetectorReportTemplate(DetectorReportKind kind);

// Fills the first sheet of a report loaded from its template. Returns true
// when every check passed.
bool FillDetectorReport(Workbook& book, DetectorReportKind kind, const DetectorReportRecord& record,
                        const DetectorReportOptions& options);

}  // namespace benchcal::workbook
