#pragma once
// The analog output interface's validation: every D/A output at the test
// points against the voltmeter, the Start Out relay (factory meters only),
// then the report.
#include <optional>
#include <string>

#include "auxiliary/aux_run.h"

namespace benchcal {

// The Validate entry; StatusText ends "Finished." or with the reason.
void ValidateAoi(AoiRun& run);

// Each returns 0, or -1 with the reason in StatusText.
int AoiTestAndReport(AoiRun& run);
int CheckDacOutputs(ProcedureRun& run);
int CheckStartOut(ProcedureRun& run);
// One output at the voltage, the other three at 0 V; a failed write is the
// communication error.
int SetDacOutput(Instrument& gc, double volts, int channel);

// The D/A test's verdict on one reading (already times 4 with factory
// meters): nothing when it lies within 0.1 V of the set voltage, else the
// text the test ends with.
std::optional<std::string> DacToleranceError(int channel, double volts, double reading);

}  // namespace benchcal
