#pragma once
// The Calibrate and Validate entries of the detector kinds, and the task
// that ends both: the linearity checks and the report.
#include "detectors/detector_run.h"

namespace benchcal {

// Runs the ticked tasks (TaskSelection) in the program's order; the first
// that fails ends the run with its text. StatusText ends "Finished." when
// every task passed and every file was written.
void CalibrateDetector(DetectorRun& run);

// Temperature control, the valves leak check (factory meters only) and
// the linearity checks with the report.
void ValidateDetector(DetectorRun& run);

// The gas linearity checks and, with factory meters, the signal
// converter's; then the report is filled and saved. 0 once the report was
// saved.
int LinearityAndReport(DetectorRun& run);

}  // namespace benchcal
