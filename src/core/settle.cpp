#include "core/settle.h"

#include "core/services.h"

#include <algorithm>
#include <cmath>

namespace benchcal {

namespace {

// A plot needs no more than the last few minutes of a wait.
constexpr std::size_t kTracePoints = 1200;

// Publishes the wait's readings in the session while it runs.
class WaitTraceScope {
public:
    WaitTraceScope(Session& session, const SettleSpec& spec) : trace_(session.CurrentWait) {
        trace_ = {true, spec.samples, spec.tolerance, session.clock.SecondsOfDay(), {}};
    }
    ~WaitTraceScope() { trace_.active = false; }
    WaitTraceScope(const WaitTraceScope&) = delete;
    WaitTraceScope& operator=(const WaitTraceScope&) = delete;

    void Add(double secondsOfDay, double value) {
        if (trace_.points.size() >= kTracePoints)
            trace_.points.erase(trace_.points.begin(), trace_.points.begin() + kTracePoints / 4);
        // A wait across midnight counts on.
        double t = secondsOfDay - trace_.startSeconds;
        if (t < 0)
            t += 86400;
        trace_.points.emplace_back(t, value);
    }

private:
    Session::WaitTrace& trace_;
};

}  // namespace

SettleResult WaitUntilStable(Session& session, const SettleSpec& spec, StabilityWindow& window) {
    session.Countdown = spec.timeoutSeconds;
    double left = spec.timeoutSeconds;
    double last = session.clock.SecondsOfDay();
    // Cleared here rather than by the first test in the loop, which would
    // spend the first reading on the reset.
    window.Clear(spec.samples);
    WaitTraceScope trace(session, spec);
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
        trace.Add(session.clock.SecondsOfDay(), result.value);
        const bool heldLongEnough = spec.minimumSeconds <= 0 || spec.timeoutSeconds - left > spec.minimumSeconds;
        if (IsStable(session, result.value, window, spec.samples, spec.tolerance) && heldLongEnough) {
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
