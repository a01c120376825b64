#pragma once
// The detector heater: the check that it regulates at 90 °C and 100 °C, and
// the calibration of its offset against an external meter.
#include "detectors/detector_run.h"

namespace benchcal {

// With factory meters the flow meter must answer first (the check needs it
// on). 0 with the heater left on at 90 °C, or -1 with the reason.
int CheckTemperatureControl(DetectorRun& run);

// StatusText ends "Finished." when the offset is accepted, otherwise with
// the reason; the previous offset is put back when it is not.
void CalibrateTemperatureOffset(DetectorRun& run);

}  // namespace benchcal
