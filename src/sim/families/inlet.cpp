// Inlet modules: split/splitless and its relatives (gas sampling valve,
// helium saver) at the SSL-type address, and the PTV. Pressure, split and
// purge channels with the module's own error and its calibration tables,
// the heater with its sensor, the manifold sensor, valve leaks, and the
// kind-specific valves.
#include "sim/heater.h"
#include "sim/module.h"
#include "sim/pneumatic_channel.h"

#include <algorithm>

namespace benchcal::sim {

namespace {

// Pressure change of the sealed inlet volume per ml/min leaking (kPa/min).
constexpr double kKpaPerMinPerFlow = 10.0;
// Below this head pressure no gas flows out.
constexpr double kMinFlowPressure = 2.0;
constexpr double kVentTime = 1.5;
constexpr double kRestrictorTime = 15.0;
// Split flow per unit of valve offset away from the valve's ideal.
constexpr double kFlowPerValveOffset = 1e-5;

enum class InletKind { Ssl, Ptv, Gsv, HeSaver };

// Where the inlet command set puts each channel's fields.
constexpr ChannelLayout kPressureLayout{3, 3, 0x19, 0x18};
constexpr ChannelLayout kSplitLayout{3, 3, 0x17, 0x16};
constexpr ChannelLayout kPurgeLayout{2, 2, 0x17, 0x16};

struct InletSpec {
    InletKind kind = InletKind::Ssl;
    ChannelSpec pressure, split, purge;  // the pressure channel's leak is the carrier's
    HeaterSpec heater;
    double manifold = 30.0;
    double manifoldNoise = 0.05;
    double generalLeak = 0.2;  // kPa/min of the sealed inlet
    double valveOffset = 1'000'000;
    double idealValveOffset = 1'000'000;
    // Split flow per unit of valve offset; a touchy valve jumps past the
    // flow asked at every adjustment.
    double flowPerValveOffset = kFlowPerValveOffset;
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
          pressure_(spec.pressure, kPressureLayout),
          split_(spec.split, kSplitLayout),
          purge_(spec.purge, kPurgeLayout),
          heater_(spec.heater),
          valveOffset_(0x1D, 3, static_cast<std::uint32_t>(spec.valveOffset)) {}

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
        heSaverValve_.PowerOn();
    }

