/*
 * Runs a detector's heater procedures by filling the shared heater-step parameters from the kind's
 * profile. The control check may read the flow meter first; the offset calibration walks the
 * profile's zones in order and stops at the first that does not succeed.
 */
#include "detectors/detector_temperature.h"

#include "core/services.h"
#include "core/session.h"
#include "detectors/detector_profile.h"
#include "procedures/heater_steps.h"

namespace benchcal {

int CheckTemperatureControl(DetectorRun& run) {
    const HeaterProfile& heater = run.profile.heater;
    // Only when the profile asks and factory meters are used; the reading is discarded, and a
    // failed read returns -1 before the heater is touched.
    if (heater.flowMeterFirst && run.session.UseFactoryMeters) {
        double unused = 0;
        if (!ReadMeter(run, kFlowMeter, unused)) return -1;
    }
    return CheckHeaterControl(run, {.heater = DetectorChannel::Heater,
                                    .word = run.profile.name,
                                    .position = DetectorSideText(run.side),
                                    .samples = heater.checkSamples,
                                    .tolerance = heater.checkTolerance,
                                    .stages = heater.stages,
                                    .restSetpoint = heater.restSetpoint,
                                    .noHeaterText = heater.noHeaterText,
                                    .temperatureFormat = heater.temperatureFormat});
}

void CalibrateTemperatureOffset(DetectorRun& run) {
    const HeaterProfile& heater = run.profile.heater;
    for (const OffsetZone& zone : heater.offsetZones) {
        RunHeaterOffsetCalibration(run, {.heater = zone.zone,
                                         .word = run.profile.name,
                                         .position = DetectorSideText(run.side),
                                         .stability = heater.offset,
                                         .ambient = heater.ambientOffset,
                                         .texts = zone.texts});
        // Success is recognised by StatusText equalling ErrorStatusText(10); any other text leaves
        // that zone's reason in place and skips the zones after it.
        if (run.session.StatusText != ErrorStatusText(10)) return;
    }
}

}  // namespace benchcal
