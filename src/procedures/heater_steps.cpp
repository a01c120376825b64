/*
 * Runs the heater regulation check and the heater offset calibration that heater_steps.h declares.
 * CheckHeaterControl takes the stages in order through Regulates, which applies a stage's writes,
 * sets the zone's set-point, switches it on, waits for the module to settle and checks the settled
 * value against the stage's window. RunHeaterOffsetCalibration first reads the module's current
 * offset; Calibrate then repeats rounds of SettleAtOffset, RoundReadings and NextHeaterOffset
 * until the external and module readings agree, and any stop writes the earlier offset back.
 * Failures are reported by setting the session's StatusText and returning false, or -1 from the
 * public check.
 */
#include "procedures/heater_steps.h"

#include <cmath>

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"

namespace benchcal {

namespace {

// Nobody cancels a question this often on purpose: the bench is unattended.
constexpr int kMaxCancels = 10;
// Used when a stage gives no waiting text of its own. Every offset-calibration round sets it
// directly.
constexpr char kWaitingText[] = "Waiting temperature stability of the module.";
constexpr double kAmbientSetpoint = 25;  // °C
// The ambient temperature the operator types must lie within 25 ± 10, so from 15 to 35 °C.
constexpr double kAmbientSpan = 10;      // the room's temperature may be typed this far from it
// At ambient, RoundReadings accepts the module's fresh reading only when it lies within 5 °C of
// the room reading, bounds included.
constexpr double kAmbientBand = 5;       // the module's reading this far from the room's

// Picks the kind's own text when it is set, otherwise the family's default, so that an empty
// HeaterTexts field falls back.
std::string Or(const std::string& own, std::string family) { return own.empty() ? family : own; }

// The text WaitModule is given for when the wait runs out; position "Front Det" gives "Timeout
// waiting temperature stability on Front Det modules".
std::string TimeoutText(const HeaterTexts& texts, const std::string& position) {
    return Or(texts.timeout, "Timeout waiting temperature stability on ") + position + " modules";
}

// Without a format, ProgressText builds the line from the prefix. With a format, the lambda
// formats the value by the pattern and appends the seconds left. It captures the prefix and the
// pattern by value, so it stays valid after this call returns.
Progress TemperatureProgress(const HeaterTexts& texts, const std::string& word, const std::string& format = "") {
    const std::string before = Or(texts.actual, "Act. " + word + " temp.:");
    if (format.empty()) return ProgressText(before, "\xBA" "C -");
    return [before, format](double value, int secondsLeft) {
        return before + FormatNumber(value, format) + " \xBA" "C -" + Str(secondsLeft) + " sec.";
    };
}

// Only the prefix and the position; each caller appends its own ending, either "is not
// regulating." or the cool-down text.
std::string NotRegulating(const HeaterTexts& texts, const std::string& word, const std::string& position) {
    return Or(texts.failure, "The temperature control of " + word + " ") + position;
}

// With no noHeaterText, the on-write goes through the generic Write and its failure handling. With
// one, the raw command is sent; any nonzero result puts that text in StatusText instead.
bool SwitchedOn(ProcedureRun& run, const HeaterCheck& check, ChannelId zone) {
    if (check.noHeaterText.empty()) return Write(run, On(zone));
    if (run.commands.Write(run.gc, ChannelOp::WriteOnState, run.side, zone.value, 1) == 0) return true;
    run.session.StatusText = check.noHeaterText;
    return false;
}

// The order is the stage's own writes, then the set-point, then switching on; each step
// short-circuits, so a failed write stops the stage before the heater is switched on. The zone is
// the check's heater unless the stage names another.
bool Regulates(ProcedureRun& run, const HeaterCheck& check, const HeaterStage& stage) {
    Session& s = run.session;
    const ChannelId zone = stage.zone.value_or(check.heater);
    if (!Apply(run, stage.before) || !Write(run, Set(zone, stage.setpoint)) || !SwitchedOn(run, check, zone))
        return false;
    s.StatusText = Or(stage.texts.waiting, kWaitingText);
    const SettleResult settled =
        WaitModule(run, zone, {check.samples, check.tolerance, stage.timeoutSeconds},
                   TemperatureProgress(stage.texts, check.word, check.temperatureFormat),
                   TimeoutText(stage.texts, check.position));
    // An unsettled wait returns false and leaves StatusText as WaitModule left it.
    if (!settled.settled()) return false;
    // Both window bounds are inclusive: with low 145 and high 155, a settled 155.0 passes and
    // 155.1 fails.
    if (settled.value >= stage.low && settled.value <= stage.high) return true;
    s.StatusText = NotRegulating(stage.texts, check.word, check.position) + " is not regulating.";
    return false;
}

// The shared builder for the three temperature questions. The unit sits in the input label, so the
// unit field stays empty, and typed text is limited to 8 characters.
ValueRequest TemperatureRequest(std::string initial, std::string caption, std::string label, double min,
                                double max) {
    ValueRequest request;
    request.initial = std::move(initial);
    request.caption = std::move(caption);
    request.generalLabel = std::move(label);
    request.inputLabel = "Temperature (\xBA" "C):";
    request.unit = "";
    request.min = min;
    request.max = max;
    request.maxLength = 8;
    return request;
}

// The only question that is repeated. It offers 70 to 350 °C with 70 preset and returns at the
// first accepted reply.
bool AskTemperature(ProcedureRun& run, double& value) {
    const ValueRequest request = TemperatureRequest("70", "Temperature to calibrate",
                                                    "Please enter the temperature you want to calibrate", 70, 350);
    // The loop ends after kMaxCancels refused replies or as soon as Escape is pressed; either way
    // the calibration is reported as cancelled.
    for (int asked = 0; asked < kMaxCancels && !run.session.EscPressed; ++asked) {
        const ValueReply reply = run.session.op.EnterValue(request);
        if (reply.accepted) {
            value = reply.value;
            return true;
        }
    }
    run.session.StatusText = "Cancelled by the user";
    return false;
}

// Asked once, with the target preset. The accepted range is the target ± 10, so a target of 200
// allows 190 to 210.
bool AskExternal(ProcedureRun& run, double target, double& value) {
    const ValueReply reply = run.session.op.EnterValue(
        TemperatureRequest(PlainNumber(target), "Actual Temperature Read",
                           "Please enter the temperature you measure with external T meter.", target - 10,
                           target + 10));
    if (!reply.accepted) {
        run.session.StatusText = "Cancelled by the user";
        return false;
    }
    value = reply.value;
    return true;
}

// Asked once, with 25 preset, inside 15 to 35 °C.
bool AskAmbient(ProcedureRun& run, double& value) {
    const ValueReply reply = run.session.op.EnterValue(TemperatureRequest(
        Str(kAmbientSetpoint), "Actual Ambient Temperature Read",
        "Please enter the temperature you measure with external T meter in Ambient.",
        kAmbientSetpoint - kAmbientSpan, kAmbientSetpoint + kAmbientSpan));
    if (!reply.accepted) {
        run.session.StatusText = "Cancelled by the user";
        return false;
    }
    value = reply.value;
    return true;
}

// The failure text shared by both round checks, the distance from the target and the distance from
// the room's reading.
std::string CoolDownText(const HeaterOffsetCalibration& c) {
    return NotRegulating(c.texts, c.word, c.position) + " is not regulating or cool down too long.";
}

// One round at the offset; the module's stable temperature in `module`.
bool SettleAtOffset(ProcedureRun& run, const HeaterOffsetCalibration& c, double offset, double target,
                    double& module) {
    // Writes the offset, ParamA(heater, 0), the target and the switch-on in one Apply, in that
    // order, so that every round starts from the offset being tried.
    Session& s = run.session;
    if (!Apply(run, {{ChannelOp::WriteHeaterOffset, c.heater, offset}, ParamA(c.heater, 0), Set(c.heater, target),
                     On(c.heater)}))
        return false;
    s.StatusText = kWaitingText;
    const SettleResult settled = WaitModule(run, c.heater, c.stability, TemperatureProgress(c.texts, c.word),
                                            TimeoutText(c.texts, c.position));
    // The module's value is stored even when the wait did not settle, but callers use it only
    // after a true return.
    module = settled.value;
    return settled.settled();
}

// The external reading and the module's to compare them with: at the
// temperature asked for, or at ambient.
bool RoundReadings(ProcedureRun& run, const HeaterOffsetCalibration& c, double offset, double target,
                   double& module, double& external) {
    // The round needs a settled module before the operator is asked anything.
    if (!SettleAtOffset(run, c, offset, target, module)) return false;
    // For a named temperature, a module that settled more than 10 °C away from the target ends the
    // round; a target of 200 with the module at 188 fails.
    if (!c.ambient) {
        if (std::fabs(module - target) > 10) {
            run.session.StatusText = CoolDownText(c);
            return false;
        }
        return AskExternal(run, target, external);
    }
    // At ambient, the module is read again after the operator answers, so the comparison uses the
    // reading taken then rather than the one from the settle.
    if (!AskAmbient(run, external) || !ReadModuleActual(run, c.heater, module)) return false;
    if (std::fabs(module - external) <= kAmbientBand) return true;
    run.session.StatusText = CoolDownText(c);
    return false;
}

// The target is 25 °C at ambient, otherwise the operator's temperature. Each calibration starts
// from offset 0, whatever offset the module had before. The loop ends only when a round agrees or
// a round fails.
bool Calibrate(ProcedureRun& run, const HeaterOffsetCalibration& c) {
    double target = kAmbientSetpoint;
    if (!c.ambient && !AskTemperature(run, target)) return false;
    double offset = 0;
    for (;;) {
        double module = 0;
        double external = 0;
        if (!RoundReadings(run, c, offset, target, module, external)) return false;
        // Each round adds the remaining difference to the offset just tried, so the offset
        // accumulates across rounds until the readings agree.
        const OffsetRound round = NextHeaterOffset(offset, external, module);
        if (round.done) return true;
        offset = round.offset;
        run.session.StatusText = "T Offset value = " + Str(offset) + " \xBA" "C";
    }
}

}  // namespace

// Stages run in order and the first that fails returns -1. After them, only the set-point is
// changed, to the rest value; the heater is left switched on.
int CheckHeaterControl(ProcedureRun& run, const HeaterCheck& check) {
    for (const HeaterStage& stage : check.stages)
        if (!Regulates(run, check, stage)) return -1;
    // The rest set-point goes to the zone the last stage used, or to the check's heater when there
    // are no stages; with no stages the check only writes the rest set-point.
    const ChannelId last = check.stages.empty() ? check.heater : check.stages.back().zone.value_or(check.heater);
    return Write(run, Set(last, check.restSetpoint)) ? 0 : -1;
}

// The difference is compared in single precision, and a difference of exactly 0.5 counts as
// agreement. Otherwise the offset plus the difference is scaled by 10, 0.5 is added before Int,
// and the result is divided by 10. For example, offset 0, external 203.37 and module 200 give d
// 3.37, which scales to 34.2 before Int.
OffsetRound NextHeaterOffset(double offset, double external, double module) {
    const double d = external - module;
    // Single precision, as the readings arrive: 0.5 apart is close enough.
    if (std::fabs(static_cast<float>(d)) <= 0.5f) return {true, offset};
    return {false, Int((offset + d) * 10 + 0.5) / 10};
}

// A failed read of the current offset sets shared code 1 and stops before anything is written. A
// completed calibration sets code 10, which OutcomeOf treats as finished.
void RunHeaterOffsetCalibration(ProcedureRun& run, const HeaterOffsetCalibration& calibration) {
    float previous = 0;
    const int heater = calibration.heater.value;
    if (run.commands.Read(run.gc, ChannelOp::ReadHeaterOffset, run.side, heater, previous) != 0) {
        SetErrorStatus(run.session, 1);
        return;
    }
    if (Calibrate(run, calibration)) {
        SetErrorStatus(run.session, 10);
        return;
    }
    // A stopped calibration must not leave a half-found offset behind.
    const std::string text = run.session.StatusText;
    run.commands.Write(run.gc, ChannelOp::WriteHeaterOffset, run.side, heater, previous);
    run.session.StatusText = text;
}

}  // namespace benchcal
