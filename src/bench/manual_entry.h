#pragma once
// A reference reading typed by the operator instead of read from a factory
// meter (field calibration).
#include "core/session.h"

#include <string>

namespace benchcal {

struct ManualReading {
    const char* caption;
    const char* generalLabel;
    const char* inputLabel;
    double min;
    double max;
};

// Asks until a number within the limits is confirmed. Cancel asks again, as
// the reading is needed to go on; the operator's Escape, or an operator that
// keeps cancelling (nobody at the bench), ends it with false and
// MeterErrorText of `failure` and the reason.
bool EnterReading(Session& session, const ManualReading& reading, const std::string& failure,
                  double& value);

// A meter reading must be a plain number: no unit glued to it, no garbage
// read as zero. Blanks and line breaks around it and a leading '+' are allowed.
bool ParseReading(std::string_view text, double& value);

}  // namespace benchcal
