#pragma once
// A detector procedure run on the virtual bench in process: one detector on
// the jig with errors the calibrations correct, the jig's serial
// instruments on the virtual clock, the gas set-point workbook and a
// report saved as a file.
#include <map>
#include <memory>
#include <string>

#include "bench_session.h"
#include "detectors/detector_profile.h"
#include "detectors/detector_run.h"
#include "procedures/report_sink.h"
#include "workbook/gas_tables.h"

namespace benchcal::testing {

struct DetectorSetup {
    std::string kind = "FID";  // FID, NPD, GDI, ECD, TCD, FPD, PDD
    std::string position = "front detector";
    std::string serial = "US1232030003";
    // Module entry keys ("channels", "signal", "heater", "heater2", "leaks",
    // "manifold", "cell") whose JSON replaces the kind's default.
    std::map<std::string, std::string> module;
    // Extra keys of the flow meter and source entries; the "faults" object.
    std::string flowMeter;
    std::string source;
    std::string faults;
    // Without the jig the module has the unit's own gas lines and no bench
    // instrument reaches it.
    bool jig = true;
};

DetectorSetup DetectorOf(std::string kind, std::string serial, std::string position = "front detector");

std::string DetectorBenchJson(const DetectorSetup& setup);

struct DetectorBench : BenchSession {
    // Factory meters on: the jig's serial ports are opened; off: nothing
    // serial is opened at all. The bench knows no gas by its kind: the
    // helium option is off unless a test sets it.
    explicit DetectorBench(const DetectorSetup& setup, bool factoryMeters = true);

    DetectorRun Run(bool validationOnly = false);
    const DetectorProfile& Profile() const { return *DetectorProfileOf(kind); }
    const GasChannelProfile& Gas(int slot) const;

    // The module's table of a gas channel as it holds it now, and a
    // recognisable one (linear, 1 % above) put into it.
    CalibrationTable ModuleTable(DetectorChannel channel);
    CalibrationTable MarkTable(const GasChannelProfile& gas);

    std::string CalibrationFile() const;
    std::string ReportFile() const;

    DetectorSetup setup;
    int kind = 0;
    int side = 0;
    std::unique_ptr<workbook::frmExcelGasTables> book;
    std::unique_ptr<benchcal::ReportFile> report;
};

}  // namespace benchcal::testing
