#include "core/settle.h"

#include "core/services.h"

#include <algorithm>
#include <cmath>

namespace benchcal {

SettleResult WaitUntilStable(Session& session, const SettleSpec& spec, StabilityWindow& window) {
    session.Countdown = spec.timeoutSeconds;
    double left = spec.timeoutSeconds;
    double last = session.clock.SecondsOfDay();
    // Cleared here rather than by the first test in the loop, which would
    // spend the first reading on the reset.
    window.Clear(spec.samples);
    SettleResult result;
    for (;;) {
        if (session.EscPressed) {
            result.outcome = SettleOutcome::Aborted;
            return result;
        }
        if (session.Countdown <= 0) {
            session.StatusText = spec.timeoutText;
            result.outcome = SettleOutcome::TimedOut;
            return result;
        }
        session.clock.ProcessEvents();
        WaitMs(session, 500);
        left -= SecondsSince(session, last);
        session.Countdown = std::max(0.0, std::min(session.Countdown, left));
        if (!spec.read(result.value)) {
            result.outcome = SettleOutcome::ReadFailed;
            return result;
        }
        if (IsStable(session, result.value, window, spec.samples, spec.tolerance)) {
            result.outcome = SettleOutcome::Settled;
            return result;
        }
        if (spec.progress)
            session.StatusText =
                spec.progress(result.value, static_cast<int>(std::floor(session.Countdown)));
    }
}

SettleResult WaitUntilStable(Session& session, const SettleSpec& spec) {
    StabilityWindow window;
    return WaitUntilStable(session, spec, window);
}

}  // namespace benchcal
