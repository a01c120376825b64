/*
 * Runs one reference meter's zero check. The check's fields fill a SettleSpec for WaitUntilStable,
 * and a settled value is compared with the limit. The comparison uses the absolute value when
 * bothSigns is set.
 */
#include "bench/zero_check.h"

#include "core/numtext.h"
#include "core/services.h"
#include "core/settle.h"

#include <cmath>

namespace benchcal {

int RunZeroCheck(Session& session, const ZeroCheck& check,
                 const std::function<bool(double&)>& read) {
    SettleSpec settle;
    settle.samples = check.samples;
    settle.tolerance = check.tolerance;
    settle.timeoutSeconds = check.timeoutSeconds;
    settle.timeoutText = check.timeoutText;
    settle.read = read;
    // The lambda captures check by reference, and settle is local, so it is used only during the
    // wait below.
    settle.progress = [&check](double value, int secondsLeft) {
        return check.progressHead + Str(value) + " " + check.unit + " -" + Str(secondsLeft) +
               " sec.";
    };
    const SettleResult result = WaitUntilStable(session, settle);
    switch (result.outcome) {
    case SettleOutcome::Settled:
        // Without bothSigns, a reading of -2 against a limit of 0.5 passes; with it, |-2| = 2
        // fails.
        if ((check.bothSigns ? std::fabs(result.value) : result.value) <= check.limit)
            return 0;
        session.StatusText = check.outOfToleranceText;
        return -1;
    case SettleOutcome::ReadFailed:
        // The failed reading's own step text would still show progress.
        SetErrorStatus(session, check.errorCode);
        return -1;
    default:
        // Escape is an abort, never an accepted zero.
        return -1;
    }
}

}  // namespace benchcal
