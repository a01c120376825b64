#pragma once
// The auxiliary temperature module's validation: each heater channel must
// regulate at 90 °C and at 100 °C, then the report.
#include "auxiliary/aux_run.h"

namespace benchcal {

// The Validate entry; StatusText ends "Finished." or with the reason.
void ValidateAuxTemperature(AuxTemperatureRun& run);

// Both channels, then the report; 0, or -1 with the reason in StatusText.
int AuxTemperatureCheckAndReport(AuxTemperatureRun& run);
// One channel's two stages; the channel is left on at 90 °C whatever the
// second stage gave. 0, or -1 with the reason (Escape leaves the status as
// it was).
int CheckAuxTemperatureChannel(AuxTemperatureRun& run, int channel);

}  // namespace benchcal
