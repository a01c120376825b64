/*
 * Runs an inlet's validation as three planned stages: heater control, valve leak tightness, and
 * set-point linearity with the report. The leak stage pressurises and seals the inlet, then
 * watches whether it holds pressure for 90 s. With factory meters it continues to flow-based valve
 * checks, or, for the helium saver and GSV, to pressure-decay checks followed by that kind's own
 * test. The linearity stage passes a ValidationPlan per channel to ValidateChannel, which writes
 * each sheet set-point, waits for the module to settle, and stores the set-point, module value and
 * meter value in the report record. All steps share the run's session, jig outputs and record, and
 * a failing step leaves its reason in StatusText.
 */
#include "inlets/validation.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "inlets/inlet_report_request.h"
#include "inlets/kind_tests.h"
#include "procedures/heater_steps.h"
#include "procedures/run_plan.h"
#include "procedures/steps.h"
#include "workbook/gas_tables.h"

namespace benchcal {

namespace {

using namespace jig_route;
namespace valve = jig_valve;

using C = InletChannel;
using Section = workbook::InletReportRecord::Section;

// Largest difference from the baseline flow, in ml/min and inclusive, that still counts as tight.
constexpr double kValveLeakLimit = 0.1;  // ml/min over the baseline
// Largest pressure change, in kPa and inclusive, allowed over a 30 s decay watch.
constexpr double kDecayLeakLimit = 3;    // kPa in 30 s
// ValveHoldsFlow takes this many readings, 500 ms apart, and judges only the last one.
constexpr int kValveReadings = 10;

bool Is(const InletRun& run, int kind) { return run.profile.kind == kind; }

std::string Pos(const InletRun& run) { return PositionText(run.side); }

std::string Word(const InletRun& run) { return run.profile.word; }

// --- Leak checks --------------------------------------------------------------

bool PressurisedForLeakCheck(InletRun& run) {
    Session& s = run.session;
    // Helium saver: valve set-point 0 and the makeup input closed. GSV: valve set-point 0 and
    // purge switched on. Other kinds need nothing at this point.
    if (Is(run, inlet_kind::kHeSaver)) {
        if (!Write(run, Set(C::HeSaverValve, 0)) || !SwitchJig(run, {0, Valves({valve::kMakeupIn})})) return false;
    } else if (Is(run, inlet_kind::kGsv)) {
        if (!Apply(run, {Set(C::HeSaverValve, 0), On(C::Purge)})) return false;
    }
    if (!SwitchJig(run, kInletToExhaust)) return false;
    s.StatusText = "Waiting Pressure stability of the module.....";
    const double split = run.profile.leakStartSplit;
    // The GSV start sets no purge flow, while other kinds also get purge on at 5. Every kind
    // starts with split at the profile's leak split and pressure at 300.
    const bool started =
        Is(run, inlet_kind::kGsv)
            ? Apply(run, {On(C::Split), Set(C::Split, split), Set(C::Pressure, 300), On(C::Pressure),
                          ParamA(C::Pressure, 0), ParamB(C::Pressure, 1)})
            : Apply(run, {On(C::Split), Set(C::Split, split), On(C::Purge), Set(C::Purge, 5), Set(C::Pressure, 300),
                          On(C::Pressure), ParamA(C::Pressure, 0), ParamB(C::Pressure, 1)});
    if (!started) return false;
    s.StatusText = "Waiting pressure stability of the module.";
    const Progress actual = ProgressText("Actual " + Word(run) + " Press.:", " kPa -");
    const std::string timeout = "Timeout waiting pressure stability on " + Pos(run);
    // Waits for 10 readings within 1 kPa, giving up after 120 s; settled.value is the stable
    // pressure that is compared with the profile's minimum.
    const SettleResult settled = WaitModule(run, C::Pressure, {10, 1, 120}, actual, timeout);
    if (!settled.settled()) return false;
    if (settled.value < run.profile.leakMinPressure) {
        s.StatusText = "Please check inlet pressure on " + Word(run) + " " + Pos(run) + ". Pressure is too low.";
        return false;
    }
    // A PTV has its 300 kPa set-point written again and is settled a second time.
    if (Is(run, inlet_kind::kPtv)) {
        if (!Write(run, Set(C::Pressure, 300))) return false;
        s.StatusText = "Waiting pressure stability of the module.";
        if (!WaitModule(run, C::Pressure, {10, 1, 120}, actual, timeout).settled()) return false;
    }
    return true;
}

bool Sealed(InletRun& run) {
    const bool gsv = Is(run, inlet_kind::kGsv);
    // A GSV keeps its purge as it is; other kinds close both purge and split.
    const bool closed = gsv ? Apply(run, {Off(C::Split)}) : Apply(run, {Off(C::Purge), Off(C::Split)});
    if (!closed || !SwitchJig(run, {0, Valves({valve::kCarrierIn})}) || !Write(run, Off(C::Pressure))) return false;
    // Non-PTV kinds get set-point 999 with the pressure channel already off. A GSV has 120 s to
    // settle; the other kinds have 180 s.
    if (!Is(run, inlet_kind::kPtv) && !Write(run, Set(C::Pressure, 999))) return false;
    return WaitModule(run, C::Pressure, {10, 1, gsv ? 120.0 : 180.0},
                      ProgressText("Actual " + Word(run) + " Press.:", " kPa -"),
                      "Timeout waiting pressure stability on " + Pos(run))
        .settled();
}

// Reads the module pressure for a while; fails when it moved more than the
// limit.
// The first pressure is read before the jig change that closes the valve
// under test, so that the change's own effect counts.
bool HoldsPressure(InletRun& run, JigChange change, double seconds, const std::string& text, double limit,
                   const std::string& leakText) {
    // Example: p0 of 250.0 and a last reading of 248.5 with limit 3 differ by 1.5, so the check
    // passes. An empty JigChange leaves the jig as it is.
    double p0 = 0;
    double p = 0;
    if (!ReadModuleActual(run, C::Pressure, p0) || !SwitchJig(run, change) ||
        !Watch(run, seconds, ModuleReader(run, C::Pressure), ProgressText(text, " kPa -"), p))
        return false;
    if (std::fabs(p0 - p) <= limit) return true;
    run.session.StatusText = leakText + Pos(run) + " modules";
    return false;
}

// One flow-based valve check: ten readings, the last compared with the
// baseline.
bool ValveHoldsFlow(InletRun& run, const std::string& what, double baseline) {
    // Only the last of the ten flows survives the loop; the pressure is read only for the status
    // line. Escape ends the check with false and sets no leak text.
    double flow = 0;
    for (int count = 1; count <= kValveReadings; ++count) {
        double p = 0;
        if (run.session.EscPressed || !ReadModuleActual(run, C::Pressure, p) || !ReadMeter(run, kFlowMeter, flow))
            return false;
        run.session.StatusText =
            what + " valve leak check - Flow:" + Str(flow) + "   Press.:" + Str(p) + "  Cnt:" + Str(count);
        WaitMs(run.session, 500);
    }
    // Example: a baseline of 0.02 and a last flow of 0.15 differ by 0.13, which is over 0.1, so
    // the valve is reported as leaking.
    if (std::fabs(flow - baseline) <= kValveLeakLimit) return true;
    run.session.StatusText = "Leak found on " + what + " valve on " + Word(run) + " module " + Pos(run) + " modules";
    return false;
}

bool FlowValveChecks(InletRun& run) {
    // Baseline route: flow meter and carrier input on, purge, split and exhaust outputs off; the
    // pressure channel is then driven to 999.
    if (!SwitchJig(run, {Valves({valve::kFlowMeter, valve::kCarrierIn}),
                         Valves({valve::kPurgeOut, valve::kSplitOut, valve::kExhaust})}) ||
        !Apply(run, {On(C::Pressure), Set(C::Pressure, 999)}))
        return false;
    if (!WaitModule(run, C::Pressure, {10, 1, 120}, ProgressText("Actual " + Word(run) + " Press.:", " kPa -"),
                    "Timeout waiting pressure stability on " + Pos(run))
             .settled())
        return false;
    double baseline = 0;
    // The averaged flow with every outlet closed is the baseline that all three valve checks
    // compare against.
    if (!ReadMeter(run, kAveragedFlowMeter, baseline)) return false;
    // The split outlet is opened on its own, then swapped for the purge outlet, so each check has
    // exactly one outlet open.
    if (!SwitchJig(run, {Valves({valve::kSplitOut}), 0}) || !ValveHoldsFlow(run, "Split", baseline)) return false;
    if (!SwitchJig(run, {Valves({valve::kPurgeOut}), Valves({valve::kSplitOut})}) ||
        !ValveHoldsFlow(run, "Purge", baseline))
        return false;
    // For the carrier check, the pressure channel is off while purge and split are open (split at
    // 500) and both outlets are switched on; the 1 s pause comes before the settle.
    if (!Apply(run, {Off(C::Pressure), On(C::Purge), On(C::Split), Set(C::Split, 500)}) ||
        !SwitchJig(run, {Valves({valve::kPurgeOut, valve::kSplitOut}), 0}))
        return false;
    WaitMs(run.session, 1000);
    double flow = 0;
    // Reads the pressure for the settle and also stores the flow in the captured variable, so
    // after the wait flow holds the value read together with the last pressure.
    const auto read = [&](double& p) {
        return ReadModuleActual(run, C::Pressure, p) && ReadMeter(run, kFlowMeter, flow);
    };
    SettleSpec spec;
    spec.samples = 10;
    spec.tolerance = 1;
    spec.timeoutSeconds = 180;
    spec.read = read;
    spec.progress = [&flow](double p, int seconds) {
        return "Carrier valve leak check - Press.:" + Str(p) + "    Flow:" + Str(flow) + "   " + Str(seconds);
    };
    spec.timeoutText = "Timeout waiting pressure stability on " + Pos(run);
    if (!WaitUntilStable(run.session, spec).settled()) return false;
    // Uses the same 0.1 ml/min limit as the split and purge checks.
    if (std::fabs(flow - baseline) > kValveLeakLimit) {
        run.session.StatusText = "Leak found on Carrier valve on " + Word(run) + " module " + Pos(run) + " modules";
        return false;
    }
    // Leaves the channels off, the carrier input on and both outlets closed.
    return Apply(run, {Off(C::Pressure), Off(C::Purge), Off(C::Split)}) &&
           SwitchJig(run, {Valves({valve::kCarrierIn}), Valves({valve::kPurgeOut, valve::kSplitOut})});
}

// He saver and GSV: each closed valve must hold the sealed pressure.
bool PressureDecayChecks(InletRun& run) {
    const bool gsv = Is(run, inlet_kind::kGsv);
    const std::string act = " Prop. valve - Act. " + Word(run) + " Press.:";
    // The first check opens the split outlet; for non-GSV kinds the purge outlet is also closed.
    const JigChange splitOnly{Valves({valve::kSplitOut}), gsv ? 0u : Valves({valve::kPurgeOut})};
    if (!HoldsPressure(run, splitOnly, 30, "Testing Split" + act, kDecayLeakLimit,
                       "Leak found on Split Valve leaking when closed "))
        return false;
    const JigChange purgeOnly{Valves({valve::kPurgeOut}), Valves({valve::kSplitOut})};
    // A GSV has no purge decay check.
    if (!gsv && !HoldsPressure(run, purgeOnly, 30, "Testing Purge" + act, kDecayLeakLimit,
                               "Leak found on Purge Valve leaking when closed "))
        return false;
    const unsigned outlets = gsv ? Valves({valve::kSplitOut}) : Valves({valve::kPurgeOut, valve::kSplitOut});
    // Venting: a GSV opens split at 100, other kinds open purge and split. The outlets are then
    // switched on, and after 1 s the pressure must settle within 0.3 kPa for a GSV or 1 kPa
    // otherwise, within 180 s.
    const bool vented = gsv ? Apply(run, {Set(C::Split, 100), On(C::Split)}) : Apply(run, {On(C::Purge), On(C::Split)});
    if (!vented || !SwitchJig(run, {outlets, 0})) return false;
    WaitMs(run.session, 1000);
    if (!WaitModule(run, C::Pressure, {10, gsv ? 0.3 : 1.0, 180},
                    ProgressText("Actual " + Word(run) + " Press.:", " kPa -"),
                    "Timeout waiting pressure stability on " + Pos(run))
             .settled())
        return false;
    // The sampling valve follows the purge channel: it stays as it is.
    const bool closed = gsv ? Apply(run, {Off(C::Pressure), Off(C::Split)})
                            : Apply(run, {Off(C::Pressure), Off(C::Purge), Off(C::Split)});
    // Here the first pressure is read once the inlet is sealed.
    return closed && SwitchJig(run, {Valves({valve::kCarrierIn}), outlets}) &&
           HoldsPressure(run, {}, 30, "Testing Carrier" + act, kDecayLeakLimit,
                         "Leak found on Proportional Valve leaking when closed ");
}

// --- Linearity ----------------------------------------------------------------

struct ValidationPlan {
    C channel;
    int sheet;
    // Pointer to the record member that receives this channel's results; ValidateChannel applies
    // it to run.record.
    Section workbook::InletReportRecord::*section;
    const char* what;  // "Pressure", "Split Flow", "Purge Flow"
    Writes start;      // kFirstSetpoint: the first set-point
    // Tolerance of the start settle, in the channel's unit; that settle always uses 10 readings
    // and 180 s.
    double startTolerance;
    std::string startText;  // progress before the reading
    // Writes applied after the start settle and before the set-point loop.
    Writes afterStart;
    // When true, the outlets go to the flow meter for the points and back to exhaust afterwards.
    bool throughFlowMeter;
    // Writes repeated before every set-point.
    Writes beforePoint;
    // Tolerance of each point's settle, which uses 15 readings within 180 s.
    double pointTolerance;
    std::string pointAct;  // "kPa - Act. SSL Press.:"
    // When true, each point first sets the pressure: 10 for the first two points, 100 after that.
    bool gsvPointPressure;
    // The reference meter read at each point.
    const Meter* meter;
};

// GSV set-points are used as they appear on the sheet; other kinds scale them by the session's
// SetpointFactor.
bool UsesFactor(const InletRun& run) { return !Is(run, inlet_kind::kGsv); }

// Pressure starts at the sheet's first set-point; afterStart then lowers split to 25 for a GSV or
// 10 otherwise. The bench pressure meter is the reference.
ValidationPlan PressureValidation(const InletRun& run) {
    const bool gsv = Is(run, inlet_kind::kGsv);
    return {.channel = C::Pressure,
            .sheet = workbook::tbl::InletP,
            .section = &workbook::InletReportRecord::Pressure,
            .what = "Pressure",
            .start = gsv ? Writes{On(C::Split), Set(C::Split, 300), Set(C::Pressure, kFirstSetpoint), On(C::Pressure),
                                  ParamA(C::Pressure, 0), ParamB(C::Pressure, 1)}
                         : Writes{On(C::Split), Set(C::Split, 300), On(C::Purge), Set(C::Purge, 5),
                                  Set(C::Pressure, kFirstSetpoint), On(C::Pressure), ParamA(C::Pressure, 0),
                                  ParamB(C::Pressure, 1)},
            .startTolerance = 1,
            .startText = "Actual " + Word(run) + " Press.:",
            .afterStart = {Set(C::Split, gsv ? 25.0 : 10.0)},
            .throughFlowMeter = false,
            .beforePoint = {},
            .pointTolerance = 0.3,
            .pointAct = "kPa - Act. " + Word(run) + " Press.:",
            .gsvPointPressure = false,
            .meter = &kPressureMeter};
}

// Split flow is checked with pressure at 50 and split starting at 200; for a GSV, gsvPointPressure
// also sets the pressure at every point.
ValidationPlan SplitValidation(const InletRun& run) {
    const bool gsv = Is(run, inlet_kind::kGsv);
    return {.channel = C::Split,
            .sheet = run.profile.splitSheet,
            .section = &workbook::InletReportRecord::Split,
            .what = "Split Flow",
            // A GSV's purge channel drives its sampling valve: it stays as it is.
            .start = gsv ? Writes{Set(C::Pressure, 50), On(C::Pressure), On(C::Split), Set(C::Split, 200),
                                  ParamA(C::Split, 0.1), ParamB(C::Split, 1)}
                         : Writes{Set(C::Pressure, 50), On(C::Pressure), On(C::Split), Set(C::Split, 200),
                                  Off(C::Purge), ParamA(C::Split, 0.1), ParamB(C::Split, 1)},
            .startTolerance = 5,
            .startText = "Actual " + Word(run) + " Flow:",
            .afterStart = {},
            .throughFlowMeter = true,
            .beforePoint = {},
            .pointTolerance = run.profile.splitValidationTolerance,
            .pointAct = "ml/min - Act. " + Word(run) + " Flow:",
            .gsvPointPressure = gsv,
            .meter = &kAveragedFlowMeter};
}

// Purge starts with split on at 200, and split is switched off again before every point.
ValidationPlan PurgeValidation(const InletRun& run) {
    return {.channel = C::Purge,
            .sheet = workbook::tbl::PurgeFlow,
            .section = &workbook::InletReportRecord::Purge,
            .what = "Purge Flow",
            .start = {Set(C::Pressure, 50), On(C::Pressure), On(C::Split), Set(C::Split, 200), On(C::Purge),
                      Set(C::Purge, 10), ParamA(C::Purge, 0.1), ParamB(C::Purge, 1)},
            .startTolerance = 1,
            .startText = "Actual Purge Flow:",
            .afterStart = {},
            .throughFlowMeter = true,
            .beforePoint = {Off(C::Split)},
            .pointTolerance = run.profile.purgeValidationTolerance,
            .pointAct = "ml/min - Act. Purge Flow:",
            .gsvPointPressure = false,
            .meter = &kAveragedFlowMeter};
}

// Resets ReadMade and the plan's section first, so a failed run leaves no stale points. Points
// grows after each completed point, so on failure the section holds exactly the points that were
// done. Example: sheet set-points 50 and 100 with SetpointFactor 1.2 on a non-GSV store 60 and 120
// in Set.
bool ValidateChannel(InletRun& run, const ValidationPlan& plan) {
    Session& s = run.session;
    run.record.ReportMade = false;
    Section& section = run.record.*plan.section;
    section = Section{};
    std::array<float, 100> setpoints{};
    int count = 0;
    float fullScale = 0;
    run.book.ReadSetPointsTab(plan.sheet, setpoints, count, fullScale);
    // Never more points than the section's Set array can hold; a sheet with no set-points ends the
    // step with false.
    count = std::min<int>(count, static_cast<int>(section.Set.size()));
    if (count == 0 || !SwitchJig(run, kInletToExhaust)) return false;
    const bool pressure = plan.channel == C::Pressure;
    const std::string unit = pressure ? " kPa -" : " ml/min -";
    const std::string timeout =
        "Timeout waiting " + std::string(pressure ? "pressure" : plan.what) + " stability on " + Pos(run);
    s.StatusText = "Waiting " + std::string(plan.what) + " stability of the module.....";
    // setpoints[0] replaces any kFirstSetpoint write and is not scaled by the factor.
    if (!Apply(run, plan.start, setpoints[0])) return false;
    s.StatusText = "Waiting " + std::string(pressure ? "pressure" : plan.what) + " stability of the module.";
    if (!WaitModule(run, plan.channel, {10, plan.startTolerance, 180}, ProgressText(plan.startText, unit), timeout)
             .settled() ||
        !Apply(run, plan.afterStart) || (plan.throughFlowMeter && !SwitchJig(run, kOutletsToFlowMeter)))
        return false;
    const double factor = UsesFactor(run) ? s.SetpointFactor : 1.0;
    for (int i = 0; i < count; ++i) {
        const double sp = setpoints[i] * factor;
        if (plan.gsvPointPressure && !Write(run, Set(C::Pressure, i < 2 ? 10 : 100))) return false;
        if (!Apply(run, plan.beforePoint) || !Write(run, Set(plan.channel, sp))) return false;
        const std::string lead = pressure ? "Testing Pressure stability @" : "Checking stability @";
        const SettleResult settled = WaitModule(run, plan.channel, {15, plan.pointTolerance, 180},
                                                ProgressText(lead + Str(sp) + plan.pointAct, unit), timeout);
        double reference = 0;
        // The stored module value is the stable value from the settle; the meter is read after
        // that settle.
        if (!settled.settled() || !ReadMeter(run, *plan.meter, reference)) return false;
        section.Set[i] = static_cast<float>(sp);
        section.Module[i] = static_cast<float>(settled.value);
        section.Meter[i] = static_cast<float>(reference);
        section.Points = static_cast<std::int16_t>(i + 1);
    }
    section.FullScale = fullScale;
    // Flow plans switch the outlets back to exhaust; the pressure plan returns with the jig
    // unchanged.
    return !plan.throughFlowMeter || SwitchJig(run, kOutletsToExhaust);
}

}  // namespace

bool AskPreparation(InletRun& run) { return AskPrompts(run.session, run.profile.preparation); }

int VerifyTemperatureControl(InletRun& run) {
    // With factory meters, the pressure and flow meters must both answer before the heater check;
    // the readings are discarded.
    if (run.session.UseFactoryMeters) {
        double unused = 0;
        if (!ReadMeter(run, kPressureMeter, unused) || !ReadMeter(run, kFlowMeter, unused)) return -1;
    }
    return CheckHeaterControl(run, {.heater = C::Heater,
                                    .word = Word(run),
                                    .position = Pos(run),
                                    .samples = 15,
                                    .tolerance = 1,
                                    .stages = {{90, 70, 110}, {100, 80, 120}},
                                    .restSetpoint = 90});
}

int CheckValvesLeak(InletRun& run) {
    if (!PressurisedForLeakCheck(run) || !Sealed(run)) return -1;
    if (!HoldsPressure(run, {}, 90, "Testing general tightness - Act. " + Word(run) + " Press.:",
                       run.profile.tightnessLimit, "Leak found on " + Word(run) + " module "))
        return -1;
    // Without factory meters, only the general tightness watch runs.
    if (!run.session.UseFactoryMeters) return 0;
    // Helium saver and GSV run the pressure-decay checks and then their own test; every other kind
    // runs the flow checks.
    switch (run.profile.kind) {
        case inlet_kind::kHeSaver:
            return PressureDecayChecks(run) ? TestHeSaverRestrictors(run) : -1;
        case inlet_kind::kGsv:
            return PressureDecayChecks(run) ? TestGsvSamplingValve(run) : -1;
        default:
            return FlowValveChecks(run) ? 0 : -1;
    }
}

int CheckLinearityAndReport(InletRun& run, int (*beforeReport)(InletRun&)) {
    Session& s = run.session;
    // Pressure and split are always validated, purge only when the profile has one. beforeReport,
    // when given, stops the report by returning nonzero.
    if (!ValidateChannel(run, PressureValidation(run)) || !ValidateChannel(run, SplitValidation(run))) return -1;
    if (run.profile.hasPurge && !ValidateChannel(run, PurgeValidation(run))) return -1;
    if (beforeReport != nullptr && beforeReport(run) != 0) return -1;
    // Date, operator and end time are filled in just before delivery; a nonzero result from
    // delivery becomes -1.
    run.record.Date = FormatDate(QDate::currentDate(), "mmmm dd, yyyy");
    run.record.Operator = s.OperatorName;
    run.record.EndTime = static_cast<float>(s.clock.SecondsOfDay());
    return run.report.Deliver(InletReportRequest(s, run.profile.kind, run.record, run.validationOnly)) == 0 ? 0 : -1;
}

void ValidateInlet(InletRun& run) {
    // A GSV asks the profile's preparation prompts first, and declining them ends the validation
    // without running the plan.
    if (Is(run, inlet_kind::kGsv) && !AskPreparation(run)) return;
    RunPlan plan(run.session);
    plan.Add("Temperature control check", [&] { return VerifyTemperatureControl(run); })
        .Add("Valves leak check", [&] { return CheckValvesLeak(run); })
        .Add("Linearity check and report", [&] { return CheckLinearityAndReport(run); });
    // Error status 10 is set only when the whole plan returns 0.
    if (plan.Run() == 0)
        SetErrorStatus(run.session, 10);
}

}  // namespace benchcal
