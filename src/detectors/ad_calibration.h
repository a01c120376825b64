#pragma once
// The detector's signal converter against the bench's current (or voltage)
// source: the fitting that measures the converter frequency at known
// currents and writes the correction polynomial, and the linearity check
// that compares the level the module reports with what is fed in. Both
// store their points in the run's record.
#include "detectors/detector_profile.h"
#include "detectors/detector_run.h"

namespace benchcal {

// The frequency the design gives a current: 1 MHz at the design current and
// 0.5 MHz more per decade.
double ExpectedFrequency(const AdProfile& ad, double current);

// One point of the fit: its x (measured or expected frequency in MHz, as
// the kind fits) and the ratio expected / measured.
struct AdFitPoint {
    double x;
    double ratio;
};
AdFitPoint FitPointOf(const AdProfile& ad, double expected, double measured);

// Whether a level is within the point's limit of what was fed in.
bool LevelWithinLimit(const AdProfile& ad, const AdPoint& point, double level);

// 0 with the coefficients in the module and the record; -1 with the reason
// in StatusText, the source output off and the module's polynomial as it
// was.
int CalibrateAdFitting(DetectorRun& run);

// 0 once every point was measured, passed or not (the record tells);
// -1 with the reason in StatusText and the source output off.
int CheckAdLinearity(DetectorRun& run);

}  // namespace benchcal
