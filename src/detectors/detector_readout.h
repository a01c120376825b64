#pragma once
// A detector's quantities read once, as its direct-command window shows
// them: the heater (and the FPD's second zone), the manifold, each gas
// channel, and the signal. For the command line's one-shot read and for
// anything else that lists a detector's state.
#include <optional>
#include <string>
#include <vector>

namespace benchcal {

class Instrument;

struct DetectorReading {
    std::string quantity;             // "Heater", "Hydrogen", "Signal", …
    std::string unit;                 // Latin-1 ("\xBA" "C", "ml/min", "pA", …)
    std::optional<float> setpoint;    // where the quantity has one and it answered
    std::optional<bool> on;           // where it can be switched
    std::optional<float> actual;      // nothing when the read failed
};

// The kind's gas channels by name, in channel order.
std::vector<std::string> DetectorGasNames(int kind);
// The unit of the kind's signal level.
std::string DetectorSignalUnit(int kind);

// Every quantity of the kind at the position; empty for a code with no
// command set.
std::vector<DetectorReading> ReadDetectorOnce(Instrument& gc, int kind, int side);

}  // namespace benchcal
