/*
 * Gives the simulated hardware its numeric building blocks: a gain, offset and curvature error
 * with its inverse, and a calibration table kept in hundredths with interpolation both ways and
 * block transfer. It also provides first-order settling, Gaussian noise, and register and switch
 * items that answer read and write commands.
 */
#include "sim/physics.h"

#include <algorithm>
#include <cmath>

namespace benchcal::sim {

double ChannelError::Apply(double set) const {
    // Example: gain 1.01, offset 0.5, curvature 0.02 and fullScale 100 turn set 50 into 50.5 + 0.5
    // + 0.5 = 51.5.
    return gain * set + offset + curvature * set * set / fullScale;
}

double ChannelError::Invert(double y) const {
    // Bisection over a range wide enough for any sensible error.
    double low = -2 * fullScale;
    double high = 4 * fullScale;
    // Relies on Apply rising across the range; 80 halvings of a span six full scales wide leave a
    // negligible error, and a y outside the range converges to the nearer end.
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (low + high);
        (Apply(mid) < y ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

CalibrationTable::CalibrationTable(double fullScale, int bytesPerValue)
    : fullScale_(fullScale), width_(bytesPerValue) {
    SetLinear();
}

void CalibrationTable::SetLinear() {
    for (int k = 0; k < kEntries; ++k)
        entries_[k] = static_cast<std::uint32_t>(std::lround(k * fullScale_ * 100.0 / (kEntries - 1)));
}

double CalibrationTable::Value(double position) const {
    // k is clamped to the first and last segments, so positions beyond either end extrapolate
    // along those segments.
    const int k = std::clamp(static_cast<int>(std::floor(position)), 0, kEntries - 2);
    const double a = entries_[k];
    const double b = entries_[k + 1];
    return a + (b - a) * (position - k);
}

double CalibrationTable::Reported(double raw) const { return Value(Position(raw)) / 100.0; }

double CalibrationTable::RawFor(double reported) const {
    const double target = reported * 100.0;
    const auto rawAt = [this](double position) { return position * fullScale_ / (kEntries - 1); };
    const auto solve = [&](int k) {
        const double a = entries_[k];
        const double b = entries_[k + 1];
        return rawAt(b == a ? k : k + (target - a) / (b - a));
    };
    // A target below the first entry extrapolates down the first segment. Otherwise the first
    // segment that brackets the target wins, whichever way it slopes, and a flat segment returns
    // its left end.
    if (target <= entries_[0])
        return solve(0);
    for (int k = 0; k < kEntries - 1; ++k) {
        const double a = entries_[k];
        const double b = entries_[k + 1];
        if ((target >= a && target <= b) || (target <= a && target >= b))
            return solve(k);
    }
    // Above every entry, the last segment is extended.
    return solve(kEntries - 2);
}

Bytes CalibrationTable::Block(int block) const {
    Bytes data;
    // Block b holds the entries from b × kPerBlock onward, each written in width_ bytes.
    for (int i = 0; i < kPerBlock; ++i)
        AppendUnsigned(data, entries_[block * kPerBlock + i], width_);
    return data;
}

void CalibrationTable::SetBlock(int block, const Bytes& values) {
    for (int i = 0; i < kPerBlock; ++i)
        entries_[block * kPerBlock + i] = ReadUnsigned(values, static_cast<std::size_t>(i * width_), width_);
}

double Settle(double current, double target, double timeConstant, double dt) {
    // Exponential approach: going from 0 toward 100 with a time constant of 10, a 10 s step
    // reaches about 63.2; a non-positive time constant jumps straight to the target.
    if (timeConstant <= 0)
        return target;
    return target + (current - target) * std::exp(-dt / timeConstant);
}

// A non-positive sigma draws nothing from the engine.
double Noise::Sample(double sigma) { return sigma > 0 ? sigma * normal_(engine_) : 0.0; }

std::optional<Bytes> Register::Handle(std::uint8_t type, const Bytes& data) {
    const auto width = static_cast<std::size_t>(width_);
    Bytes out;
    // A read is type read_ with no data; a write is read_ + 1 with exactly width_ bytes.
    if (type == read_ && data.empty()) {
        AppendUnsigned(out, value_, width);
        return out;
    }
    if (type != read_ + 1 || data.size() != width)
        return std::nullopt;
    // A value above limit_ is not stored, but the write is still answered with empty data.
    if (const std::uint32_t v = ReadUnsigned(data, 0, width); v <= limit_)
        value_ = v;
    return out;
}

std::int32_t Register::Signed() const {
    Bytes field;
    // The value takes its sign at width_ bytes rather than at 32 bits, by passing through a field
    // of that width.
    AppendUnsigned(field, value_, static_cast<std::size_t>(width_));
    return ReadSigned(field, 0, field.size());
}

std::optional<Bytes> Switch::Handle(std::uint8_t type, const Bytes& data) {
    if (type == read_ && data.empty())
        return Bytes{static_cast<std::uint8_t>(on_ ? 1 : 0)};
    if (type != read_ + 1 || data.size() != 1)
        return std::nullopt;
    // Any non-zero byte turns the switch on.
    on_ = data[0] != 0;
    return Bytes{};
}

}  // namespace benchcal::sim
