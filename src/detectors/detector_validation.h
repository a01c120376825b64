#pragma once
// Detector validation checks: the valves leak check (each closed
// proportional valve must hold, each channel must regulate) and the gas
// linearity check that measures a channel against the external flow meter
// for the report.
#include "detectors/detector_profile.h"
#include "detectors/detector_run.h"

namespace benchcal {

// 0 with an empty StatusText (every channel left on at its regulation
// set-point, or low with its supply closed where the kind says), or -1
// with the reason.
int CheckValvesLeak(DetectorRun& run);

// 0 with the channel's points in the record's gas block; -1 with the
// reason. The make-up slot ends switched off, the others at their last
// point; the outlet goes back to the exhaust.
int CheckGasLinearity(DetectorRun& run, const GasChannelProfile& gas);

}  // namespace benchcal
