#pragma once
// The detector procedures as the catalogue offers them.
#include <span>

#include "procedures/catalogue.h"

namespace benchcal {

std::span<const CatalogueEntry> DetectorProcedures();

// The task window's boxes for a detector kind with procedures.
TaskBoxes DetectorTaskBoxes(int kind, bool factory);

}  // namespace benchcal
