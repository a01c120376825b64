/*
 * Takes a one-shot snapshot of a detector's live values for one kind and side. ReadDetectorOnce
 * reads through DetectorRead and the dedicated read functions, and a read with a non-zero status
 * becomes an empty optional rather than ending the snapshot. Heater and gas channels report
 * set-point, on state and actual value. The manifold, signal, frequency and ECD cell entries
 * report only an actual value. DetectorGasNames and DetectorSignalUnit supply labels and units,
 * and the gas names' order fixes which channel number each gas is read from.
 */
#include "detectors/detector_readout.h"

#include "detectors/detector_commands.h"

namespace benchcal {

namespace {

namespace dk = detector_kind;
using C = DetectorChannel;

// Unit text for the heater and manifold readings.
constexpr char kCelsius[] = "\xBA" "C";
constexpr char kFlowUnit[] = "ml/min";

// Returns nullopt on any non-zero status, discarding the value.
std::optional<float> Read(Instrument& gc, int kind, ChannelOp op, DetectorChannel channel, int side) {
    float value = 0;
    if (DetectorRead(gc, kind, op, channel, side, value) != 0)
        return std::nullopt;
    return value;
}

// A set-point, its on/off state and the actual value of one channel.
DetectorReading Regulated(Instrument& gc, int kind, DetectorChannel channel, int side, std::string quantity,
                          std::string unit) {
    DetectorReading reading{std::move(quantity), std::move(unit), std::nullopt, std::nullopt, std::nullopt};
    reading.setpoint = Read(gc, kind, ChannelOp::ReadSetpoint, channel, side);
    // on stays nullopt when the state read fails; any non-zero state counts as on.
    if (const auto state = Read(gc, kind, ChannelOp::ReadOnState, channel, side))
        reading.on = *state != 0;
    reading.actual = Read(gc, kind, ChannelOp::ReadActual, channel, side);
    return reading;
}

DetectorReading Measured(std::string quantity, std::string unit, std::optional<float> actual) {
    return {std::move(quantity), std::move(unit), std::nullopt, std::nullopt, actual};
}

}  // namespace

// Entry n - 1 names channel n in ReadDetectorOnce. The PDD and unknown kinds get an empty list, so
// they produce no gas readings.
std::vector<std::string> DetectorGasNames(int kind) {
    switch (kind) {
    case dk::kFid:
    case dk::kNpd: return {"Hydrogen", "Air", "Make-up N2"};
    case dk::kGdi: return {"Gas 1", "Gas 2", "Gas 3"};
    case dk::kEcd: return {"Make-up N2"};
    case dk::kTcd: return {"Helium"};
    case dk::kFpd: return {"Hydrogen", "Air"};
    default: return {};
    }
}

std::string DetectorSignalUnit(int kind) {
    switch (kind) {
    case dk::kFid:
    case dk::kNpd: return "pA";
    case dk::kGdi:
    case dk::kTcd: return "mV";
    case dk::kEcd: return "kHz";
    // Covers the FPD, the PDD and any unknown kind.
    default: return "nA";
    }
}

std::vector<DetectorReading> ReadDetectorOnce(Instrument& gc, int kind, int side) {
    // Kinds without a command set get an empty snapshot.
    if (DetectorCommandSet(kind) == nullptr)
        return {};
    std::vector<DetectorReading> readings;
    readings.push_back(Regulated(gc, kind, C::Heater, side, kind == dk::kFpd ? "Heater zone 1" : "Heater", kCelsius));
    if (kind == dk::kFpd)
        readings.push_back(Regulated(gc, kind, C::HeaterZone2, side, "Heater zone 2", kCelsius));
    // The manifold is read only when the kind's command set lists ReadActual for it.
    if (DetectorCommandSet(kind)->Find(ChannelOp::ReadActual, static_cast<int>(C::Manifold)) != nullptr) {
        float manifold = 0;
        readings.push_back(Measured("Manifold", kCelsius,
                                    ReadManifoldTemperature(gc, kind, side, manifold) == 0
                                        ? std::optional<float>(manifold)
                                        : std::nullopt));
    }
    const std::vector<std::string> gases = DetectorGasNames(kind);
    for (int channel = 1; channel <= static_cast<int>(gases.size()); ++channel)
        readings.push_back(Regulated(gc, kind, static_cast<DetectorChannel>(channel), side,
                                     gases[static_cast<std::size_t>(channel - 1)], kFlowUnit));
    float level = 0;
    readings.push_back(Measured("Signal", DetectorSignalUnit(kind),
                                ReadSignalLevel(gc, kind, side, level) == 0 ? std::optional<float>(level)
                                                                            : std::nullopt));
    float reported = 0;
    // The reported value is divided by 10, so a reported 5000 gives 500 Hz.
    readings.push_back(Measured("Frequency", "Hz",
                                ReadSignalFrequency(gc, kind, side, reported) == 0
                                    ? std::optional<float>(reported / 10)
                                    : std::nullopt));
    // Only the ECD adds its cell frequency and reference current, read without a kind.
    if (kind == dk::kEcd) {
        float hertz = 0;
        readings.push_back(Measured("Cell frequency", "Hz",
                                    ReadCellFrequency(gc, side, hertz) == 0 ? std::optional<float>(hertz)
                                                                           : std::nullopt));
        float current = 0;
        readings.push_back(Measured("Reference current", "nA",
                                    ReadRefCurr(gc, side, current) == 0 ? std::optional<float>(current)
                                                                        : std::nullopt));
    }
    return readings;
}

}  // namespace benchcal
