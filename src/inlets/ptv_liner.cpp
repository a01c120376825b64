/*
 * Calibrates the PTV heater's temperature sensor against an external thermocouple meter. The
 * module's gain, offset and heater offset are saved first, and the sensor is set to neutral values
 * (gain 10000, offsets 0). The heater is then settled at 70 and at 400 °C, where the meter's
 * temperature and averaged A/D counts are taken. ComputeLinerCorrection turns the two pairs into a
 * new gain and offset, which are written and then checked by reading the meter again at 400 and 70
 * °C. Any failure puts the saved settings back while keeping the failure's status text.
 */
#include "inlets/ptv_liner.h"

#include <cmath>

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "procedures/steps.h"

namespace benchcal {

namespace {

using namespace jig_route;
namespace valve = jig_valve;

using C = InletChannel;
// The two calibration points in °C; their 330 °C span is also the basis of the check on the
// reference readings.
constexpr double kLow = 70;
constexpr double kHigh = 400;
// Smallest count difference between the two points for which the A/D readings are accepted.
constexpr double kMinCountRise = 5'000'000;
// Largest allowed gap, in °C and inclusive, between the meter reading and a set-point after
// correction.
constexpr double kMaxReferenceError = 2;
constexpr int kCountReadings = 3;

// The defaults equal the neutral values that LinerSteps writes before measuring.
struct SensorSettings {
    float gain = 10000;
    float offset = 0;
    float heaterOffset = 0;
};

bool ReadSettings(InletRun& run, SensorSettings& settings) {
    // Stops at the first failed read; all three reads must succeed, otherwise communication error
    // 1 is set.
    if (ReadSensorGain(run.gc, run.side, settings.gain) == 0 &&
        ReadSensorOffset(run.gc, run.side, settings.offset) == 0 &&
        InletRead(run.gc, InletFamily::Ptv, ChannelOp::ReadHeaterOffset, C::Heater, run.side, settings.heaterOffset) ==
            0)
        return true;
    SetErrorStatus(run.session, 1);
    return false;
}

// Stops at the first refused write, and the values after it are not written.
bool WriteSettings(InletRun& run, const SensorSettings& settings) {
    return WriteSensorGain(run.gc, run.side, settings.gain) == 0 &&
           WriteSensorOffset(run.gc, run.side, settings.offset) == 0 &&
           InletWrite(run.gc, InletFamily::Ptv, ChannelOp::WriteHeaterOffset, C::Heater, run.side,
                      settings.heaterOffset) == 0;
}

Progress Temperature() { return ProgressText("PTV Actual Temperature:", "\xBA" "C -"); }

// Shows the temperature for a while, then waits until it is stable.
bool HeatAndSettle(InletRun& run, double showSeconds) {
    // The fixed-time watch runs first, then the wait for 20 readings within 1 °C, which gives up
    // after 120 s.
    run.session.StatusText = "Waiting temperature stability of the module.";
    double t = 0;
    return Watch(run, showSeconds, ModuleReader(run, C::Heater), Temperature(), t) &&
           WaitModule(run, C::Heater, {20, 1, 120}, Temperature(),
                      "Timeout waiting temperature stability on " + PositionText(run.side) + " modules")
               .settled();
}

// Mean of three readings: 100, 102 and 104 give 102. A failed read ends the loop with error 1.
bool AveragedCounts(InletRun& run, double& counts) {
    counts = 0;
    for (int i = 0; i < kCountReadings; ++i) {
        float reading = 0;
        if (ReadHeaterCounts(run.gc, run.side, reading) != 0) {
            SetErrorStatus(run.session, 1);
            return false;
        }
        counts += reading;
    }
    counts /= kCountReadings;
    return true;
}

// Heats to the set-point and takes the reference and the counts there.
bool MeasureAt(InletRun& run, double setpoint, double& reference, double& counts) {
    // The set-point is written before the heater is switched on, and the reference is read only
    // after the module has settled.
    return Apply(run, {Set(C::Heater, setpoint), On(C::Heater)}) && HeatAndSettle(run, 120) &&
           ReadMeter(run, kTemperatureMeter, reference) && AveragedCounts(run, counts);
}

bool ReferenceClose(InletRun& run, double setpoint, double reference) {
    // Inclusive check: 72 against 70 passes, 72.1 fails.
    if (std::fabs(reference - setpoint) <= kMaxReferenceError)
        return true;
    run.session.StatusText = "Error temperature @" + Str(setpoint) + " differs more than 2 \xBA" "C from reference - " +
                             PositionText(run.side) + " modules";
    return false;
}

int LinerSteps(InletRun& run) {
    Session& s = run.session;
    s.StatusText = "Preparing for PTV Temperature calibration...";
    // Switches off the jig outputs for the carrier, hydrogen, air and makeup inputs and for the
    // flow meter; no other outputs change.
    if (!SwitchJig(run, {0, Valves({valve::kCarrierIn, valve::kHydrogenIn, valve::kAirIn, valve::kMakeupIn,
                                    valve::kFlowMeter})}))
        return -1;
    const Message prepare{"Please insert into the PTV the Thermocouple\rliner attached to external Temperature\r"
                          "meter instead of the original liner.\r\rPlease press OK when ready.",
                          "PTV Temp. calibration", Buttons::OkCancel, Icon::Information};
    if (s.op.Ask(prepare) != Reply::Ok) {
        s.StatusText = "Cancell pressed by the user.";
        return -1;
    }
    double unused = 0;
    // With factory meters, the pressure meter must answer before the heater is used; the reading
    // itself is discarded.
    if (s.UseFactoryMeters && !ReadMeter(run, kPressureMeter, unused))
        return -1;
    // Neutral gain and offsets, so the counts measured next are uncorrected.
    if (WriteSensorGain(run.gc, run.side, 10000) != 0 || WriteSensorOffset(run.gc, run.side, 0) != 0 ||
        !Write(run, {ChannelOp::WriteHeaterOffset, C::Heater, 0})) {
        SetErrorStatus(s, 1);
        return -1;
    }
    double t1 = 0, c1 = 0, t2 = 0, c2 = 0;
    if (!MeasureAt(run, kLow, t1, c1) || !MeasureAt(run, kHigh, t2, c2))
        return -1;
    // Computed from the uncorrected counts; a non-empty problem means no correction is written.
    const LinerCorrection correction = ComputeLinerCorrection(c1, c2, t1, t2);
    if (!correction.problem.empty()) {
        s.StatusText = correction.problem;
        return -1;
    }
    if (WriteSensorGain(run.gc, run.side, correction.gain) != 0 ||
        WriteSensorOffset(run.gc, run.side, correction.offset) != 0) {
        SetErrorStatus(s, 1);
        return -1;
    }
    double t400 = 0, t70 = 0, shown = 0;
    // The heater is still at 400 °C from the second measurement, so the 400 °C reference is read
    // after a 120 s watch there. The heater then goes to 70 °C with a 180 s watch before settling,
    // and is switched off once both references have been read.
    if (!Watch(run, 120, ModuleReader(run, C::Heater), Temperature(), shown) ||
        !ReadMeter(run, kTemperatureMeter, t400) || !Write(run, Set(C::Heater, kLow)) || !HeatAndSettle(run, 180) ||
        !ReadMeter(run, kTemperatureMeter, t70) || !Write(run, Off(C::Heater)))
        return -1;
    // Both references are checked only after the heater is off, so a failed check leaves the
    // heater off.
    if (!ReferenceClose(run, kLow, t70) || !ReferenceClose(run, kHigh, t400))
        return -1;
    run.record.TemperatureCalibrationText = "Passed - calibrated @" + Str(kLow) + " (Ext. meter " + PlainNumber(t70) +
                                            ") - @" + Str(kHigh) + " (Ext. meter " + PlainNumber(t400) +
                                            ") (\xBA" "C)";
    return 0;
}

}  // namespace

// Example: counts 1,000,000 and 34,000,000 with references 70 and 400 give nominal = measured =
// 1e-5 °C per count. That makes gain 10000 and offset (400 − (400 − 340)) / 1e-5 − 34,000,000 = 0.
// References of 72 and 405 instead give a gain from 333/330 × 10000, about 10091.
LinerCorrection ComputeLinerCorrection(double c1, double c2, double t1, double t2) {
    LinerCorrection result;
    // Counts that rise by less than 5,000,000 across the two points are rejected.
    if (std::fabs(c2 - c1) < kMinCountRise) {
        result.problem = "A/D temperature read is out of expected range";
        return result;
    }
    // The references must differ by at least 0.7 × 330 = 231 °C, so 70 and 290 fail.
    if (std::fabs(t2 - t1) < 0.7 * (kHigh - kLow)) {
        result.problem = "Reference temperature read is out of expected range";
        return result;
    }
    const double nominal = (kHigh - kLow) / (c2 - c1);
    const double measured = (t2 - t1) / (c2 - c1);
    result.gain = Int(measured / nominal * 10000);
    // The offset depends on t2, c2 and the gain just computed, so the gain must be set first.
    result.offset = Int((t2 - (kHigh - c2 * nominal)) / nominal - c2 * result.gain / 10000);
    return result;
}

int CalibratePtvLinerTemperature(InletRun& run) {
    SensorSettings previous;
    if (!ReadSettings(run, previous))
        return -1;
    if (LinerSteps(run) == 0)
        return 0;
    // A calibration that stopped half way must not leave its trial values.
    const std::string text = run.session.StatusText;
    WriteSettings(run, previous);
    run.session.StatusText = text;
    return -1;
}

}  // namespace benchcal
