#pragma once
// The auxiliary modules' entries in the procedure catalogue: Calibrate and
// Validate of the pressure modules, Validate of the temperature modules and
// of the analog output interface, and the pressure modules' task boxes.
#include <span>

#include "procedures/catalogue.h"

namespace benchcal {

std::span<const CatalogueEntry> AuxiliaryProcedures();

// The task window prepared for an auxiliary pressure module: the leak
// check, the three channels and the linearity report, whatever the meters.
TaskBoxes TaskBoxesForAuxPressure();

}  // namespace benchcal
