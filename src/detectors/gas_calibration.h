#pragma once
// The calibration of a detector gas channel against the external flow
// meter: the module works on the sheet's linear table while the points are
// measured, and takes the fitted table when the fit holds.
#include "detectors/detector_profile.h"
#include "detectors/detector_run.h"

namespace benchcal {

// 0 when the channel was calibrated (left on at the lowest set-point, the
// outlet back on the exhaust); -1 with the reason in StatusText and the
// module's own table put back.
int CalibrateGasChannel(DetectorRun& run, const GasChannelProfile& gas);

}  // namespace benchcal
