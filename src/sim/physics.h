#pragma once
// The pieces every simulated channel is made of: the module's own error
// (what a set-point really gives with an uncorrected table), the 256-entry
// calibration table as the module applies it, first-order settling, noise,
// and the settings the program reads and writes.
#include "sim/frames.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>

namespace benchcal::sim {

// With the linear table, a set-point s (channel unit) gives the true value
// gain·s + offset + curvature·s²/fullScale.
struct ChannelError {
    double gain = 1.0;
    double offset = 0.0;
    double curvature = 0.0;
    double fullScale = 1.0;

    double Apply(double set) const;
    // The set-point whose true value is y (the error is monotonic over the
    // working range).
    double Invert(double y) const;
};

// Entry k holds, in hundredths, the value the module reports when its
// uncorrected reading stands at k/255 of full scale. The module reads
// through the table and regulates through its inverse, so a table that
// holds the measured true values makes reading and truth agree.
class CalibrationTable {
public:
    static constexpr int kEntries = 256;
    static constexpr int kBlocks = 16;
    static constexpr int kPerBlock = 16;

    CalibrationTable(double fullScale, int bytesPerValue);

    // Reported value (channel unit) for an uncorrected reading.
    double Reported(double raw) const;
    // Uncorrected reading at which the module reports `reported`.
    double RawFor(double reported) const;

    int BytesPerValue() const { return width_; }
    // Block data as on the wire: 16 values of BytesPerValue() bytes.
    Bytes Block(int block) const;
    void SetBlock(int block, const Bytes& values);
    void SetLinear();
    std::uint32_t Entry(int k) const { return entries_[k]; }

private:
    double Position(double raw) const { return raw * (kEntries - 1) / fullScale_; }
    double Value(double position) const;

    std::array<std::uint32_t, kEntries> entries_{};
    double fullScale_;
    int width_;
};

// The value after dt seconds of first-order settling toward target.
double Settle(double current, double target, double timeConstant, double dt);

// Seeded so that a bench behaves the same in every run of a test.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : engine_(seed) {}
    double Sample(double sigma);

private:
    std::mt19937 engine_;
    std::normal_distribution<double> normal_{0.0, 1.0};
};

// A setting the program reads with one code and writes with the next, kept
// as its data field carries it. A write above the limit is refused: the
// module keeps what it had.
class Register {
public:
    Register(std::uint8_t readCode, int width, std::uint32_t start = 0,
             double limit = std::numeric_limits<double>::infinity())
        : read_(readCode), width_(width), start_(start), value_(start), limit_(limit) {}

    // The reply to a read or a write of this setting; nullopt for another
    // code or a field of the wrong width.
    std::optional<Bytes> Handle(std::uint8_t type, const Bytes& data);
    std::uint32_t Value() const { return value_; }
    // The field read as a two's complement number.
    std::int32_t Signed() const;
    void PowerOn() { value_ = start_; }

private:
    std::uint8_t read_;
    int width_;
    std::uint32_t start_;
    std::uint32_t value_;
    double limit_;
};

// An on/off state: read with one code, written with the next as one byte
// (any byte but 0 switches on).
class Switch {
public:
    explicit Switch(std::uint8_t readCode) : read_(readCode) {}

    std::optional<Bytes> Handle(std::uint8_t type, const Bytes& data);
    bool On() const { return on_; }
    void PowerOn() { on_ = false; }

private:
    std::uint8_t read_;
    bool on_ = false;
};

}  // namespace benchcal::sim
