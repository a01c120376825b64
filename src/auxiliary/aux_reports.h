#pragma once
// The reports of the auxiliary modules: the records their procedures fill
// and each report as a ReportRequest (window, template, filling). The
// report windows are listed once here, as the inlet family lists its own.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "procedures/report_sink.h"
#include "workbook/inlet_report.h"

namespace benchcal {

// What every auxiliary report record holds. The modules window (or the
// command line) sets the serial number and the start time; the procedure
// the rest.
struct ModuleReportRecord {
    std::string Operator;
    std::string SerialNumber;  // also the report's file name
    std::string Date;          // "mmmm dd, yyyy"
    float StartTime = 0;       // seconds since midnight
    float EndTime = 0;
    bool Done = false;         // the report was filled
};

using AuxTemperatureReportRecord = ModuleReportRecord;
using AoiReportRecord = ModuleReportRecord;

struct AuxPressureReportRecord : ModuleReportRecord {
    // Per pressure channel: set-point, module actual and external reference
    // of each point (kPa), the full scale and the number of points.
    std::array<workbook::LinearitySection, 3> Channels{};
};

// The report windows of the auxiliary modules.
enum class AuxReport { Pressure, Temperature, Aoi };
const char* AuxReportWindowName(AuxReport report);
std::optional<AuxReport> AuxReportOfWindow(std::string_view window);
const char* AuxReportTemplate(AuxReport report);

// Fills the report (the end time stays as the procedure set it) and marks
// the record done. The records must outlive the requests.
ReportRequest AuxPressureReportRequest(AuxPressureReportRecord& record, bool validationOnly);
ReportRequest AuxTemperatureReportRequest(AuxTemperatureReportRecord& record);
ReportRequest AoiReportRequest(AoiReportRecord& record, bool useFactoryMeters);

// The fillings of the loaded templates; true when every check passed.
bool FillAuxPressureReport(workbook::Workbook& book, const AuxPressureReportRecord& record, bool validationOnly);
bool FillAuxTemperatureReport(workbook::Workbook& book, const AuxTemperatureReportRecord& record);
bool FillAoiReport(workbook::Workbook& book, const AoiReportRecord& record, bool useFactoryMeters);

}  // namespace benchcal
