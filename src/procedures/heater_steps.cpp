#include "procedures/heater_steps.h"

#include <cmath>

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"

namespace benchcal {

namespace {

// Nobody cancels a question this often on purpose: the bench is unattended.
constexpr int kMaxCancels = 10;
constexpr char kWaitingText[] = "Waiting temperature stability of the module.";

std::string TimeoutText(const std::string& position) {
    return "Timeout waiting temperature stability on " + position + " modules";
}

Progress TemperatureProgress(const std::string& word) {
    return ProgressText("Act. " + word + " temp.:", "\xBA" "C -");
}

bool SwitchedOn(ProcedureRun& run, const HeaterCheck& check) {
    if (check.noHeaterText.empty()) return Write(run, On(check.heater));
    if (run.commands.Write(run.gc, ChannelOp::WriteOnState, run.side, check.heater.value, 1) == 0) return true;
    run.session.StatusText = check.noHeaterText;
    return false;
}

bool Regulates(ProcedureRun& run, const HeaterCheck& check, const HeaterStage& stage) {
    Session& s = run.session;
    if (!Write(run, Set(check.heater, stage.setpoint)) || !SwitchedOn(run, check)) return false;
    s.StatusText = kWaitingText;
    const SettleResult settled =
        WaitModule(run, check.heater, {check.samples, check.tolerance, stage.timeoutSeconds},
                   TemperatureProgress(check.word), TimeoutText(check.position));
    if (!settled.settled()) return false;
    if (settled.value >= stage.low && settled.value <= stage.high) return true;
    s.StatusText = "The temperature control of " + check.word + " " + check.position + " is not regulating.";
    return false;
}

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

bool AskTemperature(ProcedureRun& run, double& value) {
    const ValueRequest request = TemperatureRequest("70", "Temperature to calibrate",
                                                    "Please enter the temperature you want to calibrate", 70, 350);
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

// One round at the offset; the module's stable temperature in `module`.
bool SettleAtOffset(ProcedureRun& run, const HeaterOffsetCalibration& c, double offset, double target,
                    double& module) {
    Session& s = run.session;
    if (!Apply(run, {{ChannelOp::WriteHeaterOffset, c.heater, offset}, ParamA(c.heater, 0), Set(c.heater, target),
                     On(c.heater)}))
        return false;
    s.StatusText = kWaitingText;
    const SettleResult settled =
        WaitModule(run, c.heater, c.stability, TemperatureProgress(c.word), TimeoutText(c.position));
    if (!settled.settled()) return false;
    module = settled.value;
    if (module >= target - 10 && module <= target + 10) return true;
    s.StatusText =
        "The temperature control of " + c.word + " " + c.position + " is not regulating or cool down too long.";
    return false;
}

bool Calibrate(ProcedureRun& run, const HeaterOffsetCalibration& c) {
    double target = 0;
    if (!AskTemperature(run, target)) return false;
    double offset = 0;
    for (;;) {
        double module = 0;
        double external = 0;
        if (!SettleAtOffset(run, c, offset, target, module) || !AskExternal(run, target, external)) return false;
        const OffsetRound round = NextHeaterOffset(offset, external, module);
        if (round.done) return true;
        offset = round.offset;
        run.session.StatusText = "T Offset value = " + Str(offset) + " \xBA" "C";
    }
}

}  // namespace

int CheckHeaterControl(ProcedureRun& run, const HeaterCheck& check) {
    for (const HeaterStage& stage : check.stages)
        if (!Regulates(run, check, stage)) return -1;
    return Write(run, Set(check.heater, check.restSetpoint)) ? 0 : -1;
}

OffsetRound NextHeaterOffset(double offset, double external, double module) {
    const double d = external - module;
    // Single precision, as the readings arrive: 0.5 apart is close enough.
    if (std::fabs(static_cast<float>(d)) <= 0.5f) return {true, offset};
    return {false, Int((offset + d) * 10 + 0.5) / 10};
}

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
