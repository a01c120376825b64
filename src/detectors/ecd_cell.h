#pragma once
// The ECD cell: the module calibrates its own cell pulse electronics while
// the current source feeds known currents into its signal input, and the
// validation finds, for seven cell frequencies, the current that gives
// each and compares the frequency with the signal the module reports.
//
// The two procedures are the ECD's calibration task "A/D Fitting
// Calibration" and part of its linearity-and-report task; both run only
// with factory meters (without them they return 0 at once and leave the
// record as it was) and switch the source's output off when they end. The
// building blocks are the steps they are made of. Every operation returns
// 0, or -1 with the reason in StatusText.
#include "detectors/detector_run.h"
#include "procedures/procedure_run.h"
#include "workbook/detector_report.h"

namespace benchcal {

// Feeds the current (pA) and waits for a stable cell frequency until one
// lies strictly between lowHz and highHz (a window narrower than 600 Hz is
// widened to that), moving the current after each stable reading; at most
// 21 readings. On success the current is the one found.
int SearchCellCurrent(ProcedureRun& run, double lowHz, double highHz, double& picoamperes);

// A stable cell frequency (Hz) and the signal the module reports with it
// (kHz).
int MeasureCellSignal(ProcedureRun& run, double& hertz, double& kilohertz);

// Starts one of the module's internal calibration commands (0 to 7) and
// waits until it has completed; state is the last state the module gave.
int RunCalibrationCommand(ProcedureRun& run, int command, int& state);

// The module's calibration sequence, tried up to four times when one of its
// commands fails; sets the record's signal section valid.
int CalibrateEcdCell(ProcedureRun& run, workbook::DetectorReportRecord& record);
// The seven cell points into the record's signal section: the current
// found, the cell frequency (the expected-frequency entry), the signal (the
// level entry) and the allowed difference (Hz). The report compares them.
int ValidateEcdCell(ProcedureRun& run, workbook::DetectorReportRecord& record);

// The same as steps of a detector run, on its record.
inline int CalibrateEcdCell(DetectorRun& run) { return CalibrateEcdCell(run, run.record); }
inline int ValidateEcdCell(DetectorRun& run) { return ValidateEcdCell(run, run.record); }

}  // namespace benchcal
