#pragma once
// The wait every procedure step makes: sample a reading every half second
// until it has settled, the step's time runs out, or the operator aborts.
#include "core/session.h"
#include "core/stability.h"

#include <functional>
#include <string>

namespace benchcal {

struct SettleSpec {
    int samples = 10;             // stability window size N
    double tolerance = 0.1;       // largest allowed distance from the mean
    double timeoutSeconds = 60;   // loaded into Countdown
    // A stable reading counts only once more than this has passed (a point
    // that must be held for a while before it is taken).
    double minimumSeconds = 0;
    // Takes one reading; false when the reading failed (the step's caller
    // has already put its error text in StatusText).
    std::function<bool(double& reading)> read;
    // Status line while waiting, from the last reading and whole seconds left.
    std::function<std::string(double reading, int secondsLeft)> progress;
    std::string timeoutText;
};

enum class SettleOutcome { Settled, TimedOut, Aborted, ReadFailed };

struct SettleResult {
    SettleOutcome outcome = SettleOutcome::TimedOut;
    double value = 0;  // the last reading
    bool settled() const { return outcome == SettleOutcome::Settled; }
};

// Countdown is counted down by the procedure window's status pump; the wait
// also keeps its own account, so it ends on time even where no window runs.
SettleResult WaitUntilStable(Session& session, const SettleSpec& spec,
                             StabilityWindow& window);
SettleResult WaitUntilStable(Session& session, const SettleSpec& spec);

}  // namespace benchcal
