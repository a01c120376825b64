#include "sim/detector_signal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace benchcal::sim {

namespace {

// An IEEE single, most significant byte first; the field cannot carry more
// than the largest single.
Bytes Single(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    Bytes out;
    AppendUnsigned(out, std::bit_cast<std::uint32_t>(static_cast<float>(std::clamp(value, -largest, largest))), 4);
    return out;
}

std::optional<float> ReadSingle(const Bytes& data, std::size_t from) {
    const float value = std::bit_cast<float>(ReadUnsigned(data, from, 4));
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// A frequency as a 4-byte count of 1/perHz Hz.
Bytes Frequency(double hz, double perHz) {
    constexpr double largest = std::numeric_limits<std::int32_t>::max();
    Bytes out;
    AppendUnsigned(out, static_cast<std::uint32_t>(std::clamp(std::round(hz * perHz), 0.0, largest)), 4);
    return out;
}

bool Query(std::uint8_t type, std::uint8_t code, const Bytes& data) { return type == code && data.empty(); }

// ------------------------------------------------------------ logarithmic input

constexpr double kDesignFrequency = 1'000'000.0;  // Hz at the design current
constexpr double kHzPerDecade = 500'000.0;
constexpr double kMaxLogFrequency = 5'000'000.0;
constexpr int kCoefficients = 5;

// With no correction a current I gives 1 MHz + 0.5 MHz per decade above the
// design current, plus the converter's own offset, slope and bends.
struct ElectrometerSpec {
    double offset = 0.0;     // Hz at the design current
    double slope = 0.0;      // fraction off 0.5 MHz per decade
    double quadratic = 0.0;  // Hz per decade squared
    double cubic = 0.0;      // Hz per decade cubed
    double leak = 0.05;      // pA the input draws with nothing connected
    double noise = 40.0;     // Hz
    double timeConstant = 1.5;
};

ElectrometerSpec ReadElectrometer(const JsonReader& r) {
    r.AllowOnly({"offset", "slope", "quadratic", "cubic", "leak", "noise", "timeConstant"});
    ElectrometerSpec spec;
    spec.offset = r.Number("offset", spec.offset, -200'000.0, 200'000.0);
    spec.slope = r.Number("slope", spec.slope, -0.2, 0.2);
    spec.quadratic = r.Number("quadratic", spec.quadratic, -20'000.0, 20'000.0);
    spec.cubic = r.Number("cubic", spec.cubic, -5'000.0, 5'000.0);
    spec.leak = r.Number("leak", spec.leak, 1e-4, 100.0);
    spec.noise = r.Number("noise", spec.noise, 0.0, 10'000.0);
    spec.timeConstant = r.Number("timeConstant", spec.timeConstant, 0.0, 60.0);
    return spec;
}

// The module turns the frequency f into a level through its polynomial:
// the corrected frequency is f·P(f / 1 MHz), read back on the design's
// logarithmic scale. The wire's coefficient index k holds the power 4 − k.
class LogElectrometer final : public SignalChain {
public:
    LogElectrometer(const SignalProfile& profile, const ElectrometerSpec& spec, bool dead)
        : profile_(profile), spec_(spec), dead_(dead), frequency_(Converter(0.0)) {}

    void Advance(double dt, const Surroundings& around) override {
        frequency_ = Settle(frequency_, Converter(around.inputCurrent), spec_.timeConstant, dt);
    }

    std::optional<Bytes> Handle(std::uint8_t type, const Bytes& data, Noise& noise) override {
        if (Query(type, 0x0B, data))
            return Single(Level(Read(noise)));
        if (Query(type, 0x19, data))
            return Frequency(Read(noise), 1.0);
        if (type == 0x17 && data.size() == 1 && data[0] < kCoefficients) {
            Bytes out{data[0]};
            const Bytes value = Single(power_[kCoefficients - 1 - data[0]]);
            out.insert(out.end(), value.begin(), value.end());
            return out;
        }
        if (type == 0x18 && data.size() == 5 && data[0] < kCoefficients) {
            const auto value = ReadSingle(data, 1);
            if (!value)
                return std::nullopt;
            power_[kCoefficients - 1 - data[0]] = *value;
            return Bytes{};
        }
        return std::nullopt;
    }

private:
    double Converter(double current) const {
        if (dead_)
            return 0.0;
        const double d = std::log10((std::max(current, 0.0) + spec_.leak) / profile_.designCurrent);
        const double f = kDesignFrequency + spec_.offset + kHzPerDecade * (1 + spec_.slope) * d +
                         spec_.quadratic * d * d + spec_.cubic * d * d * d;
        return std::clamp(f, 0.0, kMaxLogFrequency);
    }
    // A dead converter gives no pulses at all, not even noise.
    double Read(Noise& noise) const { return dead_ ? 0.0 : std::max(0.0, frequency_ + noise.Sample(spec_.noise)); }
    double Level(double f) const {
        const double x = f / 1e6;
        double p = 0.0;
        for (int i = kCoefficients - 1; i >= 0; --i)
            p = p * x + power_[i];
        return profile_.designCurrent * profile_.levelPerPa * std::pow(10.0, (f * p - kDesignFrequency) / kHzPerDecade);
    }

    SignalProfile profile_;
    ElectrometerSpec spec_;
    bool dead_;
    double frequency_;
    // By power: the constant term first. Identity until one is uploaded.
    std::array<float, kCoefficients> power_{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

// --------------------------------------------------------------- voltage input

constexpr double kVoltageZeroHz = 100'000.0;
constexpr double kVoltageSpanHz = 1'000'000.0;
constexpr std::array<double, 3> kRangeMv{10'000.0, 5'000.0, 1'000.0};

// The converter sees gain·V + zero; the module reports
// scale·(what the converter says) + offset, with scale and offset its own
// stored constants.
struct VoltageSpec {
    double gain = 1.0;
    double zero = 0.0;   // mV
    double scale = 1.0;
    double offset = 0.0;  // mV
    double noise = 0.2;   // mV
    double timeConstant = 0.5;
};

VoltageSpec ReadVoltage(const JsonReader& r) {
    r.AllowOnly({"gain", "zero", "scale", "offset", "noise", "timeConstant"});
    VoltageSpec spec;
    spec.gain = r.Number("gain", spec.gain, 0.5, 1.5);
    spec.zero = r.Number("zero", spec.zero, -500.0, 500.0);
    spec.scale = r.Number("scale", spec.scale, 0.5, 1.5);
    spec.offset = r.Number("offset", spec.offset, -500.0, 500.0);
    spec.noise = r.Number("noise", spec.noise, 0.0, 100.0);
    spec.timeConstant = r.Number("timeConstant", spec.timeConstant, 0.0, 60.0);
    return spec;
}

class VoltageInput final : public SignalChain {
public:
    VoltageInput(const VoltageSpec& spec, bool dead) : spec_(spec), dead_(dead) {}

    void Advance(double dt, const Surroundings& around) override {
        input_ = Settle(input_, around.inputVoltage, spec_.timeConstant, dt);
    }

    std::optional<Bytes> Handle(std::uint8_t type, const Bytes& data, Noise& noise) override {
        if (auto reply = range_.Handle(type, data))
            return reply;
        if (Query(type, 0x0B, data))
            return Single(Level(Read(noise)));
        if (Query(type, 0x19, data))
            return Frequency(Read(noise), 1.0);
        if (Query(type, 0x23, data))
            return Single(spec_.scale);
        if (Query(type, 0x25, data))
            return Single(spec_.offset);
        return std::nullopt;
    }

    void PowerOn() override { range_.PowerOn(); }

private:
    double FullScale() const { return kRangeMv[range_.Value()]; }
    double Read(Noise& noise) const {
        if (dead_)
            return 0.0;
        const double seen = std::clamp(input_ * spec_.gain + spec_.zero + noise.Sample(spec_.noise), 0.0, FullScale());
        return kVoltageZeroHz + seen / FullScale() * kVoltageSpanHz;
    }
    double Level(double f) const {
        return (f - kVoltageZeroHz) * FullScale() / kVoltageSpanHz * spec_.scale + spec_.offset;
    }

    VoltageSpec spec_;
    bool dead_;
    double input_ = 0.0;  // mV
    Register range_{0x21, 1, 0, kRangeMv.size() - 1};
};

// -------------------------------------------------------------------- ECD cell

constexpr double kMaxCellFrequency = 2'000'000.0;
constexpr double kMaxConverterFrequency = 2'100'000.0;
// The settings the cell parameters start with: 0.5 nA, 50 V, 1 µs.
constexpr std::uint32_t kStartRefCurrent = 5;  // tenths of nA
constexpr std::uint32_t kStartAmplitude = 50;  // V
constexpr std::uint32_t kStartWidth = 10;      // tenths of µs
constexpr double kCommandSeconds = 4.0;
// Where the zero and the reference trim must find the cell, and the
// frequency the trim puts it at.
constexpr double kBalanceLow = 1'000.0;
constexpr double kBalanceHigh = 5'000.0;
constexpr double kTrimFrequency = 2'750.0;
constexpr double kMinSpan = 10'000.0;

// Command states read back as 100 × command + state.
enum CommandState { kIdle = 0, kRunning = 1, kDone = 2, kZeroOutOfRange = 3, kSpanTooSmall = 4, kTrimOutOfRange = 5 };

// The pulse frequency holds the cell's charge balance: at the balance
// current it stands at the standing frequency, each pA less sunk from the
// input raises it by the slope, more lowers it toward nothing. The
// reference current, pulse amplitude and width scale it as a cell
// simulator does (twice the current, twice the pulses; half the width,
// twice the pulses).
struct CellSpec {
    double standingFrequency = 2'500.0;  // Hz
    double slope = 10'000.0;             // Hz per pA
    double balanceCurrent = 500.0;       // pA
    double noise = 30.0;                 // Hz
    double timeConstant = 1.0;
};

// The converter between the cell's pulses and the module's signal.
struct CellConverterSpec {
    double gain = 0.0;       // fraction
    double offset = 0.0;     // Hz
    double quadratic = 0.0;  // per Hz
};

CellSpec ReadCell(const JsonReader& r) {
    r.AllowOnly({"standingFrequency", "slope", "balanceCurrent", "noise", "timeConstant"});
    CellSpec spec;
    spec.standingFrequency = r.Number("standingFrequency", spec.standingFrequency, 100.0, 100'000.0);
    spec.slope = r.Number("slope", spec.slope, 100.0, 100'000.0);
    spec.balanceCurrent = r.Number("balanceCurrent", spec.balanceCurrent, 0.0, 5'000.0);
    spec.noise = r.Number("noise", spec.noise, 0.0, 10'000.0);
    spec.timeConstant = r.Number("timeConstant", spec.timeConstant, 0.0, 60.0);
    return spec;
}

CellConverterSpec ReadCellConverter(const JsonReader& r) {
    r.AllowOnly({"gain", "offset", "quadratic"});
    CellConverterSpec spec;
    spec.gain = r.Number("gain", spec.gain, -0.2, 0.2);
    spec.offset = r.Number("offset", spec.offset, -50'000.0, 50'000.0);
    spec.quadratic = r.Number("quadratic", spec.quadratic, -1e-7, 1e-7);
    return spec;
}

// Status and command values as decimal digits, four to the two bytes.
Bytes DecimalDigits(int value) {
    const auto pair = [](int tens, int units) { return static_cast<std::uint8_t>(tens * 16 + units); };
    return {pair(value / 1000 % 10, value / 100 % 10), pair(value / 10 % 10, value % 10)};
}

// The module's own calibrations, started by command number: 7 clears the
// signal correction, 1 takes the zero point, 3 the span point (and with the
// zero, gain and offset), 6 trims the reference so that the cell stands at
// the trim frequency at the present current. They survive a power-up.
class EcdCellChain final : public SignalChain {
public:
    EcdCellChain(const CellSpec& cell, const CellConverterSpec& converter, const ModuleFaults& faults)
        : cell_(cell), converter_(converter), deadCell_(faults.deadCell), deadConverter_(faults.deadElectrometer) {}

    void Advance(double dt, const Surroundings& around) override {
        now_ += dt;
        input_ = around.inputCurrent;
        frequency_ = Settle(frequency_, CellTarget(input_), cell_.timeConstant, dt);
        if (command_.state == kRunning && now_ >= command_.doneAt)
            Finish();
    }

    std::optional<Bytes> Handle(std::uint8_t type, const Bytes& data, Noise& noise) override {
        for (Register* r : {&refCurrent_, &amplitude_, &width_})
            if (auto reply = r->Handle(type, data))
                return reply;
        if (Query(type, 0x0B, data))
            return Single(Level(Read(noise)));
        if (Query(type, 0x1D, data))
            return Frequency(Converter(Read(noise)), 1000.0);
        if (Query(type, 0x1E, data))
            return Frequency(Read(noise), 100.0);
        if (Query(type, 0x25, data))
            return DecimalDigits(100 * command_.number + command_.state);
        if (type == 0x26 && data.size() == 1 && Known(data[0])) {
            command_ = {data[0], kRunning, now_ + kCommandSeconds};
            return Bytes{};
        }
        return std::nullopt;
    }

    void PowerOn() override {
        for (Register* r : {&refCurrent_, &amplitude_, &width_})
            r->PowerOn();
        command_ = {};
    }

private:
    struct Command {
        int number = 0;
        int state = kIdle;
        double doneAt = 0.0;
    };
    struct Point {
        double cell, converter;
    };

    static bool Known(int command) { return command == 1 || command == 3 || command == 6 || command == 7; }

    double Scale() const {
        return refCurrent_.Value() / static_cast<double>(kStartRefCurrent) *
               (kStartAmplitude / std::max(1.0, static_cast<double>(amplitude_.Value()))) *
               (kStartWidth / std::max(1.0, static_cast<double>(width_.Value())));
    }
    // The balance frequency before the scale, at a sunk current.
    double Standing(double current) const {
        const double balance = cell_.balanceCurrent + trim_;
        if (current <= balance)
            return cell_.standingFrequency + cell_.slope * (balance - current);
        return cell_.standingFrequency * std::exp(-cell_.slope * (current - balance) / cell_.standingFrequency);
    }
    double CellTarget(double current) const {
        return deadCell_ ? 0.0 : std::clamp(Scale() * Standing(current), 0.0, kMaxCellFrequency);
    }
    double Converter(double cell) const {
        if (deadConverter_)
            return 0.0;
        const double f = cell * (1 + converter_.gain) + converter_.offset + converter_.quadratic * cell * cell;
        return std::clamp(f, 0.0, kMaxConverterFrequency);
    }
    double Read(Noise& noise) const { return std::max(0.0, frequency_ + noise.Sample(cell_.noise)); }
    double Level(double cell) const { return (Converter(cell) - calOffset_) * calGain_ / 1000.0; }
    static bool AtBalance(double f) { return f >= kBalanceLow && f <= kBalanceHigh; }

    void Finish() {
        const Point now{frequency_, Converter(frequency_)};
        switch (command_.number) {
        case 1: command_.state = TakeZero(now); break;
        case 3: command_.state = TakeSpan(now); break;
        case 6: command_.state = TrimReference(now); break;
        default:
            calGain_ = 1.0;
            calOffset_ = 0.0;
            zero_.reset();
            command_.state = kDone;
        }
    }
    int TakeZero(const Point& p) {
        if (!AtBalance(p.cell))
            return kZeroOutOfRange;
        zero_ = p;
        calOffset_ = p.converter - p.cell / calGain_;
        return kDone;
    }
    int TakeSpan(const Point& p) {
        if (!zero_ || p.cell - zero_->cell < kMinSpan || p.converter <= zero_->converter)
            return kSpanTooSmall;
        calGain_ = (p.cell - zero_->cell) / (p.converter - zero_->converter);
        calOffset_ = zero_->converter - zero_->cell / calGain_;
        return kDone;
    }
    int TrimReference(const Point& p) {
        const double scale = Scale();
        if (!AtBalance(p.cell) || scale <= 0)
            return kTrimOutOfRange;
        // The balance current at which the standing curve passes the trim
        // frequency at the present current.
        const double wanted = kTrimFrequency / scale;
        const double f0 = cell_.standingFrequency;
        const double balance = wanted >= f0 ? input_ + (wanted - f0) / cell_.slope
                                            : input_ - f0 / cell_.slope * std::log(f0 / wanted);
        trim_ = balance - cell_.balanceCurrent;
        return kDone;
    }

    CellSpec cell_;
    CellConverterSpec converter_;
    bool deadCell_;
    bool deadConverter_;
    Register refCurrent_{0x01, 1, kStartRefCurrent};
    Register amplitude_{0x19, 1, kStartAmplitude};
    Register width_{0x1F, 1, kStartWidth};
    double now_ = 0.0;
    double input_ = 0.0;
    double frequency_ = 0.0;
    Command command_;
    double trim_ = 0.0;  // pA
    std::optional<Point> zero_;
    double calGain_ = 1.0;
    double calOffset_ = 0.0;  // Hz
};

// ---------------------------------------------------------------------- bridge

constexpr double kBridgeZeroHz = 100'000.0;
constexpr double kBridgeHzPerMv = 1'000.0;

struct BridgeSpec {
    double baseline = 12.5;  // mV
    double noise = 0.01;     // mV
};

BridgeSpec ReadBridge(const JsonReader& r) {
    r.AllowOnly({"baseline", "noise"});
    BridgeSpec spec;
    spec.baseline = r.Number("baseline", spec.baseline, -90.0, 1'000.0);
    spec.noise = r.Number("noise", spec.noise, 0.0, 10.0);
    return spec;
}

// The bridge's output through a voltage-to-frequency converter.
class Bridge final : public SignalChain {
public:
    Bridge(const BridgeSpec& spec, bool dead) : spec_(spec), dead_(dead) {}

    void Advance(double, const Surroundings&) override {}

    std::optional<Bytes> Handle(std::uint8_t type, const Bytes& data, Noise& noise) override {
        if (Query(type, 0x0B, data))
            return Single((Read(noise) - kBridgeZeroHz) / kBridgeHzPerMv);
        if (Query(type, 0x19, data))
            return Frequency(Read(noise), 1000.0);
        return std::nullopt;
    }

private:
    double Read(Noise& noise) const {
        if (dead_)
            return 0.0;
        return std::max(0.0, kBridgeZeroHz + (spec_.baseline + noise.Sample(spec_.noise)) * kBridgeHzPerMv);
    }

    BridgeSpec spec_;
    bool dead_;
};

}  // namespace

std::vector<std::string> SignalKeys(SignalKind kind) {
    if (kind == SignalKind::EcdCell)
        return {"signal", "cell"};
    return {"signal"};
}

std::unique_ptr<SignalChain> MakeSignalChain(const SignalProfile& profile, const JsonReader& module,
                                             const ModuleFaults& faults) {
    const JsonReader signal = module.Child("signal");
    switch (profile.kind) {
    case SignalKind::LogCurrent:
        return std::make_unique<LogElectrometer>(profile, ReadElectrometer(signal), faults.deadElectrometer);
    case SignalKind::Voltage:
        return std::make_unique<VoltageInput>(ReadVoltage(signal), faults.deadElectrometer);
    case SignalKind::EcdCell:
        return std::make_unique<EcdCellChain>(ReadCell(module.Child("cell")), ReadCellConverter(signal), faults);
    case SignalKind::Bridge:
        return std::make_unique<Bridge>(ReadBridge(signal), faults.deadElectrometer);
    }
    return nullptr;
}

}  // namespace benchcal::sim
