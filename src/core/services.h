#pragma once
// The small services every procedure relies on: the wait, error texts by
// code, the abort question, the debug log and file checks.
#include "core/session.h"

#include <string>

namespace benchcal {

// Returns after ms milliseconds of the session's clock. Windows stay alive
// and timers run meanwhile; the wait costs almost no CPU. A wait that
// crosses midnight starts again from the new time with the full duration.
void WaitMs(Session& session, int ms);

// Seconds passed on the session's clock since `last`, which becomes now; a
// turn of the day counts as no time. For time-outs kept across waits.
double SecondsSince(Session& session, double& last);

// The texts of the shared error codes; code 1 is also shown to the operator.
std::string ErrorStatusText(int code);
void SetErrorStatus(Session& session, int code);

// Escape in a procedure window: while a procedure runs, asks whether to
// stop and sets EscPressed on OK.
void ConfirmEscape(Session& session);

void DebugLog(Session& session, const std::string& label, const std::string& first,
              const std::string& second, const std::string& third);

bool FileExists(const std::string& path);

}  // namespace benchcal
