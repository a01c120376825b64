/*
 * Runs the kind-specific bench checks: the He-Saver restrictor test and the GSV sampling-valve
 * test. Each public test wraps a private step sequence. The steps set module channels through
 * Apply and Write, open and close jig valves through SwitchJig (first list opens, second closes),
 * and wait for meter or module readings to settle. A step sequence returns -1 at its first
 * failure. Results are judged against fixed kPa and ml/min limits.
 */
#include "inlets/kind_tests.h"

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "procedures/steps.h"

namespace benchcal {

namespace {

using namespace jig_route;
namespace valve = jig_valve;

using C = InletChannel;

// Shows the rise above base instead of the raw reading; for example, p 14.6 with base 2.1 shows
// "12.50 kPa -" and then the seconds.
Progress RiseText(std::string before, double base) {
    return [before = std::move(before), base](double p, int seconds) {
        return before + FormatNumber(p - base, "###0.00") + " kPa -" + Str(seconds) + " sec.";
    };
}

int RestrictorSteps(InletRun& run) {
    Session& s = run.session;
    const std::string pos = PositionText(run.side);
    s.StatusText = "Checking the He saver gas restrictors.....";
    if (!Apply(run, {On(C::Split), Set(C::Split, 100), On(C::Purge), Set(C::Purge, 5), Set(C::Pressure, 300),
                     On(C::Pressure), ParamA(C::Pressure, 0), ParamB(C::Pressure, 1), Set(C::HeSaverValve, 1)}))
        return -1;
    s.StatusText = "Waiting pressure stability of the module.";
    const Progress actual = ProgressText("Actual He-Saver Press.:", " kPa -");
    if (!WaitMeter(run, kPressureMeter, {10, 0.3, 180}, actual, "Timeout waiting pressure stability on " + pos)
             .settled())
        return -1;
    double base = 0;
    // The last reading of a 60 s watch becomes the base pressure; above 5 kPa the injector is
    // taken as not de-pressurised.
    if (!Watch(run, 60, MeterReader(run, kPressureMeter), actual, base))
        return -1;
    if (base > 5) {
        s.StatusText = "Something wrong, can't de-pressurize the injector.";
        return -1;
    }
    // Closes the channels and the He-Saver valve, shuts the purge, split and exhaust outlets and
    // opens the make-up supply, so the next 180 s rise comes through the low-flow restrictor.
    if (!Apply(run, {Off(C::Split), Off(C::Purge), Off(C::Pressure), Off(C::Pressure)}) ||
        !SwitchJig(run, {0, Valves({valve::kPurgeOut, valve::kSplitOut, valve::kExhaust})}) ||
        !Write(run, Set(C::HeSaverValve, 0)) || !SwitchJig(run, {Valves({valve::kMakeupIn}), 0}))
        return -1;
    double p = 0;
    if (!Watch(run, 180, MeterReader(run, kPressureMeter),
               RiseText("Checking He saver Low flow restrictor - Actual He-Saver Press.:", base), p))
        return -1;
    // For example, base 2.0 and p 3.5 give 1.5 kPa, which is inside the 0.5 to 2.2 band.
    const double low = p - base;
    if (const std::string problem = LowRestrictorProblem(low); !problem.empty()) {
        s.StatusText = problem;
        return -1;
    }
    run.record.RestrictorLow = static_cast<float>(low);
    // The high-flow rise is measured over 60 s with the valve reopened, starting from where the
    // low-flow watch ended.
    base = p;
    if (!Write(run, Set(C::HeSaverValve, 1)) ||
        !Watch(run, 60, MeterReader(run, kPressureMeter),
               RiseText("Checking He saver High flow restrictor - Actual He-Saver Press.:", base), p))
        return -1;
    const double high = p - base;
    if (const std::string problem = HighRestrictorProblem(high); !problem.empty()) {
        s.StatusText = problem;
        return -1;
    }
    run.record.RestrictorHigh = static_cast<float>(high);
    return 0;
}

int SamplingValveSteps(InletRun& run) {
    Session& s = run.session;
    const std::string pos = PositionText(run.side);
    const std::string timeout = "Timeout waiting pressure stability on " + pos;
    const Progress actual = ProgressText("Actual GSV Press.:", " kPa -");
    if (!SwitchJig(run, {0, Valves({valve::kSplitOut})}) || !Apply(run, {Off(C::Pressure), Off(C::Split)}))
        return -1;
    WaitMs(s, 1000);
    // Module pressure settles before and after purge is switched off, and the difference is the
    // loop's rise. For example, 200.0 then 204.0 gives 4.0, which passes the 3.5 threshold.
    const SettleResult before = WaitModule(run, C::Pressure, {10, 1, 120}, actual, timeout);
    if (!before.settled() || !Write(run, Off(C::Purge)))
        return -1;
    const SettleResult after = WaitModule(run, C::Pressure, {10, 1, 120}, actual, timeout);
    if (!after.settled())
        return -1;
    if (!SamplingLoopWorks(after.value - before.value)) {
        s.StatusText = "Sampling valve/loop not working properly on: " + pos + " modules";
        return -1;
    }
    // The purge-flow checks need factory meters; without them the test ends after the loop check.
    if (!s.UseFactoryMeters)
        return 0;
    const Progress flowText = ProgressText("Actual GSV Purge Flow:", " ml/min -");
    const std::string flowTimeout = "Timeout waiting purge flow stability on " + pos;
    if (!SwitchJig(run, {Valves({valve::kPurgeOut, valve::kFlowMeter}), Valves({valve::kSplitOut, valve::kExhaust})}) ||
        !Write(run, On(C::Purge)))
        return -1;
    const SettleResult open = WaitMeter(run, kFlowMeter, {10, 0.5, 60}, flowText, flowTimeout);
    if (!open.settled())
        return -1;
    // With the valve open, purge flow must reach 4 ml/min; in sampling it must fall to 2 or below.
    if (open.value < 4) {
        s.StatusText = "Purge flow of the valve is too low on: " + pos + " modules";
        return -1;
    }
    if (!Write(run, Off(C::Purge)))
        return -1;
    const SettleResult sampling = WaitMeter(run, kFlowMeter, {10, 0.5, 60}, flowText, flowTimeout);
    if (!sampling.settled())
        return -1;
    if (sampling.value > 2) {
        s.StatusText =
            "Purge flow of the valve is wrong, it should go to zero when in sampling on: " + pos + " modules";
        return -1;
    }
    return 0;
}

}  // namespace

// An empty string means the rise is inside the band (0.5 to 2.2 kPa closed, 10 to 25 kPa open);
// values exactly on a bound pass.
std::string LowRestrictorProblem(double kPa) {
    if (kPa > 2.2)
        return "Something wrong, too much flow when the He saver valve is closed.";
    if (kPa < 0.5)
        return "Something wrong, the flow is too low when the He saver valve is closed.";
    return "";
}

std::string HighRestrictorProblem(double kPa) {
    if (kPa > 25)
        return "Something wrong, too much flow when the He saver valve is Open.";
    if (kPa < 10)
        return "Something wrong, flow is too low when the He saver valve is Open.";
    return "";
}

bool SamplingLoopWorks(double rise) { return rise >= 3.5; }

int TestHeSaverRestrictors(InletRun& run) {
    if (!SwitchJig(
            run, {Valves({valve::kPurgeOut, valve::kSplitOut, valve::kExhaust}),
                  Valves({valve::kCarrierIn, valve::kHydrogenIn, valve::kAirIn, valve::kMakeupIn, valve::kFlowMeter})}))
        return -1;
    // Without factory meters the restrictor steps are skipped, and the test passes once the jig is
    // restored.
    const int result = run.session.UseFactoryMeters ? RestrictorSteps(run) : 0;
    // The outlets open again whatever the test found; a failure here must
    // not hide the test's own text.
    const std::string text = run.session.StatusText;
    const bool restored = SwitchJig(run, {0, Valves({valve::kCarrierIn, valve::kMakeupIn})}) &&
                          Apply(run, {On(C::Purge), On(C::Split), Off(C::Pressure), Set(C::Split, 300)}) &&
                          SwitchJig(run, {Valves({valve::kPurgeOut, valve::kSplitOut, valve::kExhaust}), 0});
    if (result != 0)
        run.session.StatusText = text;
    // A failed restore returns -1 even after a passing test.
    return restored ? result : -1;
}

int TestGsvSamplingValve(InletRun& run) {
    if (SamplingValveSteps(run) != 0)
        return -1;
    // The restoring switches run only after a passing test; a failed test returns at once with the
    // jig as its steps left it.
    return SwitchJig(run,
                     {Valves({valve::kPurgeOut, valve::kSplitOut, valve::kExhaust}), Valves({valve::kFlowMeter})}) &&
                   Apply(run, {Off(C::Pressure), On(C::Split), Set(C::Split, 300)})
               ? 0
               : -1;
}

}  // namespace benchcal
