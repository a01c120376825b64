#pragma once
// A heated zone of a simulated module: set-point, on-state, heater offset
// and parameters A and B as the program sets them, a sensor with its own
// gain and offset error, and a first-order temperature response. Inlets
// use it; detectors, the auxiliary temperature module and the oven have
// zones of the same shape.
#include "sim/json_reader.h"
#include "sim/physics.h"

#include <optional>

namespace benchcal::sim {

inline constexpr double kKelvin = 273.15;

// A temperature as the zone commands carry it: kelvin hundredths, 3 bytes.
Bytes KelvinHundredths(double celsius);

struct HeaterSpec {
    double offset = 0.0;  // sensor error, °C
    double gain = 0.0;    // sensor slope error, fraction
    double noise = 0.02;
    double timeConstant = 20.0;
    double ambient = 25.0;
    double maxTemperature = 450.0;  // °C; higher set-points are refused
    // Kelvin hundredths after power-up.
    std::uint32_t startSetpoint = static_cast<std::uint32_t>((40.0 + kKelvin) * 100);
};

// The keys "offset", "gain", "noise", "timeConstant" and "ambient" of a
// heater entry, over the given defaults.
HeaterSpec ReadHeaterSpec(const JsonReader& r, HeaterSpec spec = {});

// The sensor gives counts; the module turns them into degrees through its
// sensor gain and offset and adds the heater offset that the temperature
// calibration writes.
class Heater {
public:
    explicit Heater(const HeaterSpec& spec);

    double Truth() const { return temperature_; }
    // What the module reads of the zone now, °C, offset included.
    double Reading(Noise& noise) const;
    void Advance(double dt);

    // The zone alone: set-point 01/02 and state 03/04.
    std::optional<Bytes> HandleZone(std::uint8_t type, const Bytes& data);
    // The zone, the actual temperature 07, the heater offset 08/09 and the
    // parameters A 14/15 and B 16/17.
    std::optional<Bytes> Handle(std::uint8_t type, const Bytes& data, Noise& noise);
    // The adjustable sensor: raw counts 18, sensor gain 1D/1E and sensor
    // offset 1F/20.
    std::optional<Bytes> HandleSensor(std::uint8_t type, const Bytes& data, Noise& noise);
    // The set-point, the offset and the sensor settings are kept.
    void PowerOn();

private:
    double Counts(double truth) const;
    double ReadingAt(double truth) const;

    HeaterSpec spec_;
    double temperature_;
    Register setpoint_;  // kelvin hundredths
    Switch state_{0x03};
    Register offset_{0x08, 2};  // hundredths of a degree, signed
    Register paramA_{0x14, 2};
    Register paramB_{0x16, 2};
    Register sensorGain_{0x1D, 2, 10000};  // ten-thousandths
    Register sensorOffset_{0x1F, 3};       // counts, signed
};

}  // namespace benchcal::sim
