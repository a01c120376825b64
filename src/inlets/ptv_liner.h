#pragma once
// The PTV liner temperature calibration: the PTV's sensor gain and offset
// corrected against a thermocouple liner read by the bench meter, at 70
// and 400 °C.
#include <string>

#include "inlets/inlet_run.h"

namespace benchcal {

// 0 with the result text in the report record; -1 with the text in
// StatusText, the module's previous gain and offsets put back.
int CalibratePtvLinerTemperature(InletRun& run);

struct LinerCorrection {
    std::string problem;  // empty when the readings allow a correction
    double gain = 0;      // sensor gain, 10000 = 1
    double offset = 0;    // sensor offset in counts
};
// From the averaged counts and the reference temperatures at 70 and 400 °C.
LinerCorrection ComputeLinerCorrection(double c1, double c2, double t1, double t2);

}  // namespace benchcal
