#include "detectors/detector_temperature.h"

#include "core/session.h"
#include "detectors/detector_profile.h"
#include "procedures/heater_steps.h"

namespace benchcal {

int CheckTemperatureControl(DetectorRun& run) {
    const HeaterProfile& heater = run.profile.heater;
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
                                    .noHeaterText = heater.noHeaterText});
}

void CalibrateTemperatureOffset(DetectorRun& run) {
    RunHeaterOffsetCalibration(run, {.heater = DetectorChannel::Heater,
                                     .word = run.profile.name,
                                     .position = DetectorSideText(run.side),
                                     .stability = run.profile.heater.offset});
}

}  // namespace benchcal
