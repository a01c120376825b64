#pragma once
// The detector heater: the check that it regulates at the kind's stages
// (zone by zone where it has two), and the calibration of its offset against
// an external meter.
#include "detectors/detector_run.h"

namespace benchcal {

// With factory meters the flow meter must answer first (the check needs it
// on). 0 with the heater left on at its rest set-point, or -1 with the
// reason.
int CheckTemperatureControl(DetectorRun& run);

// Each zone in turn; StatusText ends "Finished." when every offset is
// accepted, otherwise with the reason the first zone stopped (its previous
// offset put back; the zones after it untouched).
void CalibrateTemperatureOffset(DetectorRun& run);

}  // namespace benchcal
