// Auxiliary temperature modules: two heated zones (transfer lines), channel
// 1 at group 18 and channel 2 at group 20, each a heater with its sensor and
// the two parameters of its temperature curve. A zone whose heater element
// is open stays at ambient whatever it is set to: it does not regulate.
#include "sim/heater.h"
#include "sim/module.h"

#include <array>

namespace benchcal::sim {

namespace {

// Zone index c is found by scanning kGroups, so zone 0 answers group 0x18 and zone 1 answers group
// 0x20.
constexpr int kChannels = 2;
constexpr std::array<std::uint8_t, kChannels> kGroups{0x18, 0x20};
// 29815 kelvin hundredths is 298.15 K, which is 25.00 °C. Create uses it as each zone's set-point
// at power-up.
constexpr std::uint32_t kRoomKelvinHundredths = 29815;
// The default curve: A 10000, B 0.
constexpr std::uint32_t kDefaultCurveA = 10000;

// Each zone bundles its heater, the open-element flag and the two curve parameters. The curve
// registers sit beside the heater's codes and are given the first chance to answer them. curveA
// starts at kDefaultCurveA, and curveB starts at whatever Register gives when no start value is
// passed.
struct Zone {
    explicit Zone(const HeaterSpec& spec, bool open) : heater(spec), openElement(open) {}
    Heater heater;
    bool openElement;
    Register curveA{0x19, 2, kDefaultCurveA};
    Register curveB{0x1B, 3};
};

class AuxTemperatureModule : public SimModule {
public:
    AuxTemperatureModule(const ModuleSetup& setup, const std::array<HeaterSpec, kChannels>& heaters,
                         const std::array<bool, kChannels>& open)
        : SimModule(setup.kind, setup.name, setup.serial, setup.address),
          noise_(*setup.noise),
          zones_{Zone(heaters[0], open[0]), Zone(heaters[1], open[1])} {}

    // A zone with an open element is never advanced, so its heater stays in the state it had at
    // start whatever set-point it receives. The surroundings play no part in these zones.
    void Advance(double dt, const Surroundings&) override {
        for (auto& zone : zones_)
            if (!zone.openElement)
                zone.heater.Advance(dt);
    }

    void PowerOn() override {
        for (auto& zone : zones_)
            zone.heater.PowerOn();
    }

protected:
    // The group picks the zone. The curve registers answer first, so a type code they handle never
    // reaches the heater, and every other code falls to the heater. Any group other than 0x18 or
    // 0x20 gets no reply.
    std::optional<Bytes> Handle(std::uint8_t group, std::uint8_t type, const Bytes& data) override {
        for (std::size_t c = 0; c < kGroups.size(); ++c) {
            if (group != kGroups[c])
                continue;
            Zone& zone = zones_[c];
            for (Register* curve : {&zone.curveA, &zone.curveB})
                if (auto reply = curve->Handle(type, data))
                    return reply;
            return zone.heater.Handle(type, data, noise_);
        }
        return std::nullopt;
    }

private:
    Noise& noise_;
    std::array<Zone, kChannels> zones_;
};

// Both zones start from the same spec set to room temperature, and ReadHeaterSpec may override
// each one from "heaters". Both objects accept only the keys "1" and "2", and an absent openHeater
// key means a working element. For example, {"openHeater": {"2": true}} freezes the zone at group
// 0x20.
std::unique_ptr<SimModule> Create(const ModuleSetup& setup, const JsonReader& r) {
    HeaterSpec start;
    start.startSetpoint = kRoomKelvinHundredths;
    std::array<HeaterSpec, kChannels> heaters{};
    const JsonReader elements = r.Child("openHeater");
    elements.AllowOnly({"1", "2"});
    std::array<bool, kChannels> open{};
    const JsonReader specs = r.Child("heaters");
    specs.AllowOnly({"1", "2"});
    for (int c = 0; c < kChannels; ++c) {
        const std::string key = std::to_string(c + 1);
        heaters[static_cast<std::size_t>(c)] = ReadHeaterSpec(specs.Child(key.c_str()), start);
        open[static_cast<std::size_t>(c)] = elements.Flag(key.c_str(), false);
    }
    return std::make_unique<AuxTemperatureModule>(setup, heaters, open);
}

}  // namespace

// The function-local static is built once, on first call. It registers the kind "AuxTemperature"
// at address 0x50 and allows only the description keys "heaters" and "openHeater".
const ModuleFamily& AuxTemperatureFamily() {
    static const ModuleFamily family{
        "auxiliary temperature",
        {{"AuxTemperature", "AUX TEMP", PositionClass::AuxTemperature, 0x50}},
        {"heaters", "openHeater"},
        &Create,
    };
    return family;
}

}  // namespace benchcal::sim
