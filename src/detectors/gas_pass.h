#pragma once
// One pass over a detector gas channel's set-points, as the calibration and
// the linearity check both make it: the channel alone on its supply, its
// path cleaned at the highest set-point, then each point held until the
// module's flow is stable and the external meter read.
#include <functional>

#include "detectors/detector_profile.h"
#include "detectors/detector_run.h"
#include "procedures/table_swap.h"

namespace benchcal {

struct PassPoint {
    double target;     // ml/min asked of the module
    double flow;       // the module's stable flow
    double reference;  // the meter's reading, with the helium factor
};

// factor multiplies each set-point (the cleaning runs at the sheet's
// highest). `taken` receives each point in order. False with the reason in
// StatusText (unchanged on Escape); the outlet is left on the flow meter
// after success.
bool RunGasPass(DetectorRun& run, const GasChannelProfile& gas, const GasPass& pass, const SheetPoints& points,
                double factor, const std::function<void(int index, const PassPoint& point)>& taken);

// The meter's reading as the channel's gas: with "Use Helium for all
// Detector gases" the helium on the jig reads with the channel's factor.
double HeliumCorrected(const Session& session, const GasChannelProfile& gas, double reading);

// Whether the module's flow is close enough to what it was asked.
bool SetpointReached(double flow, double target, double allowedDeviation);

}  // namespace benchcal
