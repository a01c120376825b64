#pragma once
// The direct-command windows of the seven detector kinds: each kind's value
// rows, jig valves, read-out lines, first-tick set-up and default tables,
// as layouts of the shared direct window.
#include "inlets/direct_commands.h"

namespace benchcal {

// The window of a detector kind; nullptr for a kind without one.
const DirectLayout* DetectorDirectLayout(int kind);

// Uploads the default (linear) tables of the kind's gas channels from their
// sheets of the gas set-point workbook, as UploadDefaultTables: 0 with
// "Default Calibration tables uploaded.", -1 at the first failure. A kind
// without gas channels has nothing to upload (-1).
int UploadDetectorDefaultTables(Instrument& gc, int kind, int side, LinearTableSource& tables);

}  // namespace benchcal
