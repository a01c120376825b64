#pragma once
// A pneumatic channel of a simulated module, pressure or flow: what the
// program sets (set-point, on-state, parameters A and B, the 256-entry
// table) and what the module reads of the true value that the module's
// physics moves. Inlets are made of them; detectors, the auxiliary pressure
// module and the oven's gases take the same shape with their own layout.
#include "sim/json_reader.h"
#include "sim/physics.h"

#include <optional>

namespace benchcal::sim {

// A channel's own imperfections as a bench description gives them.
struct ChannelSpec {
    ChannelError error;
    double noise = 0.0;         // of the module's reading, channel unit
    double timeConstant = 1.5;  // seconds of first-order response
    double leak = 0.0;          // ml/min through the closed valve
};

// The keys "gain", "offset", "curvature", "noise" and "timeConstant" of a
// channel entry; the family gives the full scale and the other defaults.
// The leak is named with the module's other leaks, not here.
ChannelSpec ReadChannelSpec(const JsonReader& r, double fullScale, double noise, double timeConstant);

// Which way the module's firmware runs a channel through its table.
enum class TableUse {
    // Entry k is the value reported at k/255 of the uncorrected reading;
    // the module regulates through the inverse.
    Reads,
    // Entry k is the uncorrected setting that gives k/255 of full scale:
    // the module regulates through the table and reads through the inverse
    // (the hydrogen channels, whose workbook fits set against actual).
    Regulates,
};

// Where a family's command set puts a channel's fields, and how its
// firmware uses the table.
struct ChannelLayout {
    int setpointWidth;                      // bytes of the set-point field
    int tableWidth;                         // bytes of one table entry
    std::uint8_t tableRead;                 // block read; the block write is the next code
    std::optional<std::uint8_t> rawRead;    // the reading before the table, where the set has one
    int actualWidth = 3;                    // bytes of the actual value
    TableUse tableUse = TableUse::Reads;
};

class PneumaticChannel {
public:
    PneumaticChannel(const ChannelSpec& spec, const ChannelLayout& layout);

    // The true value the module regulates to at its set-point.
    double Target() const;
    bool On() const { return state_.On(); }
    double Leak() const { return spec_.leak; }
    // The true value, which the module's physics moves.
    double Value() const { return value_; }
    void SetValue(double value) { value_ = value; }
    // First-order response toward target over dt seconds.
    void Follow(double target, double dt);

    // Set-point 01/02, state 03/04, actual 07, the raw reading, parameters
    // A 12/13 and B 14/15, and the table blocks.
    std::optional<Bytes> Handle(std::uint8_t type, const Bytes& data, Noise& noise);
    void PowerOn();

private:
    std::optional<Bytes> Table(std::uint8_t type, const Bytes& data);
    // What the module reports for the true value.
    double Reading(double truth) const;

    ChannelSpec spec_;
    CalibrationTable table_;
    ChannelLayout layout_;
    Register setpoint_;  // hundredths
    Switch state_{0x03};
    Register paramA_{0x12, 2};
    Register paramB_{0x14, 2};
    double value_ = 0.0;
};

}  // namespace benchcal::sim
