#pragma once
// The last part of the valves leak check on the kinds that have one: the
// helium saver's two gas restrictors and the gas sampling valve's loop and
// purge outlet. Both need the factory meters.
#include <string>

#include "inlets/inlet_run.h"

namespace benchcal {

// 0 with the restrictor pressures in the report record, or -1 with the
// text; the jig and module are put back to the outlets-open state either way.
int TestHeSaverRestrictors(InletRun& run);
int TestGsvSamplingValve(InletRun& run);

// Why a restrictor pressure (kPa above the base) is wrong; empty when it is
// within its limits.
std::string LowRestrictorProblem(double kPa);
std::string HighRestrictorProblem(double kPa);
// True when switching the sampling valve lifted the pressure enough.
bool SamplingLoopWorks(double rise);

}  // namespace benchcal
