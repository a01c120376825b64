/*
 * Turns the set-point, the calibration table and the channel's error into the true value the
 * module regulates to and the value it reports, and answers the channel's commands. Handle offers
 * each command in turn to the set-point and the two parameter registers, then the on/off switch,
 * then the actual and raw readings, and last the table blocks; the first that answers gives the
 * reply. The layout's table use decides which way the table is applied when regulating and which
 * way when reading.
 */
#include "sim/pneumatic_channel.h"

#include <algorithm>
#include <cmath>

namespace benchcal::sim {

namespace {

// The module refuses a set-point above 120 % of full scale (in hundredths
// of the channel unit): what it cannot deliver.
constexpr double kSetpointLimitPerFullScale = 120.0;

// Hundredths in a field of the given width; the field cannot hold less than
// nothing, nor more than its width.
Bytes Hundredths(double value, int width) {
    // This is the largest count the field holds: for width 3 it is 2^24 − 1 = 16777215 hundredths,
    // and a negative value clamps to 0.
    const double largest = std::ldexp(1.0, 8 * width) - 1;
    Bytes out;
    AppendUnsigned(out, static_cast<std::uint32_t>(std::clamp(std::round(value * 100.0), 0.0, largest)),
                   static_cast<std::size_t>(width));
    return out;
}

}  // namespace

// Each key is read within its range and falls back to the given default; offset may lie within ±10
// % of full scale and noise within 10 % of it.
ChannelSpec ReadChannelSpec(const JsonReader& r, double fullScale, double noise, double timeConstant) {
    r.AllowOnly({"gain", "offset", "curvature", "noise", "timeConstant"});
    ChannelSpec spec;
    spec.error.fullScale = fullScale;
    spec.error.gain = r.Number("gain", 1.0, 0.5, 1.5);
    spec.error.offset = r.Number("offset", 0.0, -0.1 * fullScale, 0.1 * fullScale);
    spec.error.curvature = r.Number("curvature", 0.0, -0.2, 0.2);
    spec.noise = r.Number("noise", noise, 0.0, 0.1 * fullScale);
    spec.timeConstant = r.Number("timeConstant", timeConstant, 0.0, 600.0);
    return spec;
}

PneumaticChannel::PneumaticChannel(const ChannelSpec& spec, const ChannelLayout& layout)
    : spec_(spec),
      table_(spec.error.fullScale, layout.tableWidth),
      layout_(layout),
      setpoint_(0x01, layout.setpointWidth, 0, spec.error.fullScale * kSetpointLimitPerFullScale) {}

// With Reads the module regulates through the table's inverse, so the set-point is first mapped to
// the uncorrected reading that reports it; with Regulates it goes through the table forward.
// Either way the channel error then gives the true value.
double PneumaticChannel::Target() const {
    const double set = setpoint_.Value() / 100.0;
    return spec_.error.Apply(layout_.tableUse == TableUse::Reads ? table_.RawFor(set) : table_.Reported(set));
}

// This runs Target's path backwards: the channel error turns the true value into the uncorrected
// reading, and the table is then applied in the direction opposite to the one Target uses.
double PneumaticChannel::Reading(double truth) const {
    const double raw = spec_.error.Invert(truth);
    return layout_.tableUse == TableUse::Reads ? table_.Reported(raw) : table_.RawFor(raw);
}

void PneumaticChannel::Follow(double target, double dt) { value_ = Settle(value_, target, spec_.timeConstant, dt); }

std::optional<Bytes> PneumaticChannel::Handle(std::uint8_t type, const Bytes& data, Noise& noise) {
    for (Register* r : {&setpoint_, &paramA_, &paramB_})
        if (auto reply = r->Handle(type, data))
            return reply;
    if (auto reply = state_.Handle(type, data))
        return reply;
    // Each read of the actual value takes a fresh noise sample and passes through the table as the
    // module reports it.
    if (type == 0x07 && data.empty())
        return Hundredths(Reading(value_ + noise.Sample(spec_.noise)), layout_.actualWidth);
    // The raw reading skips the table and always uses a 3-byte field.
    if (layout_.rawRead && type == *layout_.rawRead && data.empty())
        return Hundredths(spec_.error.Invert(value_ + noise.Sample(spec_.noise)), 3);
    return Table(type, data);
}

std::optional<Bytes> PneumaticChannel::Table(std::uint8_t type, const Bytes& data) {
    // Every table command starts with a block number from 0 to 15; an empty field or a larger
    // number is not a table command.
    if (data.empty() || data[0] >= CalibrationTable::kBlocks)
        return std::nullopt;
    if (type == layout_.tableRead && data.size() == 1) {
        Bytes out{data[0]};
        const Bytes block = table_.Block(data[0]);
        out.insert(out.end(), block.begin(), block.end());
        return out;
    }
    // A write carries the block number and 16 values; with 2-byte entries that is 1 + 32 = 33
    // bytes, and any other length for the write code goes unanswered.
    const auto blockBytes = static_cast<std::size_t>(1 + CalibrationTable::kPerBlock * table_.BytesPerValue());
    if (type == layout_.tableRead + 1 && data.size() == blockBytes) {
        table_.SetBlock(data[0], Bytes(data.begin() + 1, data.end()));
        return Bytes{};
    }
    return std::nullopt;
}

// Power-on returns the settings to their starting values but leaves the table and the true value
// as they were.
void PneumaticChannel::PowerOn() {
    state_.PowerOn();
    setpoint_.PowerOn();
    paramA_.PowerOn();
    paramB_.PowerOn();
}

}  // namespace benchcal::sim
