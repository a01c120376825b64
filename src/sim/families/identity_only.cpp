// Modules whose command sets are not simulated yet: they answer their
// identity (name, serial number read and write, status) and nothing else,
// so that a scan finds them and serial numbers can be edited.
#include "sim/module.h"

namespace benchcal::sim {

namespace {

class IdentityOnlyModule : public SimModule {
public:
    using SimModule::SimModule;

protected:
    std::optional<Bytes> Handle(std::uint8_t, std::uint8_t, const Bytes&) override { return std::nullopt; }
};

std::unique_ptr<SimModule> Create(const ModuleSetup& setup, const JsonReader&) {
    return std::make_unique<IdentityOnlyModule>(setup.kind, setup.name, setup.serial, setup.address);
}

}  // namespace

const ModuleFamily& IdentityOnlyFamily() {
    static const ModuleFamily family{
        "identity only",
        {
            {"FID", "FID", PositionClass::Detector, 0x02},
            {"ECD", "ECD", PositionClass::Detector, 0x04},
            {"NPD", "NPD", PositionClass::Detector, 0x06},
            {"TCD", "TCD", PositionClass::Detector, 0x08},
            {"FPD", "FPD", PositionClass::Detector, 0x0A},
            {"PDD", "PDD", PositionClass::Detector, 0x0C},
            {"GDI", "GDI", PositionClass::Detector, 0x0E},
            {"AuxPressure", "AUX PRESSURE", PositionClass::AuxPressure, 0x54},
            {"AuxTemperature", "AUX TEMP", PositionClass::AuxTemperature, 0x50},
            {"AOI", "AOI", PositionClass::Aoi, 0x74},
            {"Oven", "OVEN", PositionClass::Oven, 0x70},
        },
        {},
        &Create,
    };
    return family;
}

}  // namespace benchcal::sim