    Observables Observe() const override {
        return {pressure_.Value(), split_.Value(), purge_.Value(), heater_.Truth()};
    }

protected:
    std::optional<Bytes> Handle(std::uint8_t group, std::uint8_t type, const Bytes& data) override {
        switch (group) {
        case 0x18:
            return HeaterGroup(type, data);
        case 0x20:
            return pressure_.Handle(type, data, noise_);
        case 0x28:
            if (auto reply = valveOffset_.Handle(type, data))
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
    // The heater shares its group with the manifold sensor; only the PTV's
    // heater sensor can be adjusted.
    std::optional<Bytes> HeaterGroup(std::uint8_t type, const Bytes& data) {
        if (type == 0x19 && data.empty())
            return KelvinHundredths(spec_.manifold + noise_.Sample(spec_.manifoldNoise));
        if (auto reply = heater_.Handle(type, data, noise_))
            return reply;
        return spec_.kind == InletKind::Ptv ? heater_.HandleSensor(type, data, noise_) : std::nullopt;
    }

    bool Vented(const Surroundings& around) const {
        const bool purgeVents = spec_.kind != InletKind::Gsv && purge_.On() && around.purgeOut;
        return (split_.On() && around.splitOut) || purgeVents;
    }

    void AdvancePressure(double dt, const Surroundings& around) {
        const double p = pressure_.Value();
        if (pressure_.On() && around.carrierIn) {
            pressure_.Follow(std::min(pressure_.Target(), around.carrierSupply), dt);
        } else if (Vented(around)) {
            pressure_.SetValue(Settle(p, 0.0, kVentTime, dt));
        } else if (spec_.kind == InletKind::HeSaver && around.n2In) {
            const double restrictor = spec_.lowRestrictor + (heSaverValve_.On() ? spec_.highRestrictor : 0.0);
            pressure_.SetValue(Settle(p, restrictor * around.n2Restriction, kRestrictorTime, dt));
        } else {
            pressure_.SetValue(Sealed(p, dt, around));
        }
        pressure_.SetValue(pressure_.Value() + pendingStep_);
        pendingStep_ = 0.0;
    }

    // Sealed: only the leaks move the pressure.
    double Sealed(double p, double dt, const Surroundings& around) const {
        double flowIn = around.carrierIn ? pressure_.Leak() : 0.0;
        if (around.splitOut && !split_.On())
            flowIn -= split_.Leak();
        if (around.purgeOut && !purge_.On() && spec_.kind != InletKind::Gsv)
            flowIn -= purge_.Leak();
        const double rate = flowIn * kKpaPerMinPerFlow - spec_.generalLeak;
        const double ceiling = around.carrierIn ? around.carrierSupply : std::max(p, 0.0);
        return std::clamp(p + rate * dt / 60.0, 0.0, std::max(ceiling, p));
    }

    void AdvanceFlows(double dt, const Surroundings& around) {
        const bool pressurised = pressure_.Value() > kMinFlowPressure;
        // Gas that creeps through the closed proportional valve leaves by
        // whichever outlet is open.
        const bool carrierCreeps = around.carrierIn && !pressure_.On();
        double splitTarget = 0.0;
        if (around.splitOut && pressurised) {
            const double valve =
                (static_cast<double>(valveOffset_.Value()) - spec_.idealValveOffset) * spec_.flowPerValveOffset;
            splitTarget = split_.On() ? std::max(0.0, split_.Target() + valve) : split_.Leak();
        }
        if (around.splitOut && split_.On() && carrierCreeps)
            splitTarget += pressure_.Leak();
        double purgeTarget = 0.0;
        if (spec_.kind == InletKind::Gsv) {
            purgeTarget = purge_.On() && around.purgeOut ? std::max(spec_.sampleFlow, purge_.Target()) : 0.0;
        } else if (around.purgeOut && pressurised) {
            purgeTarget = purge_.On() ? purge_.Target() : purge_.Leak();
        }
        split_.Follow(splitTarget, dt);
        purge_.Follow(purgeTarget, dt);
    }

    std::optional<Bytes> PurgeOrSamplingValve(std::uint8_t type, const Bytes& data) {
        const bool wasOn = purge_.On();
        auto reply = purge_.Handle(type, data, noise_);
        // On the sampling valve the purge channel's state switches the loop
        // into the carrier path, which lifts the head pressure a little.
        if (reply && spec_.kind == InletKind::Gsv && wasOn && !purge_.On())
            pendingStep_ += spec_.loopStep;
        return reply;
    }

    std::optional<Bytes> HeSaverValve(std::uint8_t type, const Bytes& data) {
        if (spec_.kind != InletKind::HeSaver && spec_.kind != InletKind::Gsv)
            return std::nullopt;
        return heSaverValve_.Handle(type, data);
    }

    InletSpec spec_;
    Noise& noise_;
    PneumaticChannel pressure_, split_, purge_;
    Heater heater_;
    Register valveOffset_;
    Switch heSaverValve_{0x01};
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
    spec.pressure = ReadChannelSpec(channels.Child("pressure"), 1000.0, 0.05, 2.0);
    spec.split = ReadChannelSpec(channels.Child("split"), 1250.0, 0.05, 1.5);
    spec.purge = ReadChannelSpec(channels.Child("purge"), 50.0, 0.01, 1.5);
    spec.heater = ReadHeaterSpec(r.Child("heater"));

    const JsonReader manifold = r.Child("manifold");
    manifold.AllowOnly({"temperature", "noise"});
    spec.manifold = manifold.Number("temperature", 30.0, -20.0, 400.0);
    spec.manifoldNoise = manifold.Number("noise", 0.05, 0.0, 5.0);

    const JsonReader leaks = r.Child("leaks");
    leaks.AllowOnly({"general", "carrier", "split", "purge"});
    spec.generalLeak = leaks.Number("general", 0.2, 0.0, 1000.0);
    spec.pressure.leak = leaks.Number("carrier", 0.0, 0.0, 1000.0);
    spec.split.leak = leaks.Number("split", 0.0, 0.0, 1000.0);
    spec.purge.leak = leaks.Number("purge", 0.0, 0.0, 1000.0);

    const JsonReader valve = r.Child("splitValve");
    valve.AllowOnly({"offset", "ideal", "flowPerOffset"});
    spec.valveOffset = valve.Integer("offset", 1'000'000, 0, 2'000'000);
    spec.idealValveOffset = valve.Integer("ideal", static_cast<int>(spec.valveOffset), 0, 2'000'000);
    spec.flowPerValveOffset = valve.Number("flowPerOffset", kFlowPerValveOffset, 0.0, 1.0);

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
