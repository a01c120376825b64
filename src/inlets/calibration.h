#pragma once
// Inlet calibration: the Calibrate entry that runs the tasks the operator
// ticked, the pressure, split-flow and purge-flow calibrations that replace
// a channel's calibration table, and the calibration-table file.
#include "inlets/inlet_run.h"
#include "procedures/table_swap.h"

namespace benchcal {

// The task window's boxes (TaskSelection entries).
namespace inlet_task {
inline constexpr int kLeakCheck = 0;
inline constexpr int kPressure = 1;
inline constexpr int kSplit = 2;
inline constexpr int kPurge = 3;
inline constexpr int kTemperatureCalibration = 4;
inline constexpr int kLinearityReport = 5;
inline constexpr int kVerifyTemperature = 6;
}  // namespace inlet_task

// Runs the chosen tasks in order, stopping at the first failure; StatusText
// ends "Finished." or with the failing step's text.
void CalibrateInlet(InletRun& run);

// 0 when the channel was calibrated and its new table uploaded; -1 with the
// text in StatusText, the module's own table put back.
int CalibrateInletPressure(InletRun& run);
int CalibrateInletSplit(InletRun& run);
int CalibrateInletPurge(InletRun& run);

// The adjustment of the split valve offset when the first split point
// measures flow above its set-point or at most 1 ml/min; nothing when the
// point is in range.
struct ValveOffsetStep {
    bool adjust = false;
    double offset = 0;
};
ValveOffsetStep NextSplitValveOffset(double offset, double flow, double setpoint);

}  // namespace benchcal
