#pragma once
// Inlet validation: the temperature-control verification, the valves leak
// check (general tightness, then the valve checks of the kind) and the
// linearity check that measures the module against the bench meters and
// produces the report.
#include "inlets/inlet_run.h"

namespace benchcal {

// The Validate entry: all three checks, stopping at the first failure;
// StatusText ends "Finished." or with the failing step's text.
void ValidateInlet(InletRun& run);

// Each returns 0, or -1 with its text in StatusText.
int VerifyTemperatureControl(InletRun& run);
int CheckValvesLeak(InletRun& run);
// beforeReport, when given, runs after the linearity checks and before the
// report is filled (the PTV liner calibration, whose result the report
// carries).
int CheckLinearityAndReport(InletRun& run, int (*beforeReport)(InletRun&) = nullptr);

// Shared with the Calibrate entry: the kind's preparation messages; false
// (with "Cancell pressed by the user.") when the operator cancels one.
bool AskPreparation(InletRun& run);

}  // namespace benchcal
