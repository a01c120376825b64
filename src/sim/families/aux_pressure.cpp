// Auxiliary pressure modules: three pressure channels, each a proportional
// valve from the carrier supply with its own error and calibration table,
// all feeding the module's outlet, which the jig's top cap closes (split
// out off) or opens to the exhaust. The pressure meter reads the outlet.
// The channel switched on regulates it; with none on it vents through an
// open outlet, or leaks: gas creeps in through closed valves that leak and
// out through the cap.
#include "sim/module.h"
#include "sim/pneumatic_channel.h"

#include <algorithm>
#include <array>

namespace benchcal::sim {

namespace {

constexpr int kChannels = 3;
constexpr std::uint8_t kFirstGroup = 0x20;
constexpr std::uint8_t kGroupStep = 4;
// Pressure change of the sealed outlet per ml/min leaking in (kPa/min).
constexpr double kKpaPerMinPerFlow = 10.0;
constexpr double kVentTime = 1.5;
constexpr double kFullScale = 1000.0;

// Set-point, table (3 bytes each, blocks read 19 / written 1A) and the
// reading before the table (18).
constexpr ChannelLayout kLayout{3, 3, 0x19, 0x18};

struct AuxPressureSpec {
    std::array<ChannelSpec, kChannels> channels;
    double generalLeak = 0.2;  // kPa/min the sealed outlet loses
};

class AuxPressureModule : public SimModule {
public:
    AuxPressureModule(const ModuleSetup& setup, const AuxPressureSpec& spec)
        : SimModule(setup.kind, setup.name, setup.serial, setup.address),
          spec_(spec),
          noise_(*setup.noise),
          channels_{PneumaticChannel(spec.channels[0], kLayout), PneumaticChannel(spec.channels[1], kLayout),
                    PneumaticChannel(spec.channels[2], kLayout)} {}

    void Advance(double dt, const Surroundings& around) override {
        PneumaticChannel* regulating = nullptr;
        for (auto& channel : channels_)
            if (channel.On() && (regulating == nullptr || channel.Target() > regulating->Target()))
                regulating = &channel;
        if (regulating != nullptr && around.carrierIn) {
            regulating->SetValue(outlet_);
            regulating->Follow(std::min(regulating->Target(), around.carrierSupply), dt);
            outlet_ = regulating->Value();
        } else if (around.splitOut) {
            outlet_ = Settle(outlet_, 0.0, kVentTime, dt);
        } else {
            outlet_ = Sealed(dt, around);
        }
        for (auto& channel : channels_)
            channel.SetValue(outlet_);
    }

    void PowerOn() override {
        for (auto& channel : channels_)
            channel.PowerOn();
    }

    Observables Observe() const override {
        Observables seen;
        seen.pressure = outlet_;
        return seen;
    }

protected:
    std::optional<Bytes> Handle(std::uint8_t group, std::uint8_t type, const Bytes& data) override {
        if (group < kFirstGroup || (group - kFirstGroup) % kGroupStep != 0)
            return std::nullopt;
        const int channel = (group - kFirstGroup) / kGroupStep;
        if (channel >= kChannels)
            return std::nullopt;
        return channels_[static_cast<std::size_t>(channel)].Handle(type, data, noise_);
    }

private:
    double Sealed(double dt, const Surroundings& around) const {
        double flowIn = 0.0;
        if (around.carrierIn)
            for (const auto& channel : channels_)
                if (!channel.On())
                    flowIn += channel.Leak();
        const double rate = flowIn * kKpaPerMinPerFlow - spec_.generalLeak;
        const double ceiling = around.carrierIn ? around.carrierSupply : outlet_;
        return std::clamp(outlet_ + rate * dt / 60.0, 0.0, std::max(ceiling, outlet_));
    }

    AuxPressureSpec spec_;
    Noise& noise_;
    std::array<PneumaticChannel, kChannels> channels_;
    double outlet_ = 0.0;  // kPa at the top cap
};

std::unique_ptr<SimModule> Create(const ModuleSetup& setup, const JsonReader& r) {
    AuxPressureSpec spec;
    const JsonReader channels = r.Child("channels");
    channels.AllowOnly({"1", "2", "3"});
    const JsonReader leaks = r.Child("leaks");
    leaks.AllowOnly({"general", "1", "2", "3"});
    for (int c = 0; c < kChannels; ++c) {
        const std::string key = std::to_string(c + 1);
        auto& channel = spec.channels[static_cast<std::size_t>(c)];
        channel = ReadChannelSpec(channels.Child(key.c_str()), kFullScale, 0.05, 2.0);
        channel.leak = leaks.Number(key.c_str(), 0.0, 0.0, 1000.0);
    }
    spec.generalLeak = leaks.Number("general", 0.2, 0.0, 1000.0);
    return std::make_unique<AuxPressureModule>(setup, spec);
}

}  // namespace

const ModuleFamily& AuxPressureFamily() {
    static const ModuleFamily family{
        "auxiliary pressure",
        {{"AuxPressure", "AUX PRESSURE", PositionClass::AuxPressure, 0x54}},
        {"channels", "leaks"},
        &Create,
    };
    return family;
}

}  // namespace benchcal::sim
