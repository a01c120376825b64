#pragma once
// An inlet procedure run on the virtual bench in process: the instrument
// and the jig's serial instruments on the virtual clock, the gas set-point
// workbook, the report record and a report saved as a file.
#include <memory>
#include <string>

#include "bench_session.h"
#include "inlets/inlet_run.h"
#include "procedures/report_sink.h"
#include "workbook/gas_tables.h"

namespace benchcal::testing {

// Settings of the one inlet of a test bench, as bench-description JSON.
struct InletSetup {
    std::string position = "front inlet";
    std::string kind = "SSL";  // SSL, PTV, HeSaver, GSV
    std::string serial = "US1230010001";
    // Extra keys of the module entry, e.g. R"("leaks": {"split": 0.5})".
    std::string module;
    // Extra keys of the pressure meter and flow meter entries.
    std::string pressureMeter;
    std::string flowMeter;
    // The jig entry and further module entries, as JSON; a field bench has
    // its lines on another position.
    std::string jig;
    std::string otherModules;
};

// The setup of one inlet kind in a position, with the bench's defaults.
inline InletSetup InletAt(std::string position, std::string kind, std::string serial, std::string module = "") {
    InletSetup setup;
    setup.position = std::move(position);
    setup.kind = std::move(kind);
    setup.serial = std::move(serial);
    setup.module = std::move(module);
    return setup;
}

// The module with errors of every kind the calibration corrects.
std::string InletBenchJson(const InletSetup& setup);

struct ProcedureBench : BenchSession {
    // Factory meters on: the jig's serial ports are opened; off: nothing
    // serial is opened at all.
    explicit ProcedureBench(const InletSetup& setup, bool factoryMeters = true);

    // A run of the given kind at the setup's position.
    InletRun Run(int kind, bool validationOnly = false);
    // The module's table of a channel, as the module holds it now.
    CalibrationTable ModuleTable(int kind, InletChannel channel);
    // Puts a recognisable table (linear, 1 % above) into the module.
    CalibrationTable MarkTable(int kind, InletChannel channel);

    std::string CalibrationFile() const;
    std::string ReportFile() const;

    InletSetup setup;
    int side = 0;
    std::unique_ptr<workbook::frmExcelGasTables> book;
    workbook::InletReportRecord record;
    std::unique_ptr<benchcal::ReportFile> report;
};

}  // namespace benchcal::testing
