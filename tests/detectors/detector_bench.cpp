/*
 * Builds the bench for one detector test. A per-kind table of default module errors is merged with
 * the setup's own entries into the bench JSON, and the BenchSession base is built from that JSON.
 * The constructor then sets the session options and side, opens the jig ports, and creates the
 * gas-table workbook and the report file on that session. Run bundles these into a DetectorRun
 * whose record already has serial, operator and start time. ModuleTable and MarkTable read and
 * write one channel's calibration table in the module, and the two path helpers place files under
 * the test folder by serial.
 */
#include "detector_bench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "support/bench_ports.h"

namespace benchcal::testing {

namespace {

// The numeric detector kind that the command sets and profiles take, and the module entry JSON
// keyed by entry name.
struct KindDefaults {
    int kind;
    std::map<std::string, std::string> module;
};

// Errors of every sort the procedures correct or check, per kind.
const std::map<std::string, KindDefaults>& Defaults() {
    // Function-local static, built once on first call and keyed by DetectorSetup::kind text. The
    // keys differ per kind: ECD adds "cell", FPD adds "heater2", and PDD has only "heater" and
    // "signal".
    static const std::map<std::string, KindDefaults> defaults{
        {"FID",
         {detector_kind::kFid,
          {{"channels", R"({"hydrogen": {"gain": 1.06, "offset": 0.15, "curvature": 0.008, "noise": 0.02},
                            "air": {"gain": 0.94, "offset": 1.0, "curvature": -0.01, "noise": 0.08},
                            "makeup": {"gain": 1.05, "offset": 0.3, "noise": 0.02}})"},
           {"signal",
            R"({"offset": 14000, "slope": 0.009, "quadratic": -1800, "cubic": 120, "leak": 0.05, "noise": 40})"},
           {"leaks", R"({"hydrogen": 0.05, "air": 0.1, "makeup": 0.03})"},
           {"heater", R"({"offset": 1.3, "gain": 0.003})"},
           {"manifold", R"({"temperature": 31.0})"}}}},
        {"NPD",
         {detector_kind::kNpd,
          {{"channels", R"({"hydrogen": {"gain": 1.04, "offset": 0.05, "curvature": 0.01, "noise": 0.005},
                            "air": {"gain": 1.03, "offset": -0.8, "noise": 0.08},
                            "makeup": {"gain": 0.97, "offset": 0.1, "noise": 0.02}})"},
           {"signal",
            R"({"offset": -9000, "slope": -0.015, "quadratic": 1500, "cubic": -90, "leak": 0.08, "noise": 50})"},
           {"leaks", R"({"hydrogen": 0.01, "air": 0.1, "makeup": 0.02})"},
           {"heater", R"({"offset": 0.7, "gain": -0.002})"},
           {"manifold", R"({"temperature": 29.5})"}}}},
        {"GDI",
         {detector_kind::kGdi,
          {{"channels", R"({"gas1": {"gain": 1.02, "offset": 0.1, "noise": 0.02},
                            "gas2": {"gain": 0.98, "offset": -0.1, "noise": 0.02},
                            "gas3": {"gain": 1.03, "offset": 0.05, "noise": 0.02}})"},
           {"signal", R"({"gain": 1.004, "zero": 1.5, "scale": 0.9965, "offset": -1.2, "noise": 0.3})"},
           {"leaks", R"({"gas1": 0.02, "gas2": 0.03, "gas3": 0.02})"},
           {"heater", R"({"offset": 0.5})"},
           {"manifold", R"({"temperature": 30.0})"}}}},
        {"ECD",
         {detector_kind::kEcd,
          {{"channels", R"({"makeup": {"gain": 1.05, "offset": 2.0, "curvature": 0.01, "noise": 0.1}})"},
           {"leaks", R"({"makeup": 0.2})"},
           {"heater", R"({"offset": -0.9, "gain": 0.002})"},
           {"manifold", R"({"temperature": 30.5})"},
           {"cell", R"({"standingFrequency": 2600, "slope": 10000, "balanceCurrent": 500.6, "noise": 30})"},
           {"signal", R"({"gain": 0.025, "offset": 600, "quadratic": 1e-9})"}}}},
        {"TCD",
         {detector_kind::kTcd,
          {{"channels", R"({"helium": {"gain": 1.03, "offset": 0.02, "noise": 0.003}})"},
           {"leaks", R"({"helium": 0.01})"},
           {"heater", R"({"offset": 0.6, "gain": 0.001})"},
           {"manifold", R"({"temperature": 31.5})"},
           {"signal", R"({"baseline": 12.5, "noise": 0.01})"}}}},
        {"FPD",
         {detector_kind::kFpd,
          {{"channels", R"({"hydrogen": {"gain": 1.05, "offset": 0.2, "noise": 0.02},
                            "air": {"gain": 0.96, "offset": 1.5, "curvature": 0.01, "noise": 0.08}})"},
           {"leaks", R"({"hydrogen": 0.04, "air": 0.1})"},
           {"heater", R"({"offset": 1.1, "gain": 0.002})"},
           {"heater2", R"({"offset": -0.6, "gain": 0.001})"},
           {"manifold", R"({"temperature": 33.0})"},
           {"signal",
            R"({"offset": 11000, "slope": 0.02, "quadratic": -1200, "cubic": 80, "leak": 0.3, "noise": 20})"}}}},
        {"PDD",
         {detector_kind::kPdd,
          {{"heater", R"({"offset": 0.4, "gain": 0.002})"},
           {"signal",
            R"({"offset": 8000, "slope": 0.015, "quadratic": -900, "cubic": 60, "leak": 0.2, "noise": 20})"}}}},
    };
    // Returned by reference; the map lives for the rest of the process, so DetectorBench may keep
    // references into it.
    return defaults;
}

