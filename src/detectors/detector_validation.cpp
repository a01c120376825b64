/*
 * Runs the valves leak check and the gas linearity check on a detector's gas channels, switching
 * the bench jig and waiting for stable flows. The leak check keeps a fixed order: baselines at
 * full scale with the supplies closed, then each supply opened against its switched-off channel,
 * then every channel checked for regulation. The linearity check lets RunGasPass take the points
 * and copies each into the record block of the channel's slot. Any failing step returns -1 with
 * its reason in StatusText.
 */
#include "detectors/detector_validation.h"

#include <cmath>
#include <vector>

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "detectors/gas_pass.h"
#include "procedures/table_swap.h"

namespace benchcal {

namespace {

// Readings WaitReading takes within the tolerance before a flow counts as stable.
constexpr int kLeakSamples = 10;
constexpr int kExhaustPauseMs = 1000;
constexpr int kSwitchedOffSlot = 3;  // the make-up (or only) channel ends off

// Waits until the channel's flow is stable; the stable flow in `flow`.
bool StableFlow(DetectorRun& run, const GasChannelProfile& gas, double tolerance, const std::string& text,
                double& flow, double seconds = 0) {
    const Progress progress = [text](double value, int) { return text + Str(value); };
    // A seconds of 0 or less falls back to the profile's leak wait; flow receives the last value
    // even when settling timed out.
    const double wait = seconds > 0 ? seconds : run.profile.leak.waitSeconds;
    const SettleResult settled = WaitReading(run, ModuleReader(run, gas.channel), {kLeakSamples, tolerance, wait},
                                             progress, gas.leak.timeoutText + DetectorSideText(run.side));
    flow = settled.value;
    return settled.settled();
}

bool Within(DetectorRun& run, double flow, double expected, double limit, const std::string& failure,
            bool riseOnly = false) {
    // With riseOnly only a flow above expected can fail: expected 0.2 and limit 0.5 pass a flow of
    // -3 but fail 0.8 (off 0.6); otherwise the absolute difference is compared.
    const double off = riseOnly ? flow - expected : std::fabs(flow - expected);
    if (off <= limit) return true;
    run.session.StatusText = failure + DetectorSideText(run.side);
    return false;
}

// Supplies closed and each channel at a low part of its full scale.
bool LeaveLow(DetectorRun& run, const std::vector<double>& fullScale) {
    const auto& gases = run.profile.gases;
    unsigned supplies = 0;
    // Every channel's supply is ORed into one mask, so a supply shared by channels appears once
    // and a single jig switch handles them all.
    for (const GasChannelProfile& gas : gases) supplies |= Valves({gas.supply});
    if (!SwitchJig(run, {0, supplies})) return false;
    for (std::size_t g = 0; g < gases.size(); ++g)
        if (!Write(run, Set(gases[g].channel, fullScale[g] * run.profile.leak.leaveFraction))) return false;
    return true;
}

}  // namespace

int CheckValvesLeak(DetectorRun& run) {
    Session& s = run.session;
    const auto& gases = run.profile.gases;
    const LeakCheckProfile& limits = run.profile.leak;
    s.StatusText = "Waiting the module is stable.....";
    if (!SwitchJig(run, jig_route::DetectorToExhaust(0))) return -1;
    std::vector<double> fullScale;
    // Index g means the same gas in fullScale, baseline and the profile throughout.
    for (const GasChannelProfile& gas : gases) fullScale.push_back(ReadSheetPoints(run, gas.sheet).fullScale);
    // Each channel gets parameter A of 0, is switched on and set to its full scale before the
    // baselines are read.
    for (std::size_t g = 0; g < gases.size(); ++g)
        if (!Apply(run, {ParamA(gases[g].channel, 0), On(gases[g].channel), Set(gases[g].channel, fullScale[g])}))
            return -1;
    // With every supply closed: what each channel reads with no gas.
    std::vector<double> baseline(gases.size());
    for (std::size_t g = 0; g < gases.size(); ++g)
        if (!StableFlow(run, gases[g], gases[g].leak.baselineTolerance, gases[g].leak.baselineText, baseline[g],
                        limits.baselineSeconds))
            return -1;
    // All channels are off before any supply is opened, so each valve is tested closed.
    for (const GasChannelProfile& gas : gases)
        if (!Write(run, Off(gas.channel))) return -1;
    // Each closed valve against its open supply. Channels that share a
    // supply are each read: any of their valves may leak.
    for (std::size_t g = 0; g < gases.size(); ++g) {
        const GasChannelProfile& gas = gases[g];
        double flow = 0;
        // Opens only this gas's supply; its stable flow may exceed its baseline by at most
        // valveLimit, judged one-sided where the profile sets riseOnly.
        if (!SwitchJig(run, {Valves({gas.supply}), 0}) ||
            !StableFlow(run, gas, gas.leak.valveTolerance, gas.leak.valveText, flow) ||
            !Within(run, flow, baseline[g], limits.valveLimit, gas.leak.leakingText, limits.riseOnly))
            return -1;
    }
    // Only after every valve held are the channels switched on again, all at regulationFraction of
    // full scale: full scale 50 and fraction 0.5 give a target of 25.
    for (std::size_t g = 0; g < gases.size(); ++g)
        if (!Apply(run, {On(gases[g].channel), Set(gases[g].channel, fullScale[g] * limits.regulationFraction)}))
            return -1;
    for (std::size_t g = 0; g < gases.size(); ++g) {
        const GasChannelProfile& gas = gases[g];
        const double target = fullScale[g] * limits.regulationFraction;
        double flow = 0;
        // Regulation is judged both ways: with target 25 and limit 1, flows from 24 to 26 pass.
        if (!StableFlow(run, gas, gas.leak.regulationTolerance, gas.leak.regulationText, flow) ||
            !Within(run, flow, target, limits.regulationLimit, gas.leak.notRegulatingText))
            return -1;
    }
    // A leaveFraction of 0 or less skips this and leaves the channels on at the regulation
    // set-point.
    if (limits.leaveFraction > 0 && !LeaveLow(run, fullScale)) return -1;
    // An empty StatusText is the success signal the header promises.
    s.StatusText = "";
    return 0;
}

int CheckGasLinearity(DetectorRun& run, const GasChannelProfile& gas) {
    Session& s = run.session;
    // The record counts as unreported again, and the block is cleared so nothing from an earlier
    // pass stays in it.
    run.record.ReportMade = false;
    // Slots are 1-based: slot 1 fills Gas[0].
    auto& section = run.record.Gas[static_cast<std::size_t>(gas.slot - 1)];
    section = {};
    const SheetPoints points = ReadSheetPoints(run, gas.sheet);
    // Stores point k's target, module flow and reference reading at index k of the block.
    const auto taken = [&section](int k, const PassPoint& point) {
        section.Set[static_cast<std::size_t>(k)] = static_cast<float>(point.target);
        section.Module[static_cast<std::size_t>(k)] = static_cast<float>(point.flow);
        section.Meter[static_cast<std::size_t>(k)] = static_cast<float>(point.reference);
    };
    // The session's SetpointFactor applies only where the channel's profile asks for it; otherwise
    // the factor is 1.
    if (!RunGasPass(run, gas, gas.linearity, points, gas.setpointFactor ? s.SetpointFactor : 1, taken)) return -1;
    section.FullScale = points.fullScale;
    section.Points = static_cast<std::int16_t>(points.count);
    // Only the make-up slot is switched off, by a direct on-state write of 0 through the command
    // set.
    if (gas.slot == kSwitchedOffSlot)
        run.commands.Write(run.gc, ChannelOp::WriteOnState, run.side, static_cast<int>(gas.channel), 0);
    // The outlet goes to the exhaust first, with an optional pause, then the flow meter valve is
    // switched; either switch failing returns -1.
    if (!SwitchJig(run, {Valves({jig_valve::kExhaust}), 0})) return -1;
    if (run.profile.settleBeforeExhaust) WaitMs(s, kExhaustPauseMs);
    return SwitchJig(run, {0, Valves({jig_valve::kFlowMeter})}) ? 0 : -1;
}

}  // namespace benchcal
