/*
 * Models a heated zone: the sensor turns the true temperature into counts with its own gain and
 * offset error, and the module turns counts back into degrees through its sensor-gain and
 * sensor-offset registers plus a heater offset in hundredths. Advance moves the true temperature
 * through Settle toward the temperature at which that reading equals the set-point, or toward
 * ambient when the zone is off. The Handle methods pass zone commands to the registers in turn and
 * answer the reading and raw-count queries themselves.
 */
#include "sim/heater.h"

#include <algorithm>
#include <cmath>

namespace benchcal::sim {

namespace {

// Sensor counts: the count at 0 °C and counts per degree.
constexpr double kCountsZero = 1'000'000.0;
constexpr double kCountsPerDegree = 20'000.0;

}  // namespace

// Example: 40 °C is 313.15 K, sent as 31315 in three bytes.
Bytes KelvinHundredths(double celsius) {
    Bytes out;
    AppendUnsigned(out, static_cast<std::uint32_t>(std::lround((celsius + kKelvin) * 100)), 3);
    return out;
}

HeaterSpec ReadHeaterSpec(const JsonReader& r, HeaterSpec spec) {
    r.AllowOnly({"offset", "gain", "noise", "timeConstant", "ambient"});
    spec.offset = r.Number("offset", spec.offset, -20.0, 20.0);
    spec.gain = r.Number("gain", spec.gain, -0.2, 0.2);
    spec.noise = r.Number("noise", spec.noise, 0.0, 5.0);
    spec.timeConstant = r.Number("timeConstant", spec.timeConstant, 0.0, 3600.0);
    spec.ambient = r.Number("ambient", spec.ambient, -20.0, 60.0);
    return spec;
}

Heater::Heater(const HeaterSpec& spec)
    : spec_(spec),
      temperature_(spec.ambient),
      setpoint_(0x01, 3, spec.startSetpoint, (spec.maxTemperature + kKelvin) * 100) {}

// Example: with no gain or offset error, 100 °C gives 1,000,000 + 100 × 20,000 = 3,000,000 counts.
double Heater::Counts(double truth) const {
    return kCountsZero + (truth * (1 + spec_.gain) + spec_.offset) * kCountsPerDegree;
}

double Heater::ReadingAt(double truth) const {
    // A sensor-gain value of 10000 leaves the counts unscaled, and the sensor offset is added in
    // counts before they are turned back into degrees.
    const double corrected = Counts(truth) * sensorGain_.Value() / 10000.0 + sensorOffset_.Signed();
    return (corrected - kCountsZero) / kCountsPerDegree + offset_.Signed() / 100.0;
}

double Heater::Reading(Noise& noise) const { return ReadingAt(temperature_ + noise.Sample(spec_.noise)); }

void Heater::Advance(double dt) {
    double target = spec_.ambient;
    if (state_.On()) {
        // The reading is linear in the true temperature: solve for it.
        const double b = ReadingAt(0.0);
        const double a = ReadingAt(1.0) - b;
        // The set-point is kelvin hundredths turned into °C. With no errors and a set-point of
        // 31315, b is 0 and a is 1, so the target is 40 °C, then clamped between ambient and the
        // maximum.
        target = std::clamp((setpoint_.Value() / 100.0 - kKelvin - b) / a, spec_.ambient, spec_.maxTemperature);
    }
    temperature_ = Settle(temperature_, target, spec_.timeConstant, dt);
}

std::optional<Bytes> Heater::HandleZone(std::uint8_t type, const Bytes& data) {
    // Zone registers are tried first, then the offset and parameters, then the reading query.
    // nullopt means no handler here took the type.
    if (auto reply = setpoint_.Handle(type, data))
        return reply;
    return state_.Handle(type, data);
}

std::optional<Bytes> Heater::Handle(std::uint8_t type, const Bytes& data, Noise& noise) {
    if (auto reply = HandleZone(type, data))
        return reply;
    for (Register* r : {&offset_, &paramA_, &paramB_})
        if (auto reply = r->Handle(type, data))
            return reply;
    if (type == 0x07 && data.empty())
        return KelvinHundredths(Reading(noise));
    return std::nullopt;
}

std::optional<Bytes> Heater::HandleSensor(std::uint8_t type, const Bytes& data, Noise& noise) {
    for (Register* r : {&sensorGain_, &sensorOffset_})
        if (auto reply = r->Handle(type, data))
            return reply;
    // Raw counts carry noise and the sensor's own error but none of the module's corrections or
    // the heater offset.
    if (type == 0x18 && data.empty()) {
        const double counts = Counts(temperature_ + noise.Sample(spec_.noise));
        Bytes out;
        AppendUnsigned(out, static_cast<std::uint32_t>(std::lround(counts)), 4);
        return out;
    }
    return std::nullopt;
}

void Heater::PowerOn() {
    state_.PowerOn();
    paramA_.PowerOn();
    paramB_.PowerOn();
}

}  // namespace benchcal::sim
