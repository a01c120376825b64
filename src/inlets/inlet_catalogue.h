#pragma once
// The inlet family's entries in the procedure catalogue: Calibrate and
// Validate for every inlet kind, the heater temperature offset for SSL and
// PTV, and the task window's boxes of each kind.
#include <span>

#include "procedures/catalogue.h"

namespace benchcal {

std::span<const CatalogueEntry> InletProcedures();

// The boxes of an inlet kind; factory is UseFactoryMeters.
TaskBoxes TaskBoxesForInlet(int kind, bool factory);

}  // namespace benchcal
