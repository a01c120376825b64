/*
 * Starts the shared heater-offset calibration on the heater channel, passing the kind's word, the
 * injector position text and a stability rule built from the profile's offset window and
 * tolerance.
 */
#include "inlets/heater_offset.h"

namespace benchcal {

void CalibrateHeaterOffset(InletRun& run) {
    RunHeaterOffsetCalibration(run, {.heater = InletChannel::Heater,
                                     .word = run.profile.word,
                                     .position = PositionText(run.side),
                                     .stability = {run.profile.heaterOffsetWindow,
                                                   run.profile.heaterOffsetTolerance, 300}});
}

}  // namespace benchcal