// at() throws std::out_of_range for a kind text that is not in the table, so a misspelt kind stops
// the test before any bench is built.
const KindDefaults& DefaultsOf(const std::string& kind) { return Defaults().at(kind); }

}  // namespace

// Every other field keeps DetectorSetup's defaults: jig on, no module overrides, no faults.
DetectorSetup DetectorOf(std::string kind, std::string serial, std::string position) {
    DetectorSetup setup;
    setup.kind = std::move(kind);
    setup.serial = std::move(serial);
    setup.position = std::move(position);
    return setup;
}

std::string DetectorBenchJson(const DetectorSetup& s) {
    // A setup entry replaces the default JSON for its key as a whole, with no field-by-field
    // merge, and a key with no default is added. Because std::map iterates in key order, entries
    // are written alphabetically, each as `, "key": json` after the serial.
    std::map<std::string, std::string> keys = DefaultsOf(s.kind).module;
    for (const auto& [key, json] : s.module) keys[key] = json;
    std::string module;
    for (const auto& [key, json] : keys) module += R"(, ")" + key + R"(": )" + json;
    // Adds a comma only before non-empty text, so an empty flowMeter leaves the flow meter entry
    // with just its noise value.
    const auto more = [](const std::string& extra) { return extra.empty() ? std::string() : ", " + extra; };
    // Bench instruments appear only when jig is set, and "faults" only when that text is
    // non-empty. Position, kind and serial are pasted in unescaped.
    return R"({"name": "detector procedure bench", "seed": 47,
      "modules": [{"position": ")" + s.position + R"(", "kind": ")" + s.kind + R"(", "serial": ")" + s.serial +
           R"(")" + module + "}]" +
           (s.jig ? ", " + BenchInstruments(R"("noise": 0.01)", R"("noise": 0.01)" + more(s.flowMeter), s.source)
                  : "") +
           (s.faults.empty() ? "" : R"(, "faults": )" + s.faults) + "}";
}

// side is 1 only for the exact text "back detector"; any other position gives 0. The base is built
// from the JSON before setup, kind and side are set.
DetectorBench::DetectorBench(const DetectorSetup& s, bool factoryMeters)
    : BenchSession(DetectorBenchJson(s)),
      setup(s),
      kind(DefaultsOf(s.kind).kind),
      side(s.position == "back detector" ? 1 : 0) {
    // These settings go in before UseJigPorts and before book and report are created on the
    // session.
    session.UseFactoryMeters = factoryMeters;
    session.UseHeliumForAllDetGas = false;
    session.CurrentSide = side;
    UseJigPorts(factoryMeters);
    book = std::make_unique<workbook::frmExcelGasTables>(session);
    report = std::make_unique<benchcal::ReportFile>(session);
}

// The run holds references to this bench's gc, ports, book and report, so the bench must outlive
// it. StartTime is the virtual clock's seconds of day, narrowed to float.
DetectorRun DetectorBench::Run(bool validationOnly) {
    DetectorRun run{session, *gc, *ports, *book, *report, Profile(), kind, side, validationOnly};
    run.record.SerialNumber = setup.serial;
    run.record.Operator = session.OperatorName;
    run.record.StartTime = static_cast<float>(clock.SecondsOfDay());
    return run;
}

// Linear search by slot. If the slot is absent, the test records a non-fatal failure and the first
// gas is returned so the test can go on.
const GasChannelProfile& DetectorBench::Gas(int slot) const {
    for (const GasChannelProfile& gas : Profile().gases)
        if (gas.slot == slot) return gas;
    ADD_FAILURE() << "no gas slot " << slot;
    return Profile().gases.front();
}

// Starts zeroed; a failed read is recorded as a test failure, but the table is still returned.
CalibrationTable DetectorBench::ModuleTable(DetectorChannel channel) {
    CalibrationTable table{};
    EXPECT_EQ(ReadDetectorCalTable(*gc, kind, channel, side, table), 0);
    return table;
}

// Entry k is round(fullScale·100·k/255·1.01). For example, fullScale 100 and k 255 give
// round(10000·1.01) = 10100. The result is what the module reads back after the write, not the
// computed table.
CalibrationTable DetectorBench::MarkTable(const GasChannelProfile& gas) {
    std::array<float, 100> setpoints{};
    int count = 0;
    float fullScale = 0;
    book->ReadSetPointsTab(gas.sheet, setpoints, count, fullScale);
    CalibrationTable table{};
    for (int k = 0; k < kTableSize; ++k)
        table[k] = static_cast<float>(std::round(fullScale * 100 * k / 255.0 * 1.01));
    EXPECT_EQ(WriteDetectorCalTable(*gc, kind, gas.channel, side, table), 0);
    return ModuleTable(gas.channel);
}

std::string DetectorBench::CalibrationFile() const {
    // Calibration workbook: folder path, the workbook's calibration folder, then serial with
    // ".xls".
    return folder.Path() + workbook::kCalibrationFileFolder + "/" + setup.serial + ".xls";
}

// This is the same path the CLI tests expect in the "report: passed" line.
std::string DetectorBench::ReportFile() const { return folder.Path() + "Tested modules/" + setup.serial + ".xls"; }

}  // namespace benchcal::testing
