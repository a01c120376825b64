/*
 * Runs the inlet calibration procedure. CalibrateInlet turns the task selection and the module
 * profile into an ordered RunPlan of checks, calibrations, the table file and the report. The
 * pressure, split and purge calibrations each open a TableSwap, drive the module through
 * set-points read from a workbook sheet, read a bench meter at each point, and finish with
 * FitAndUpload. The two flow calibrations share FlowSteps and differ only in the FlowPlan that
 * holds their writes, tolerances and jig routes. On the split plan the first point may run many
 * times while NextSplitValveOffset moves the split valve offset until the flow is in range.
 */
#include "inlets/calibration.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bench/flow_meter.h"
#include "bench/pcl_meter.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "inlets/default_tables.h"
#include "inlets/gas_table_source.h"
#include "inlets/ptv_liner.h"
#include "inlets/validation.h"
#include "procedures/run_plan.h"
#include "procedures/steps.h"
#include "procedures/table_swap.h"
#include "workbook/gas_tables.h"

namespace benchcal {

namespace {

using C = InletChannel;
// If the pressure is below this once the start has settled, the calibration stops with a message
// asking the operator to check the inlet.
constexpr double kMinWorkingPressure = 120;
// Upper bound of the clamp in NextSplitValveOffset; 0 is the lower bound.
constexpr double kValveOffsetMax = 2'000'000;
// Pause before the meter's zero check; on the GSV it comes before the wait for the emptied valve.
constexpr int kZeroPauseMs = 1000;

using namespace jig_route;
// A valve that flips between too much and too little flow would move its
// offset for ever; an unattended run has no Escape.
constexpr int kMaxValveOffsetRounds = 100;

// A GSV takes its own sheets, jig routes and set-point sequences throughout this file.
bool IsGsv(const InletRun& run) { return run.profile.kind == inlet_kind::kGsv; }

// Manifold, fit, CF and upload; restores the saved table on any failure.
bool FitAndUpload(InletRun& run, TableSwap& table, int sheet, double manifoldMax, const std::string& cfText,
                  const std::string& cfTail) {
    // Only the GSV has its hot manifold read again; the CF message starts with the position text
    // so that it names the side that failed.
    return FitAndCommit(run, table,
                        {.sheet = sheet,
                         .manifold = C::Manifold,
                         .manifoldMax = manifoldMax,
                         .rereadHotManifold = IsGsv(run),
                         .cfText = PositionText(run.side) + cfText,
                         .cfTail = cfTail});
}

// The wait of one point or start of a calibration on the module's channel.
SettleResult WaitCalibrating(InletRun& run, C channel, const std::string& what, double setpoint, Stability stability) {
    // Pressure is shown in kPa and every flow in ml/min; on a timeout a flow's message names the
    // flow and a pressure's says "pressure".
    const bool pressure = channel == C::Pressure;
    const std::string unit = pressure ? "kPa" : "ml/min";
    const std::string act = std::string(pressure ? " Press.:" : " Flow:");
    return WaitModule(
        run, channel, stability,
        ProgressText("Calibrating " + what + " @" + Str(setpoint) + unit + " - Act. " + run.profile.word + act,
                     " " + unit + " -"),
        "Timeout waiting " + std::string(pressure ? "pressure" : what) + " stability on " + PositionText(run.side));
}

// --- Pressure -------------------------------------------------------------

// Until the inlet is pressurised and the meter's zero checked with the
// carrier closed; then at the first set-point.
bool PressurePrelude(InletRun& run, const SheetPoints& points) {
    Session& s = run.session;
    // Start stability for the prelude; each point in PressureSteps uses {15, 0.5, 180} instead.
    const Stability start{10, 2, 180};
    const double first = points.setpoints[0];
    s.StatusText = "Waiting Pressure stability of the module.....";
    // Matches the pressure each branch writes below; it only labels the progress text.
    const double startTarget = IsGsv(run) ? 200 : 300;
    const bool started =
        IsGsv(run)
            ? Apply(run, {On(C::Split), Set(C::Split, 100), Set(C::Pressure, 200), On(C::Pressure),
                          ParamA(C::Pressure, 0), ParamB(C::Pressure, 1)})
            : Apply(run, {On(C::Split), Set(C::Split, 100), On(C::Purge), Set(C::Purge, 10), Set(C::Pressure, 300),
                          On(C::Pressure), ParamA(C::Pressure, 0), ParamB(C::Pressure, 1)});
    if (!started) return false;
    s.StatusText = "Waiting pressure stability of the module.";
    const SettleResult settled = WaitCalibrating(run, C::Pressure, "Pressure", startTarget, start);
    if (!settled.settled()) return false;
    // settled.value is the module's reading once it is stable, checked against kMinWorkingPressure
    // before the jig is touched.
    if (settled.value < kMinWorkingPressure) {
        s.StatusText = "Please check inlet pressure on " + std::string(run.profile.word) + " " +
                       PositionText(run.side) + ". Pressure is too low.";
        return false;
    }
    // The zero check needs the carrier closed; it is reopened before the first set-point is
    // written.
    if (!SwitchJig(run, kCarrierClosed)) return false;
    if (IsGsv(run)) {
        // The sampling valve's volume empties through the split.
        if (!Apply(run, {Off(C::Pressure), On(C::Split), Set(C::Split, 1000)})) return false;
        // The GSV waits the pause and then waits until the emptying pressure holds steady; only
        // then is the zero checked.
        WaitMs(s, kZeroPauseMs);
        const SettleResult emptied =
            WaitModule(run, C::Pressure, start, ProgressText("Waiting empting valve - Act. GSV Press.:", " kPa -"),
                       "Timeout waiting pressure stability on " + PositionText(run.side));
        if (!emptied.settled()) return false;
    } else {
        WaitMs(s, kZeroPauseMs);
    }
    if (CheckPressureZero(s, run.ports) != 0) return false;
    if (!SwitchJig(run, kCarrierOpen)) return false;
    // The GSV had its pressure switched off to empty the valve, so it is switched back on with
    // split at 100; other inlets only need the new set-point.
    const bool atFirst = IsGsv(run) ? Apply(run, {Set(C::Split, 100), On(C::Pressure), Set(C::Pressure, first)})
                                    : Write(run, Set(C::Pressure, first));
    if (!atFirst || !WaitCalibrating(run, C::Pressure, "Pressure", first, start).settled()) return false;
    // Non-GSV inlets end the prelude with split at 10; the GSV keeps its split here and gets 25
    // before each point.
    return IsGsv(run) || Write(run, Set(C::Split, 10));
}

// table.Begin must succeed before the jig or the module is touched; any step that fails returns -1
// at once.
int PressureSteps(InletRun& run, TableSwap& table) {
    if (!table.Begin()) return -1;
    if (!SwitchJig(run, IsGsv(run) ? kGsvToExhaust : kInletToExhaust)) return -1;
    const SheetPoints points = ReadSheetPoints(run, inlet_sheet::kPressure);
    // An empty sheet gives count 0 and stops before the module is pressurised.
    if (points.count == 0 || !PressurePrelude(run, points)) return -1;
    for (int i = 0; i < points.count; ++i) {
        const double sp = points.setpoints[i];
        if (IsGsv(run) && !Write(run, Set(C::Split, 25))) return -1;
        if (!Write(run, Set(C::Pressure, sp)) ||
            !WaitCalibrating(run, C::Pressure, "Pressure", sp, {15, 0.5, 180}).settled())
            return -1;
        double reference = 0;
        if (!ReadMeter(run, kPressureMeter, reference)) return -1;
        // MeasuredValues is indexed like the sheet's set-points, so point i's reference reading
        // sits beside set-point i for the fit.
        run.book.MeasuredValues[i] = static_cast<float>(reference);
    }
    // manifoldMax holds one limit per calibration: [0] pressure, [1] split, [2] purge.
    if (!FitAndUpload(run, table, inlet_sheet::kPressure, run.profile.manifoldMax[0],
                      " Press. CF is out of limits (<0.999):", ""))
        return -1;
    // After the table is committed the module is left at low pressure with its flows on; a failed
    // write here still fails the step.
    const bool left =
        IsGsv(run)
            ? Apply(run, {Set(C::Pressure, 50), On(C::Split), Set(C::Split, 100)})
            : Apply(run, {Set(C::Pressure, 10), On(C::Split), Set(C::Split, 20), On(C::Purge), Set(C::Purge, 10)});
    return left ? 0 : -1;
}

// --- Flows ----------------------------------------------------------------

struct FlowPlan {
    // The channel that is both written and waited on at each point.
    C channel;
    int sheet;
    const char* what;    // "Split Flow"
    const char* cfWord;  // "Split"
    // Routed right after table.Begin, before the sheet is read.
    JigChange jig;
    Writes start;  // kFirstSetpoint: the first set-point
    // Tolerance of the start wait, used as {10, startTolerance, 180}.
    double startTolerance;
    Writes afterStart;  // before the outlet goes to the flow meter
    // Tolerance of each point's wait, used as {15, pointTolerance, 180}.
    double pointTolerance;
    // Only the split plans set this, and the adjustment runs on the first point alone.
    bool adjustValve;
    bool gsvPointPressure;  // pressure 10 kPa for three points, then 50
    // Applied after the upload, before the outlets go back to exhaust.
    Writes finish;
    double manifoldMax;
};

// The GSV split plan leaves the purge channel alone and has no afterStart writes; the other split
// plan runs purge at 20 during the start and switches it off before the flow meter is switched in.
FlowPlan SplitPlan(const InletRun& run) {
    if (IsGsv(run))
        return {.channel = C::Split,
                .sheet = inlet_sheet::kGsvSplit,
                .what = "Split Flow",
                .cfWord = "Split",
                .jig = kGsvToExhaust,
                .start = {Set(C::Pressure, 10), On(C::Pressure), On(C::Split), Set(C::Split, kFirstSetpoint),
                          ParamA(C::Split, 0), ParamB(C::Split, 1)},
                .startTolerance = 2,
                .afterStart = {},
                .pointTolerance = 0.2,
                .adjustValve = true,
                .gsvPointPressure = true,
                .finish = {Set(C::Pressure, 10), Set(C::Split, 20)},
                .manifoldMax = run.profile.manifoldMax[1]};
    return {.channel = C::Split,
            .sheet = inlet_sheet::kSplit,
            .what = "Split Flow",
            .cfWord = "Split",
            .jig = kInletToExhaust,
            .start = {Set(C::Pressure, 50), On(C::Pressure), On(C::Split), Set(C::Split, kFirstSetpoint), On(C::Purge),
                      Set(C::Purge, 20), ParamA(C::Split, 0), ParamB(C::Split, 1)},
            .startTolerance = 2,
            .afterStart = {Off(C::Purge)},
            .pointTolerance = 0.2,
            .adjustValve = true,
            .gsvPointPressure = false,
            .finish = {Set(C::Pressure, 10), On(C::Purge), Set(C::Purge, 5), Set(C::Split, 20)},
            .manifoldMax = run.profile.manifoldMax[1]};
}

// Split is held at 50 during the start and switched off before the flow meter; purge never adjusts
// the valve, and it allows 1 at the start and 0.3 at each point.
FlowPlan PurgePlan(const InletRun& run) {
    return {.channel = C::Purge,
            .sheet = inlet_sheet::kPurge,
            .what = "Purge Flow",
            .cfWord = "Purge",
            .jig = kInletToExhaust,
            .start = {Set(C::Pressure, 50), On(C::Pressure), On(C::Split), Set(C::Split, 50), On(C::Purge),
                      Set(C::Purge, kFirstSetpoint), ParamA(C::Purge, 0), ParamB(C::Purge, 1)},
            .startTolerance = 1,
            .afterStart = {Off(C::Split)},
            .pointTolerance = 0.3,
            .adjustValve = false,
            .gsvPointPressure = false,
            .finish = {Set(C::Pressure, 10), On(C::Split), Set(C::Split, 20), Set(C::Purge, 5)},
            .manifoldMax = run.profile.manifoldMax[2]};
}

// Repeat asks FlowSteps to measure the same point again after the valve offset was changed.
enum class PointResult { Measured, Repeat, Failed };

// The first split point must give some flow, and not more than asked: the
// valve offset moves it there, one adjustment a round.
PointResult AdjustValveOffset(InletRun& run, double flow, double setpoint) {
    float offset = 0;
    if (ReadSplitValveOffset(run.gc, run.profile.family, run.side, offset) != 0) {
        SetErrorStatus(run.session, 1);
        return PointResult::Failed;
    }
    const ValveOffsetStep step = NextSplitValveOffset(offset, flow, setpoint);
    if (!step.adjust) return PointResult::Measured;
    if (step.offset == offset) {
        run.session.StatusText =
            "The split valve offset reached its limit and the split flow is still out of range on " +
            PositionText(run.side);
        return PointResult::Failed;
    }
    if (WriteSplitValveOffset(run.gc, run.profile.family, run.side, step.offset) != 0) {
        SetErrorStatus(run.session, 1);
        return PointResult::Failed;
    }
    return PointResult::Repeat;
}

// Each call writes and waits again, so a repeat settles at the moved valve offset. The GSV runs at
// pressure 10 for points 0 to 2 and at 50 from point 3 on. The flow is stored only when the
// adjustment reports Measured.
PointResult MeasureFlowPoint(InletRun& run, const FlowPlan& plan, int i, double sp) {
    if (plan.gsvPointPressure && !Write(run, Set(C::Pressure, i < 3 ? 10 : 50))) return PointResult::Failed;
    if (!Write(run, Set(plan.channel, sp)) ||
        !WaitCalibrating(run, plan.channel, plan.what, sp, {15, plan.pointTolerance, 180}).settled())
        return PointResult::Failed;
    double flow = 0;
    if (!ReadMeter(run, kAveragedFlowMeter, flow)) return PointResult::Failed;
    if (i == 0 && plan.adjustValve) {
        const PointResult adjusted = AdjustValveOffset(run, flow, sp);
        if (adjusted != PointResult::Measured) return adjusted;
    }
    run.book.MeasuredValues[i] = static_cast<float>(flow);
    return PointResult::Measured;
}

// Order matters here: the table is saved, the jig routed, the module started at the first
// set-point and settled, the afterStart writes applied, and only then are the outlets switched to
// the flow meter.
int FlowSteps(InletRun& run, TableSwap& table, const FlowPlan& plan) {
    Session& s = run.session;
    if (!table.Begin()) return -1;
    if (!SwitchJig(run, plan.jig)) return -1;
    const SheetPoints points = ReadSheetPoints(run, plan.sheet);
    if (points.count == 0) return -1;
    const double first = points.setpoints[0];
    s.StatusText = "Waiting " + std::string(plan.what) + " stability of the module.....";
    if (!Apply(run, plan.start, first)) return -1;
    s.StatusText = "Waiting " + std::string(plan.what) + " stability of the module.";
    if (!WaitCalibrating(run, plan.channel, plan.what, first, {10, plan.startTolerance, 180}).settled() ||
        !Apply(run, plan.afterStart) || !SwitchJig(run, kOutletsToFlowMeter))
        return -1;
    for (int i = 0; i < points.count; ++i) {
        PointResult result = PointResult::Repeat;
        // Only the valve adjustment returns Repeat, so every point after the first, and every
        // purge point, takes exactly one round.
        for (int round = 0; result == PointResult::Repeat && round < kMaxValveOffsetRounds; ++round)
            result = MeasureFlowPoint(run, plan, i, points.setpoints[i]);
        // Reaching this line with Repeat means all 100 rounds were spent on the first split point.
        if (result == PointResult::Repeat)
            s.StatusText = "The split valve offset did not bring the split flow into range after " +
                           std::to_string(kMaxValveOffsetRounds) + " adjustments on " + PositionText(run.side);
        if (result != PointResult::Measured) return -1;
    }
    if (!FitAndUpload(run, table, plan.sheet, plan.manifoldMax,
                      " " + std::string(plan.cfWord) + " CF is out of limits (<0.999):",
                      "  may be the outlet tube is not connected"))
        return -1;
    // The finish writes go first, then the outlets go back to exhaust; if either fails, the step
    // fails.
    return Apply(run, plan.finish) && SwitchJig(run, kOutletsToExhaust) ? 0 : -1;
}

}  // namespace

ValveOffsetStep NextSplitValveOffset(double offset, double flow, double setpoint) {
    ValveOffsetStep step;
    if (flow > 1 && flow <= setpoint) return step;
    step.adjust = true;
    if (flow < 1.5) {
        step.offset = offset + 100000;
    } else {
        double g = Int(flow - setpoint);
        if (g == 0) g = 1;
        if (g > 20) g = 20;
        step.offset = offset - 10000 * g;
    }
    step.offset = std::clamp(step.offset, 0.0, kValveOffsetMax);
    return step;
}

// The status is set first; the TableSwap is built for the pressure channel and sheet, and
// PressureSteps must call Begin on it.
int CalibrateInletPressure(InletRun& run) {
    run.session.StatusText = "Setting tables for Pressure calibration...";
    TableSwap table(run, C::Pressure, inlet_sheet::kPressure);
    return PressureSteps(run, table);
}

// The plan is built first because TableSwap needs its sheet, which differs between the GSV and
// other inlets.
int CalibrateInletSplit(InletRun& run) {
    run.session.StatusText = "Setting tables for Split Flow calibration...";
    const FlowPlan plan = SplitPlan(run);
    TableSwap table(run, C::Split, plan.sheet);
    return FlowSteps(run, table, plan);
}

int CalibrateInletPurge(InletRun& run) {
    run.session.StatusText = "Setting tables for Purge Flow calibration...";
    const FlowPlan plan = PurgePlan(run);
    TableSwap table(run, C::Purge, plan.sheet);
    return FlowSteps(run, table, plan);
}

// Purge runs only on profiles that have it. AskPreparation is asked once, only when a gas task is
// selected, and a refusal ends the run. A He saver has its valve closed before any step, and a
// failure to close it stops everything. Steps are added with their enable flags in the order they
// run: default tables, temperature check, leak check, flow-meter zero, the three calibrations, the
// table file, the liner and the report.
void CalibrateInlet(InletRun& run) {
    Session& s = run.session;
    const auto& task = s.TaskSelection;
    using namespace inlet_task;
    const bool purge = task[kPurge] && run.profile.hasPurge;
    const bool anyCalibration = task[kPressure] || task[kSplit] || purge;
    const bool gasTasks = task[kLeakCheck] || anyCalibration || task[kLinearityReport];
    if (gasTasks && !AskPreparation(run)) return;
    if (run.profile.kind == inlet_kind::kHeSaver) {
        if (WriteHeSaverValve(run.gc, run.side, 0) != 0) {
            SetErrorStatus(s, 1);
            return;
        }
        // Without the leak check, the restrictor results are zeroed.
        if (!task[kLeakCheck]) run.record.RestrictorLow = run.record.RestrictorHigh = 0;
    }
    // Default tables are uploaded only for a GSV with all five of these tasks selected.
    const bool defaultTables = IsGsv(run) && task[kPressure] && task[kSplit] && task[kVerifyTemperature] &&
                               task[kLeakCheck] && task[kLinearityReport];
    // The liner calibration's result goes into the report: with the
    // linearity check it runs inside the report step, otherwise on its own.
    const bool liner = run.profile.kind == inlet_kind::kPtv && task[kTemperatureCalibration] && s.UseFactoryMeters;
    // The lambdas capture run and s by reference; these stay valid because plan.Run is called
    // before this function returns.
    RunPlan plan(s);
    plan.Add(defaultTables, "Default tables upload",
             [&] {
                 WorkbookLinearTables tables(run.book);
                 return UploadInletDefaultTables(run.gc, run.profile.kind, run.side, tables);
             })
        .Add(task[kVerifyTemperature], "Temperature control check", [&] { return VerifyTemperatureControl(run); })
        .Add(task[kLeakCheck], "Valves leak check", [&] { return CheckValvesLeak(run); })
        .Add(task[kSplit] || purge, "Flow meter zero check", [&] { return CheckFlowZero(s, run.ports); })
        .Add(task[kPressure], "Pressure calibration", [&] { return CalibrateInletPressure(run); })
        .Add(task[kSplit], "Split flow calibration", [&] { return CalibrateInletSplit(run); })
        .Add(purge, "Purge flow calibration", [&] { return CalibrateInletPurge(run); })
        .Add(anyCalibration, "Calibration table file", [&] { return SaveCalibrationFile(run, workbook::tbl::InletP, run.record.SerialNumber) ? 0 : -1; })
        .Add(liner && !task[kLinearityReport], "Liner temperature calibration",
             [&] { return CalibratePtvLinerTemperature(run); })
        .Add(task[kLinearityReport], "Linearity check and report",
             [&] { return CheckLinearityAndReport(run, liner ? CalibratePtvLinerTemperature : nullptr); });
    if (plan.Run() == 0)
        SetErrorStatus(s, 10);
}

}  // namespace benchcal
