#pragma once
// The signal inputs of the simulated detectors: what the bench's current
// source (or voltage) at the input becomes as the converter frequency and
// the signal level the module reports, with the converter's own errors and
// the corrections the program uploads or the module calibrates itself.
#include "sim/json_reader.h"
#include "sim/module.h"
#include "sim/physics.h"

#include <memory>
#include <optional>

namespace benchcal::sim {

enum class SignalKind {
    LogCurrent,  // electrometer with a logarithmic converter and a correction polynomial
    Voltage,     // voltage input with ranges, scale and offset
    EcdCell,     // pulsed cell with reference current, its converter and internal calibrations
    Bridge,      // thermal conductivity bridge
};

struct SignalProfile {
    SignalKind kind = SignalKind::Bridge;
    // Logarithmic inputs: the current (pA) that the design puts at 1 MHz,
    // and the level unit per pA (1 for pA, 0.001 for nA).
    double designCurrent = 1.0;
    double levelPerPa = 1.0;
};

// The signal group of a detector module.
class SignalChain {
public:
    virtual ~SignalChain() = default;
    virtual void Advance(double dt, const Surroundings& around) = 0;
    // Reply data, or nullopt for what this input does not have.
    virtual std::optional<Bytes> Handle(std::uint8_t type, const Bytes& data, Noise& noise) = 0;
    // Run-time settings back to their start values; what the module
    // stores (polynomial, its own calibrations) stays.
    virtual void PowerOn() {}
};

// Reads the module entry's "signal" (and for the cell "cell") settings;
// problems go to the reader.
std::unique_ptr<SignalChain> MakeSignalChain(const SignalProfile& profile, const JsonReader& module,
                                             const ModuleFaults& faults);

// The keys of a module entry a signal kind reads.
std::vector<std::string> SignalKeys(SignalKind kind);

}  // namespace benchcal::sim
