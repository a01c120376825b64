#pragma once
// The heater temperature-offset calibration against a temperature the
// operator reads on an external meter (SSL-type kinds and PTV).
#include "inlets/inlet_run.h"
#include "procedures/heater_steps.h"

namespace benchcal {

// StatusText ends "Finished." or with the reason it stopped; on any stop
// but success the module gets its previous offset back.
void CalibrateHeaterOffset(InletRun& run);

}  // namespace benchcal
