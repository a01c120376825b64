#pragma once
// The zero check both reference meters make before a calibration: wait for a
// stable reading with nothing flowing and compare it with the allowed zero.
#include "core/session.h"

#include <functional>
#include <string>

namespace benchcal {

struct ZeroCheck {
    int samples;               // stability window
    double tolerance;          // stability tolerance
    double timeoutSeconds;
    double limit;              // largest zero allowed
    bool bothSigns;            // |reading| against the limit; else negatives pass
    int errorCode;             // shared error text of a failed reading
    const char* progressHead;  // status line: head + reading + unit + seconds left
    const char* unit;
    const char* timeoutText;
    const char* outOfToleranceText;
};

// 0 when the settled zero is within the limit; -1 on a failed reading, a zero
// out of tolerance, the time-out or Escape.
int RunZeroCheck(Session& session, const ZeroCheck& check,
                 const std::function<bool(double&)>& read);

}  // namespace benchcal
