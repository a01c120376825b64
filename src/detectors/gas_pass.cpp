/*
 * Runs one pass over a gas channel's set-points. RunGasPass routes the channel's supply to the
 * exhaust and applies the cleaning setup at the highest set-point. It watches the module's flow
 * for the cleaning time and checks it against the target, then moves the outlet onto the flow
 * meter, re-arming the channel where the profile says. TakePoint then sets each target, waits for
 * the module to settle, checks the deviation and reads the averaged meter. Each helper returns
 * false at the first failed step.
 */
#include "detectors/gas_pass.h"

#include <cmath>

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"

namespace benchcal {

namespace {

// The time the channel stays off at the lowest set-point before it is switched on again.
constexpr int kRearmPauseMs = 3000;

// The channel on at the highest set-point, the kind's other channels off
// (lower number first).
Writes CleaningSetup(const DetectorRun& run, const GasChannelProfile& gas, double highest) {
    // The set-point is in the list before On, so it is already written when the channel comes on.
    Writes writes{Set(gas.channel, highest), On(gas.channel)};
    for (const GasChannelProfile& other : run.profile.gases)
        if (other.channel != gas.channel) writes.push_back(Off(other.channel));
    writes.push_back(ParamA(gas.channel, gas.paramA));
    writes.push_back(ParamB(gas.channel, 1));
    return writes;
}

Progress FlowProgress(const std::string& prefix, double target, const GasChannelProfile& gas) {
    return ProgressText(prefix + Str(target) + gas.actualLabel, " ml/min -");
}

bool Reached(DetectorRun& run, double flow, double target, const GasChannelProfile& gas, const std::string& missed) {
    // Example: target 50 with an allowed deviation of 0.5 passes at 50.4 and fails at 50.6. On
    // failure the missed text and the side text become StatusText.
    if (SetpointReached(flow, target, gas.allowedDeviation)) return true;
    run.session.StatusText = missed + DetectorSideText(run.side);
    return false;
}

bool TakePoint(DetectorRun& run, const GasChannelProfile& gas, const GasPass& pass, double target, PassPoint& point) {
    const GasPassTexts& texts = pass.texts;
    if (!Write(run, Set(gas.channel, target))) return false;
    const SettleResult settled = WaitModule(run, gas.channel, pass.point, FlowProgress(texts.pointPrefix, target, gas),
                                            texts.timeout + DetectorSideText(run.side));
    if (!settled.settled() || !Reached(run, settled.value, target, gas, texts.missedAtPoint)) return false;
    double reading = 0;
    if (!ReadMeter(run, kAveragedFlowMeter, reading)) return false;
    // Only the meter reading gets the helium factor; flow keeps the module's settled value.
    point = {target, settled.value, HeliumCorrected(run.session, gas, reading)};
    return true;
}

bool Rearmed(DetectorRun& run, const GasChannelProfile& gas, double lowest) {
    // The off/on cycle happens at the lowest set-point, with a 3 s pause in between.
    if (!Apply(run, {Set(gas.channel, lowest), Off(gas.channel)})) return false;
    WaitMs(run.session, kRearmPauseMs);
    return Write(run, On(gas.channel));
}

// The outlet onto the flow meter for the points, the channel re-armed
// before or after where it must be.
bool ReadyForPoints(DetectorRun& run, const GasChannelProfile& gas, double lowest) {
    // In BeforeOutlet, a failed re-arm short-circuits the &&, so the jig is never switched; None
    // leaves the switch and takes the plain route below.
    switch (gas.rearm) {
    case GasRearm::AfterOutlet:
        return SwitchJig(run, jig_route::kOutletsToFlowMeter) && Rearmed(run, gas, lowest);
    case GasRearm::BeforeOutlet:
        return Rearmed(run, gas, lowest) && SwitchJig(run, jig_route::kOutletsToFlowMeter);
    case GasRearm::None:
        break;
    }
    return SwitchJig(run, jig_route::kOutletsToFlowMeter);
}

}  // namespace

double HeliumCorrected(const Session& session, const GasChannelProfile& gas, double reading) {
    // Example: with the flag set, a factor of 1.4 and a reading of 10 give 14; without the flag
    // the reading is returned as it is.
    return session.UseHeliumForAllDetGas ? reading * gas.heliumFactor : reading;
}

bool SetpointReached(double flow, double target, double allowedDeviation) {
    // The bound is inclusive: with target 100 and deviation 2, a flow of 102 passes and 102.1
    // fails.
    return std::fabs(flow - target) <= allowedDeviation;
}

bool RunGasPass(DetectorRun& run, const GasChannelProfile& gas, const GasPass& pass, const SheetPoints& points,
                double factor, const std::function<void(int index, const PassPoint& point)>& taken) {
    Session& s = run.session;
    // An empty sheet fails before any valve moves, and also guards the count - 1 index below.
    if (points.count == 0 || !SwitchJig(run, jig_route::DetectorToExhaust(Valves({gas.supply})))) return false;
    // The last set-point is treated as the highest (it is used for cleaning) and the first as the
    // lowest (it is used for re-arming).
    const double highest = points.setpoints[points.count - 1];
    s.StatusText = pass.texts.firstWaiting;
    if (!Apply(run, CleaningSetup(run, gas, highest))) return false;
    s.StatusText = pass.texts.cleaningWaiting;
    double flow = 0;
    if (!Watch(run, pass.cleaningSeconds, ModuleReader(run, gas.channel),
               FlowProgress(pass.texts.cleaningPrefix, highest, gas), flow) ||
        !Reached(run, flow, highest, gas, pass.texts.missedAfterCleaning) ||
        !ReadyForPoints(run, gas, points.setpoints[0]))
        return false;
    for (int k = 0; k < points.count; ++k) {
        PassPoint point{};
        // factor scales only the measured targets, not the cleaning flow. taken is called only
        // after a point succeeds, so a failure midway leaves the earlier points already delivered.
        if (!TakePoint(run, gas, pass, points.setpoints[k] * factor, point)) return false;
        taken(k, point);
    }
    return true;
}

}  // namespace benchcal
