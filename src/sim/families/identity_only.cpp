// Modules whose command sets are not simulated yet: they answer their
// identity (name, serial number read and write, status) and nothing else,
// so that a scan finds them and serial numbers can be edited. The aux
// temperature module also keeps the set-point and state of its zone, which
// the program reads to find it.
#include "sim/frames.h"
#include "sim/heater.h"
#include "sim/module.h"

#include <limits>

namespace benchcal::sim {

namespace {

constexpr std::uint8_t kZoneGroup = 0x18;
constexpr std::uint32_t kRoomKelvinHundredths = 29815;

// Room temperature at power-up; the zone's limits are not simulated yet,
// so it keeps whatever set-point it is sent.
HeaterSpec ZoneSpec() {
    HeaterSpec spec;
    spec.startSetpoint = kRoomKelvinHundredths;
    spec.maxTemperature = std::numeric_limits<double>::infinity();
    return spec;
}

class IdentityOnlyModule : public SimModule {
public:
    IdentityOnlyModule(const ModuleSetup& setup, bool heated)
        : SimModule(setup.kind, setup.name, setup.serial, setup.address), heated_(heated) {}

protected:
    std::optional<Bytes> Handle(std::uint8_t group, std::uint8_t type, const Bytes& data) override {
        if (!heated_ || group != kZoneGroup)
            return std::nullopt;
        return zone_.HandleZone(type, data);
    }

private:
    bool heated_;
    Heater zone_{ZoneSpec()};
};

std::unique_ptr<SimModule> Create(const ModuleSetup& setup, const JsonReader&) {
    const bool heated = setup.kind == "AuxTemperature";
    return std::make_unique<IdentityOnlyModule>(setup, heated);
}

}  // namespace

const ModuleFamily& IdentityOnlyFamily() {
    static const ModuleFamily family{
        "identity only",
        {
            {"AuxPressure", "AUX PRESSURE", PositionClass::AuxPressure, 0x54},
            {"AuxTemperature", "AUX TEMP", PositionClass::AuxTemperature, 0x50},
            {"AOI", "AOI", PositionClass::Aoi, 0x74},
        },
        {},
        &Create,
    };
    return family;
}

}  // namespace benchcal::sim
