#pragma once
// The auxiliary modules' procedures in process: on the virtual bench with
// the jig's serial instruments, or against modules whose readings a test
// scripts (the exact values the bench's physics would only come near).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "auxiliary/aux_run.h"
#include "bench/fake_serial.h"
#include "bench_session.h"
#include "fake_peer.h"
#include "workbook/gas_tables.h"

namespace benchcal::testing {

// Serial numbers of the bench's modules.
inline constexpr const char* kPressureSerial = "US1235101001";
inline constexpr const char* kPressure2Serial = "US1235101002";
inline constexpr const char* kTemperatureSerial = "US1235001003";
inline constexpr const char* kTemperature2Serial = "US1235001004";
inline constexpr const char* kAoiSerial = "US1235401005";

// Extra settings of the bench's parts, as JSON keys.
struct AuxSetup {
    std::string pressure1;     // e.g. R"("leaks": {"1": 0.5})"
    std::string temperature1;
    std::string temperature2;
    std::string aoi;
    std::string pressureMeter;  // e.g. R"("upper": "voltage")"
    std::string jig;            // the "jig" entry
};

// Two pressure modules (the first with an error on each channel), two
// temperature modules, the interface and the jig's instruments.
std::string AuxBenchJson(const AuxSetup& setup);

struct AuxBench : BenchSession {
    explicit AuxBench(const AuxSetup& setup = {}, bool factoryMeters = true);

    AuxPressureRun Pressure(int index, bool validationOnly = false);
    AuxTemperatureRun Temperature(int index);
    AoiRun Aoi();

    // The channel's table as the module holds it now, and a recognisable
    // one (linear, 1 % above) put into it.
    CalibrationTable ModuleTable(int index, int channel);
    CalibrationTable MarkTable(int index, int channel);

    // Module frames sent since the first-th.
    std::size_t FramesSince(std::size_t first) const { return link->Sent().size() - first; }

    std::string ReportPath(const std::string& serial) const;
    std::string CalibrationPath(const std::string& serial) const;

    std::unique_ptr<workbook::frmExcelGasTables> book;
    std::unique_ptr<benchcal::ReportFile> report;
    AuxPressureReportRecord pressureRecord;
    ModuleReportRecord moduleRecord;
};

// Modules in process whose actual values follow a script: the value a read
// of (address, group) gives from the set-point last written there and the
// number of reads since; nothing leaves the stored reply. The bench meters
// are asked of the operator (no factory meters).
struct ScriptedModules : PeerSession {
    using Actual = std::function<std::optional<double>(int address, int group, double setpoint, int reads)>;
    // How a family's set-points and actual values stand in their fields.
    struct Encoding {
        double scale;
        double offset;
        int bytes;
    };

    ScriptedModules();
    // A module at the address whose set-points and actual values are
    // encoded so; groups whose tables the module keeps.
    FakeModule& Plug(int address, const Encoding& encoding);

    AuxPressureRun Pressure(int index);
    AuxTemperatureRun Temperature(int index);
    AoiRun Aoi();

    Actual actual;
    FakeBench serial;
    std::unique_ptr<MeterPorts> ports;
    workbook::frmExcelGasTables book;
    std::unique_ptr<benchcal::ReportFile> report;
    AuxPressureReportRecord pressureRecord;
    ModuleReportRecord moduleRecord;

private:
    std::string Answer(const std::string& sent);
    std::map<int, Encoding> encodings_;
    std::map<std::pair<int, int>, double> setpoints_;
    std::map<std::pair<int, int>, int> reads_;
};

inline constexpr ScriptedModules::Encoding kHundredths{100, 0, 3};
inline constexpr ScriptedModules::Encoding kKelvinHundredths{100, 273.15, 3};

}  // namespace benchcal::testing
