#pragma once
// The auxiliary pressure module's procedures: the valves leak check, the
// calibration of each pressure channel against the external pressure
// meter on the "Aux-P" sheet, the linearity check of the three channels
// and the report.
#include "auxiliary/aux_run.h"

namespace benchcal {

// The task window's boxes (TaskSelection entries).
namespace aux_pressure_task {
inline constexpr int kLeakCheck = 0;
inline constexpr int kChannel1 = 1;  // boxes 1 to 3: channels 0 to 2
inline constexpr int kLinearityReport = 5;
}  // namespace aux_pressure_task

// The Calibrate entry: the ticked tasks in order, stopping at the first
// failure; StatusText ends "Finished." or with the failing step's text.
void CalibrateAuxPressure(AuxPressureRun& run);
// The Validate entry: the leak check, then the linearity check and report.
void ValidateAuxPressure(AuxPressureRun& run);

// Each returns 0, or -1 with its text in StatusText.
int CheckAuxPressureLeak(AuxPressureRun& run);
// The channel's new table is in the module on 0; on -1 the table it held
// before is back.
int CalibrateAuxPressureChannel(AuxPressureRun& run, int channel);
int CheckAuxPressureLinearity(AuxPressureRun& run, int channel);
int AuxPressureLinearityAndReport(AuxPressureRun& run);

// The calibration-table file: every channel calibrated in this run keeps
// its measurements on a sheet of its own ("Aux-P Chan 1" …) beside the
// "Aux-P" sheet.
std::string AuxPressureChannelSheet(int channel);

}  // namespace benchcal
