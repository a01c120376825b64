#include "inlets/heater_offset.h"

#include <cmath>

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "procedures/steps.h"

namespace benchcal {

namespace {

using C = InletChannel;
// Nobody cancels a question this often on purpose: the bench is unattended.
constexpr int kMaxCancels = 10;

bool AskTemperature(InletRun& run, double& value) {
    ValueRequest request;
    request.initial = "70";
    request.caption = "Temperature to calibrate";
    request.generalLabel = "Please enter the temperature you want to calibrate";
    request.inputLabel = "Temperature (\xBA" "C):";
    request.unit = "";
    request.min = 70;
    request.max = 350;
    request.maxLength = 8;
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

bool AskExternal(InletRun& run, double target, double& value) {
    ValueRequest request;
    request.initial = PlainNumber(target);
    request.caption = "Actual Temperature Read";
    request.generalLabel = "Please enter the temperature you measure with external T meter.";
    request.inputLabel = "Temperature (\xBA" "C):";
    request.unit = "";
    request.min = target - 10;
    request.max = target + 10;
    request.maxLength = 8;
    const ValueReply reply = run.session.op.EnterValue(request);
    if (!reply.accepted) {
        run.session.StatusText = "Cancelled by the user";
        return false;
    }
    value = reply.value;
    return true;
}

// One round at the offset; the module's stable temperature in `module`.
bool SettleAtOffset(InletRun& run, double offset, double target, double& module) {
    Session& s = run.session;
    const std::string word = run.profile.word;
    const std::string pos = PositionText(run.side);
    if (!Apply(run, {{ChannelOp::WriteHeaterOffset, C::Heater, offset}, ParamA(C::Heater, 0), Set(C::Heater, target),
                     On(C::Heater)}))
        return false;
    s.StatusText = "Waiting temperature stability of the module.";
    const SettleResult settled = WaitModule(
        run, C::Heater, {run.profile.heaterOffsetWindow, run.profile.heaterOffsetTolerance, 300},
        ProgressText("Act. " + word + " temp.:", "\xBA" "C -"), "Timeout waiting temperature stability on " + pos + " modules");
    if (!settled.settled())
        return false;
    module = settled.value;
    if (module >= target - 10 && module <= target + 10)
        return true;
    s.StatusText = "The temperature control of " + word + " " + pos + " is not regulating or cool down too long.";
    return false;
}

bool Calibrate(InletRun& run) {
    double target = 0;
    if (!AskTemperature(run, target))
        return false;
    double offset = 0;
    for (;;) {
        double module = 0;
        double external = 0;
        if (!SettleAtOffset(run, offset, target, module) || !AskExternal(run, target, external))
            return false;
        const OffsetRound round = NextHeaterOffset(offset, external, module);
        if (round.done)
            return true;
        offset = round.offset;
        run.session.StatusText = "T Offset value = " + Str(offset) + " \xBA" "C";
    }
}

}  // namespace

OffsetRound NextHeaterOffset(double offset, double external, double module) {
    const double d = external - module;
    // Single precision, as the readings arrive: 0.5 apart is close enough.
    if (std::fabs(static_cast<float>(d)) <= 0.5f)
        return {true, offset};
    return {false, Int((offset + d) * 10 + 0.5) / 10};
}

void CalibrateHeaterOffset(InletRun& run) {
    float previous = 0;
    if (InletRead(run.gc, run.profile.family, ChannelOp::ReadHeaterOffset, C::Heater, run.side, previous) != 0) {
        SetErrorStatus(run.session, 1);
        return;
    }
    if (Calibrate(run)) {
        SetErrorStatus(run.session, 10);
        return;
    }
    // A stopped calibration must not leave a half-found offset behind.
    const std::string text = run.session.StatusText;
    InletWrite(run.gc, run.profile.family, ChannelOp::WriteHeaterOffset, C::Heater, run.side, previous);
    run.session.StatusText = text;
}

}  // namespace benchcal
