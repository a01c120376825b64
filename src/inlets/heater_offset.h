#pragma once
// The heater temperature-offset calibration against a temperature the
// operator reads on an external meter (SSL-type kinds and PTV).
#include "inlets/inlet_run.h"

namespace benchcal {

// StatusText ends "Finished." or with the reason it stopped; on any stop
// but success the module gets its previous offset back.
void CalibrateHeaterOffset(InletRun& run);

// The offset after a round: unchanged (done) when the external reading is
// within 0.5 °C of the module, else the difference added, to a tenth.
struct OffsetRound {
    bool done = true;
    double offset = 0;
};
OffsetRound NextHeaterOffset(double offset, double external, double module);

}  // namespace benchcal
