/*
 * Turns a detector position into its status name: 0 is the front, any other value the back.
 */
#include "detectors/detector_run.h"

namespace benchcal {

std::string DetectorSideText(int side) { return side == 0 ? "Front Det" : "Back Det"; }

}  // namespace benchcal
