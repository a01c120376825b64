/*
 * Builds the bench-description JSON for one inlet setup and wraps a BenchSession around it, so
 * tests can start inlet runs, read and mark the module's calibration tables and find the files a
 * run saves. The constructor sets the session's meter mode and side, opens the jig ports and
 * creates the workbook and report. Run then hands these, the shared record and the side to each
 * InletRun. ModuleTable and MarkTable reach the module through gc at the same side.
 */
#include "procedure_bench.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/bench_ports.h"

namespace benchcal::testing {

std::string InletBenchJson(const InletSetup& s) {
    // Adds a leading comma only when keys are given, so an empty string leaves the JSON unchanged:
    // "" gives "", while "\"a\": 1" gives ", \"a\": 1".
    const auto more = [](const std::string& keys) { return keys.empty() ? std::string() : ", " + keys; };
    // The "jig" key is written only when setup.jig is non-empty. Both meters always get noise 0.01
    // followed by any extra keys.
    return R"({"name": "procedure bench", "seed": 46,
      "modules": [{"position": ")" + s.position + R"(", "kind": ")" + s.kind + R"(", "serial": ")" + s.serial + R"(",
        "channels": {
          "pressure": {"gain": 1.008, "offset": 0.4, "noise": 0.05, "timeConstant": 2.0},
          "split": {"gain": 1.03, "offset": 0.2, "curvature": 0.01, "noise": 0.03, "timeConstant": 1.5},
          "purge": {"gain": 0.985, "offset": 0.05, "noise": 0.01, "timeConstant": 1.5}},
        "heater": {"offset": 0.8, "gain": 0.004, "noise": 0.02, "timeConstant": 20},
        "manifold": {"temperature": 31.5},
        "leaks": {"general": 0.3, "carrier": 0.01, "split": 0.02, "purge": 0.01})" + more(s.module) + R"(})" +
           more(s.otherModules) + R"(],)" + (s.jig.empty() ? "" : R"("jig": )" + s.jig + ",") +
           BenchInstruments(R"("noise": 0.01)" + more(s.pressureMeter), R"("noise": 0.01)" + more(s.flowMeter)) + "}";
}

ProcedureBench::ProcedureBench(const InletSetup& s, bool factoryMeters)
    : BenchSession(InletBenchJson(s)), setup(s), side(s.position == "back inlet" ? 1 : 0) {
    session.UseFactoryMeters = factoryMeters;
    session.CurrentSide = side;
    UseJigPorts(factoryMeters);
    // The workbook and report are made from the session after its meter mode and side have been
    // set.
    book = std::make_unique<workbook::frmExcelGasTables>(session);
    report = std::make_unique<benchcal::ReportFile>(session);
    record.SerialNumber = s.serial;
    // The clock's seconds of the day, narrowed to float.
    record.StartTime = static_cast<float>(clock.SecondsOfDay());
}

InletRun ProcedureBench::Run(int kind, bool validationOnly) {
    // Every call passes the same record and the objects owned by the bench, together with the
    // kind's profile and the bench's side.
    InletRun run{session, *gc, *ports, *book, record, *report, ProfileOf(kind), side};
    run.validationOnly = validationOnly;
    return run;
}

CalibrationTable ProcedureBench::ModuleTable(int kind, InletChannel channel) {
    CalibrationTable table{};
    // A nonzero read result fails the test, but the table is still returned. It starts zeroed.
    EXPECT_EQ(ReadInletCalTable(*gc, InletFamilyOfKind(kind), channel, side, table), 0);
    return table;
}

CalibrationTable ProcedureBench::MarkTable(int kind, InletChannel channel) {
    // Full scale is 1000 for pressure, 1250 for split and 50 for any other channel.
    const double fullScale = channel == InletChannel::Pressure ? 1000 : channel == InletChannel::Split ? 1250 : 50;
    CalibrationTable table{};
    for (int k = 0; k < kTableSize; ++k)
        table[k] = static_cast<float>(std::round(fullScale * 100 * k / 255.0 * 1.01));
    EXPECT_EQ(WriteInletCalTable(*gc, InletFamilyOfKind(kind), channel, side, table), 0);
    // Returns what the module reads back rather than the table written, so callers compare against
    // what the module actually holds.
    return ModuleTable(kind, channel);
}

std::string ProcedureBench::CalibrationFile() const {
    return folder.Path() + workbook::kCalibrationFileFolder + "/" + setup.serial + ".xls";
}

std::string ProcedureBench::ReportFile() const { return folder.Path() + "Tested modules/" + setup.serial + ".xls"; }

}  // namespace benchcal::testing
