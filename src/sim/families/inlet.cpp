// Inlet modules: split/splitless and its relatives (gas sampling valve,
// helium saver) at the SSL-type address, and the PTV. Pressure, split and
// purge channels with the module's own error and its calibration tables,
// the heater with its sensor, the manifold sensor, valve leaks, and the
// kind-specific valves.
#include "sim/module.h"

#include <algorithm>
#include <cmath>

namespace benchcal::sim {

namespace {

constexpr double kKelvin = 273.15;
// Pressure change of the sealed inlet volume per ml/min leaking (kPa/min).
constexpr double kKpaPerMinPerFlow = 10.0;
// Below this head pressure no gas flows out.
constexpr double kMinFlowPressure = 2.0;
constexpr double kVentTime = 1.5;
constexpr double kRestrictorTime = 15.0;
// Heater sensor counts: offset and counts per degree.
constexpr double kCountsZero = 1'000'000.0;
constexpr double kCountsPerDegree = 20'000.0;
constexpr double kMaxHeater = 450.0;
// Split flow per unit of valve offset away from the valve's ideal.
constexpr double kFlowPerValveOffset = 1e-5;

enum class InletKind { Ssl, Ptv, Gsv, HeSaver };

struct ChannelSpec {
    ChannelError error;
    double noise = 0.0;
    double timeConstant = 1.5;
};

ChannelSpec ReadChannel(const JsonReader& r, double fullScale, double noise, double timeConstant) {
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

// One pneumatic channel: what the program sets, what the module reads.
class Pneumatic {
public:
    Pneumatic(ChannelSpec spec, int setpointWidth, std::uint8_t tableRead, std::uint8_t rawRead)
        : spec_(spec),
          table_(spec.error.fullScale, setpointWidth),
          setpointWidth_(setpointWidth),
          tableRead_(tableRead),
          rawRead_(rawRead) {}

    // True value the module regulates to at its current set-point.
    double Target() const { return spec_.error.Apply(table_.RawFor(setpoint_ / 100.0)); }
    double Reading(Noise& noise, double truth) const {
        return table_.Reported(spec_.error.Invert(truth + noise.Sample(spec_.noise)));
    }
    double TimeConstant() const { return spec_.timeConstant; }
    bool on = false;
    double value = 0.0;  // true value, set by the module's physics

    std::optional<Bytes> Handle(std::uint8_t type, const Bytes& data, Noise& noise) {
        Bytes out;
        if (type == 0x01 && data.empty()) {
            AppendUnsigned(out, setpoint_, setpointWidth_);
            return out;
        }
        if (type == 0x02 && data.size() == static_cast<std::size_t>(setpointWidth_)) {
            const std::uint32_t v = ReadUnsigned(data, 0, data.size());
            if (v <= spec_.error.fullScale * 120)  // the module refuses what it cannot deliver
                setpoint_ = v;
            return out;
        }
        if (type == 0x03 && data.empty())
            return Bytes{static_cast<std::uint8_t>(on ? 1 : 0)};
        if (type == 0x04 && data.size() == 1) {
            on = data[0] != 0;
            return out;
        }
        if (type == 0x07 && data.empty())
            return Hundredths(Reading(noise, value));
        if (type == rawRead_ && data.empty())
            return Hundredths(spec_.error.Invert(value + noise.Sample(spec_.noise)));
        if ((type == 0x12 || type == 0x14) && data.empty()) {
            AppendUnsigned(out, static_cast<std::uint16_t>(type == 0x12 ? paramA_ : paramB_), 2);
            return out;
        }
        if ((type == 0x13 || type == 0x15) && data.size() == 2) {
            (type == 0x13 ? paramA_ : paramB_) = static_cast<std::int16_t>(ReadSigned(data, 0, 2));
            return out;
        }
        if (type == tableRead_ && data.size() == 1 && data[0] < CalibrationTable::kBlocks) {
            out.push_back(data[0]);
            const Bytes block = table_.Block(data[0]);
            out.insert(out.end(), block.begin(), block.end());
            return out;
        }
        const auto blockBytes = static_cast<std::size_t>(1 + CalibrationTable::kPerBlock * table_.BytesPerValue());
        if (type == tableRead_ + 1 && data.size() == blockBytes && data[0] < CalibrationTable::kBlocks) {
            table_.SetBlock(data[0], Bytes(data.begin() + 1, data.end()));
            return out;
        }
        return std::nullopt;
    }

    void PowerOn() {
        on = false;
        setpoint_ = 0;
        paramA_ = paramB_ = 0;
    }

private:
    static Bytes Hundredths(double value) {
        Bytes out;
        AppendUnsigned(out, static_cast<std::uint32_t>(std::lround(std::max(0.0, value) * 100.0)), 3);
        return out;
    }

    ChannelSpec spec_;
    CalibrationTable table_;
    int setpointWidth_;
    std::uint8_t tableRead_;
    std::uint8_t rawRead_;
    std::uint32_t setpoint_ = 0;  // hundredths
    std::int16_t paramA_ = 0;
    std::int16_t paramB_ = 0;
};

struct HeaterSpec {
    double offset = 0.0;  // sensor error, °C
    double gain = 0.0;    // sensor slope error, fraction
    double noise = 0.02;
    double timeConstant = 20.0;
    double ambient = 25.0;
};

// The inlet heater. The sensor gives counts; the module turns them into
// degrees through its sensor gain and offset (adjustable on the PTV only)
// and adds the heater offset the temperature calibration writes.
class Heater {
public:
    explicit Heater(HeaterSpec spec) : spec_(spec), temperature_(spec.ambient) {}

    double Counts(double truth) const {
        return kCountsZero + (truth * (1 + spec_.gain) + spec_.offset) * kCountsPerDegree;
    }
    double ReadingAt(double truth) const {
        const double corrected = Counts(truth) * sensorGain_ / 10000.0 + sensorOffset_;
        return (corrected - kCountsZero) / kCountsPerDegree + offset_ / 100.0;
    }
    double Reading(Noise& noise) const { return ReadingAt(temperature_ + noise.Sample(spec_.noise)); }
    double Truth() const { return temperature_; }

    void Advance(double dt) {
        double target = spec_.ambient;
        if (on_) {
            // The reading is linear in the true temperature: solve for it.
            const double b = ReadingAt(0.0);
            const double a = ReadingAt(1.0) - b;
            target = std::clamp((setpointK_ / 100.0 - kKelvin - b) / a, spec_.ambient, kMaxHeater);
        }
        temperature_ = Settle(temperature_, target, spec_.timeConstant, dt);
    }

    std::optional<Bytes> Handle(std::uint8_t type, const Bytes& data, Noise& noise, bool ptv) {
        Bytes out;
        switch (type) {
        case 0x01:
            if (!data.empty())
                return std::nullopt;
            AppendUnsigned(out, setpointK_, 3);
            return out;
        case 0x02:
            if (data.size() != 3)
                return std::nullopt;
            if (const auto v = ReadUnsigned(data, 0, 3); v <= (kMaxHeater + kKelvin) * 100)
                setpointK_ = v;
            return out;
        case 0x03:
            return data.empty() ? std::optional(Bytes{static_cast<std::uint8_t>(on_)}) : std::nullopt;
        case 0x04:
            if (data.size() != 1)
                return std::nullopt;
            on_ = data[0] != 0;
            return out;
        case 0x07:
            if (!data.empty())
                return std::nullopt;
            AppendUnsigned(out, static_cast<std::uint32_t>(std::lround((Reading(noise) + kKelvin) * 100)), 3);
            return out;
        case 0x08:
            if (!data.empty())
                return std::nullopt;
            AppendUnsigned(out, static_cast<std::uint16_t>(offset_), 2);
            return out;
        case 0x09:
            if (data.size() != 2)
                return std::nullopt;
            offset_ = static_cast<std::int16_t>(ReadSigned(data, 0, 2));
            return out;
        case 0x14:
        case 0x16:
            if (!data.empty())
                return std::nullopt;
            AppendUnsigned(out, static_cast<std::uint16_t>(type == 0x14 ? paramA_ : paramB_), 2);
            return out;
        case 0x15:
        case 0x17:
            if (data.size() != 2)
                return std::nullopt;
            (type == 0x15 ? paramA_ : paramB_) = static_cast<std::int16_t>(ReadSigned(data, 0, 2));
            return out;
        default:
            return ptv ? HandlePtvSensor(type, data, noise) : std::nullopt;
        }
    }

    void PowerOn() {
        on_ = false;
        paramA_ = paramB_ = 0;
    }

private:
    std::optional<Bytes> HandlePtvSensor(std::uint8_t type, const Bytes& data, Noise& noise) {
        Bytes out;
        if (type == 0x18 && data.empty()) {
            AppendUnsigned(out, static_cast<std::uint32_t>(std::lround(Counts(temperature_ + noise.Sample(spec_.noise)))), 4);
            return out;
        }
        if (type == 0x1D && data.empty()) {
            AppendUnsigned(out, static_cast<std::uint32_t>(sensorGain_), 2);
            return out;
        }
        if (type == 0x1E && data.size() == 2) {
            sensorGain_ = static_cast<int>(ReadUnsigned(data, 0, 2));
            return out;
        }
        if (type == 0x1F && data.empty()) {
            AppendUnsigned(out, static_cast<std::uint32_t>(sensorOffset_) & 0xFFFFFF, 3);
            return out;
        }
        if (type == 0x20 && data.size() == 3) {
            sensorOffset_ = ReadSigned(data, 0, 3);
            return out;
        }
        return std::nullopt;
    }

    HeaterSpec spec_;
    double temperature_;
    bool on_ = false;
    std::uint32_t setpointK_ = static_cast<std::uint32_t>((40.0 + kKelvin) * 100);
    std::int16_t offset_ = 0;  // hundredths of a degree
    std::int16_t paramA_ = 0;
    std::int16_t paramB_ = 0;
    int sensorGain_ = 10000;
    std::int32_t sensorOffset_ = 0;
};

struct Leaks {
    double general = 0.2;  // kPa/min of the sealed inlet
    double carrier = 0.0;  // ml/min through the closed proportional valve
    double split = 0.0;    // ml/min through the closed split valve
    double purge = 0.0;    // ml/min through the closed purge valve
};

struct InletSpec {
    InletKind kind = InletKind::Ssl;
    ChannelSpec pressure, split, purge;
    HeaterSpec heater;
    double manifold = 30.0;
    double manifoldNoise = 0.05;
    Leaks leaks;
    double valveOffset = 1'000'000;
    double idealValveOffset = 1'000'000;
    double lowRestrictor = 1.2;    // kPa with the make-up gas in and the saver valve closed
    double highRestrictor = 16.0;  // kPa more with the valve open
    double loopStep = 5.0;         // kPa the sampling loop adds when the valve switches
    double sampleFlow = 8.0;       // ml/min through the sampling valve's purge outlet
};

class InletModule : public SimModule {
public:
    InletModule(const ModuleSetup& setup, const InletSpec& spec)
        : SimModule(setup.kind, setup.name, setup.serial, setup.address),
          spec_(spec),
          noise_(*setup.noise),
          pressure_(spec.pressure, 3, 0x19, 0x18),
          split_(spec.split, 3, 0x17, 0x16),
          purge_(spec.purge, 2, 0x17, 0x16),
          heater_(spec.heater),
          valveOffset_(static_cast<std::uint32_t>(spec.valveOffset)) {}

    void Advance(double dt, const Surroundings& around) override {
        AdvancePressure(dt, around);
        AdvanceFlows(dt, around);
        heater_.Advance(dt);
    }

    void PowerOn() override {
        pressure_.PowerOn();
        split_.PowerOn();
        purge_.PowerOn();
        heater_.PowerOn();
        heSaverValve_ = false;
    }

    Observables Observe() const override {
        return {pressure_.value, split_.value, purge_.value, heater_.Truth()};
    }

protected:
    std::optional<Bytes> Handle(std::uint8_t group, std::uint8_t type, const Bytes& data) override {
        switch (group) {
        case 0x18:
            if (type == 0x19 && data.empty())
                return Kelvin(spec_.manifold + noise_.Sample(spec_.manifoldNoise));
            return heater_.Handle(type, data, noise_, spec_.kind == InletKind::Ptv);
        case 0x20:
            return pressure_.Handle(type, data, noise_);
        case 0x28:
            if (auto reply = SplitValve(type, data))
                return reply;
            return split_.Handle(type, data, noise_);
        case 0x30:
            return PurgeOrSamplingValve(type, data);
        case 0x40:
            return HeSaverValve(type, data);
        default:
            return std::nullopt;
        }
    }

private:
    static Bytes Kelvin(double celsius) {
        Bytes out;
        AppendUnsigned(out, static_cast<std::uint32_t>(std::lround((celsius + kKelvin) * 100)), 3);
        return out;
    }

    bool Vented(const Surroundings& around) const {
        const bool purgeVents = spec_.kind != InletKind::Gsv && purge_.on && around.purgeOut;
        return (split_.on && around.splitOut) || purgeVents;
    }

    void AdvancePressure(double dt, const Surroundings& around) {
        double& p = pressure_.value;
        if (pressure_.on && around.carrierIn) {
            p = Settle(p, std::min(pressure_.Target(), around.carrierSupply), pressure_.TimeConstant(), dt);
        } else if (Vented(around)) {
            p = Settle(p, 0.0, kVentTime, dt);
        } else if (spec_.kind == InletKind::HeSaver && around.n2In) {
            const double restrictor = spec_.lowRestrictor + (heSaverValve_ ? spec_.highRestrictor : 0.0);
            p = Settle(p, restrictor * around.n2Restriction, kRestrictorTime, dt);
        } else {
            // Sealed: only the leaks move the pressure.
            double flowIn = around.carrierIn ? spec_.leaks.carrier : 0.0;
            if (around.splitOut && !split_.on)
                flowIn -= spec_.leaks.split;
            if (around.purgeOut && !purge_.on && spec_.kind != InletKind::Gsv)
                flowIn -= spec_.leaks.purge;
            const double rate = flowIn * kKpaPerMinPerFlow - spec_.leaks.general;
            const double ceiling = around.carrierIn ? around.carrierSupply : std::max(p, 0.0);
            p = std::clamp(p + rate * dt / 60.0, 0.0, std::max(ceiling, p));
        }
        p += pendingStep_;
        pendingStep_ = 0.0;
    }

    void AdvanceFlows(double dt, const Surroundings& around) {
        const double p = pressure_.value;
        const bool pressurised = p > kMinFlowPressure;
        // Gas that creeps through the closed proportional valve leaves by
        // whichever outlet is open.
        const bool carrierCreeps = around.carrierIn && !pressure_.on;
        double splitTarget = 0.0;
        if (around.splitOut && pressurised) {
            const double valve = (static_cast<double>(valveOffset_) - spec_.idealValveOffset) * kFlowPerValveOffset;
            splitTarget = split_.on ? std::max(0.0, split_.Target() + valve) : spec_.leaks.split;
        }
        if (around.splitOut && split_.on && carrierCreeps)
            splitTarget += spec_.leaks.carrier;
        double purgeTarget = 0.0;
        if (spec_.kind == InletKind::Gsv) {
            purgeTarget = purge_.on && around.purgeOut ? std::max(spec_.sampleFlow, purge_.Target()) : 0.0;
        } else if (around.purgeOut && pressurised) {
            purgeTarget = purge_.on ? purge_.Target() : spec_.leaks.purge;
        }
        split_.value = Settle(split_.value, splitTarget, split_.TimeConstant(), dt);
        purge_.value = Settle(purge_.value, purgeTarget, purge_.TimeConstant(), dt);
    }

    std::optional<Bytes> SplitValve(std::uint8_t type, const Bytes& data) {
        Bytes out;
        if (type == 0x1D && data.empty()) {
            AppendUnsigned(out, valveOffset_, 3);
            return out;
        }
        if (type == 0x1E && data.size() == 3) {
            valveOffset_ = ReadUnsigned(data, 0, 3);
            return out;
        }
        return std::nullopt;
    }

    std::optional<Bytes> PurgeOrSamplingValve(std::uint8_t type, const Bytes& data) {
        const bool wasOn = purge_.on;
        auto reply = purge_.Handle(type, data, noise_);
        // On the sampling valve the purge channel's state switches the loop
        // into the carrier path, which lifts the head pressure a little.
        if (reply && spec_.kind == InletKind::Gsv && wasOn && !purge_.on)
            pendingStep_ += spec_.loopStep;
        return reply;
    }

    std::optional<Bytes> HeSaverValve(std::uint8_t type, const Bytes& data) {
        if (spec_.kind != InletKind::HeSaver && spec_.kind != InletKind::Gsv)
            return std::nullopt;
        if (type == 0x01 && data.empty())
            return Bytes{static_cast<std::uint8_t>(heSaverValve_)};
        if (type == 0x02 && data.size() == 1) {
            heSaverValve_ = data[0] != 0;
            return Bytes{};
        }
        return std::nullopt;
    }

    InletSpec spec_;
    Noise& noise_;
    Pneumatic pressure_, split_, purge_;
    Heater heater_;
    std::uint32_t valveOffset_;
    bool heSaverValve_ = false;
    double pendingStep_ = 0.0;
};

InletKind KindOf(const std::string& kind) {
    if (kind == "PTV")
        return InletKind::Ptv;
    if (kind == "GSV")
        return InletKind::Gsv;
    if (kind == "HeSaver")
        return InletKind::HeSaver;
    return InletKind::Ssl;
}

std::unique_ptr<SimModule> Create(const ModuleSetup& setup, const JsonReader& r) {
    InletSpec spec;
    spec.kind = KindOf(setup.kind);
    const JsonReader channels = r.Child("channels");
    channels.AllowOnly({"pressure", "split", "purge"});
    spec.pressure = ReadChannel(channels.Child("pressure"), 1000.0, 0.05, 2.0);
    spec.split = ReadChannel(channels.Child("split"), 1250.0, 0.05, 1.5);
    spec.purge = ReadChannel(channels.Child("purge"), 50.0, 0.01, 1.5);

    const JsonReader heater = r.Child("heater");
    heater.AllowOnly({"offset", "gain", "noise", "timeConstant", "ambient"});
    spec.heater.offset = heater.Number("offset", 0.0, -20.0, 20.0);
    spec.heater.gain = heater.Number("gain", 0.0, -0.2, 0.2);
    spec.heater.noise = heater.Number("noise", 0.02, 0.0, 5.0);
    spec.heater.timeConstant = heater.Number("timeConstant", 20.0, 0.0, 3600.0);
    spec.heater.ambient = heater.Number("ambient", 25.0, -20.0, 60.0);

    const JsonReader manifold = r.Child("manifold");
    manifold.AllowOnly({"temperature", "noise"});
    spec.manifold = manifold.Number("temperature", 30.0, -20.0, 400.0);
    spec.manifoldNoise = manifold.Number("noise", 0.05, 0.0, 5.0);

    const JsonReader leaks = r.Child("leaks");
    leaks.AllowOnly({"general", "carrier", "split", "purge"});
    spec.leaks.general = leaks.Number("general", 0.2, 0.0, 1000.0);
    spec.leaks.carrier = leaks.Number("carrier", 0.0, 0.0, 1000.0);
    spec.leaks.split = leaks.Number("split", 0.0, 0.0, 1000.0);
    spec.leaks.purge = leaks.Number("purge", 0.0, 0.0, 1000.0);

    const JsonReader valve = r.Child("splitValve");
    valve.AllowOnly({"offset", "ideal"});
    spec.valveOffset = valve.Integer("offset", 1'000'000, 0, 2'000'000);
    spec.idealValveOffset = valve.Integer("ideal", static_cast<int>(spec.valveOffset), 0, 2'000'000);

    const JsonReader restrictors = r.Child("restrictors");
    restrictors.AllowOnly({"low", "high"});
    spec.lowRestrictor = restrictors.Number("low", 1.2, 0.0, 100.0);
    spec.highRestrictor = restrictors.Number("high", 16.0, 0.0, 200.0);

    const JsonReader sampling = r.Child("samplingValve");
    sampling.AllowOnly({"loopStep", "flow"});
    spec.loopStep = sampling.Number("loopStep", 5.0, 0.0, 100.0);
    spec.sampleFlow = sampling.Number("flow", 8.0, 0.0, 100.0);

    return std::make_unique<InletModule>(setup, spec);
}

}  // namespace

const ModuleFamily& InletFamily() {
    static const ModuleFamily family{
        "inlets",
        {
            {"SSL", "SSL", PositionClass::Inlet, 0x20},
            {"GSV", "SSL", PositionClass::Inlet, 0x20},
            {"HeSaver", "SSL", PositionClass::Inlet, 0x20},
            {"PTV", "PTV", PositionClass::Inlet, 0x22},
        },
        {"channels", "heater", "manifold", "leaks", "splitValve", "restrictors", "samplingValve"},
        &Create,
    };
    return family;
}

}  // namespace benchcal::sim
