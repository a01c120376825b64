/*
 * Holds the fixed tables of positions and module families, and the identity commands that every
 * simulated module shares. SimModule::Respond answers the identity group itself and hands every
 * other group to the family's Handle.
 */
#include "sim/module.h"

namespace benchcal::sim {

namespace {

constexpr std::uint8_t kIdentityGroup = 0x10;
constexpr std::size_t kSerialLength = 12;

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Blank-pads to the twelve-character serial width; a longer text is cut to twelve characters.
std::string Padded(std::string text) {
    text.resize(kSerialLength, ' ');
    return text;
}

}  // namespace

const std::vector<Position>& Positions() {
    // Built once, on first use; within a position class, side tells the two positions apart.
    static const std::vector<Position> positions{
        {"front inlet", PositionClass::Inlet, 0},
        {"back inlet", PositionClass::Inlet, 1},
        {"front detector", PositionClass::Detector, 0},
        {"back detector", PositionClass::Detector, 1},
        {"aux pressure 1", PositionClass::AuxPressure, 0},
        {"aux pressure 2", PositionClass::AuxPressure, 1},
        {"aux temperature 1", PositionClass::AuxTemperature, 0},
        {"aux temperature 2", PositionClass::AuxTemperature, 1},
        {"aoi", PositionClass::Aoi, 0},
        {"oven", PositionClass::Oven, 0},
    };
    return positions;
}

const Position* FindPosition(std::string_view name) {
    // Linear search by exact name; returns nullptr when no position has that name.
    for (const auto& p : Positions())
        if (p.name == name)
            return &p;
    return nullptr;
}

const std::vector<const ModuleFamily*>& Families() {
    static const std::vector<const ModuleFamily*> families{&InletFamily(),         &DetectorFamily(),
                                                           &AuxPressureFamily(),   &AuxTemperatureFamily(),
                                                           &AoiFamily(),           &OvenFamily()};
    return families;
}

std::pair<const ModuleFamily*, const KindInfo*> FindKind(std::string_view kind) {
    // Families are searched in list order, and the first kind with a matching name wins.
    for (const auto* family : Families())
        for (const auto& info : family->kinds)
            if (info.kind == kind)
                return {family, &info};
    return {nullptr, nullptr};
}

SimModule::SimModule(std::string kind, std::string name, std::string serial, std::uint8_t address)
    : kind_(std::move(kind)), name_(std::move(name)), serial_(Padded(std::move(serial))), address_(address) {}

std::optional<Bytes> SimModule::Respond(std::uint8_t group, std::uint8_t type, const Bytes& data) {
    // The identity group is never passed to a family's Handle.
    if (group == kIdentityGroup)
        return Identity(type, data);
    return Handle(group, type, data);
}

std::optional<Bytes> SimModule::Identity(std::uint8_t type, const Bytes& data) {
    switch (type) {
    case 0x01:
        // Read requests must carry no data; a request with data gets no answer.
        return data.empty() ? std::optional(TextBytes(name_)) : std::nullopt;
    case 0x03:
        return data.empty() ? std::optional(TextBytes(serial_)) : std::nullopt;
    case 0x04:
        // A serial write must be exactly twelve bytes; it is stored as sent and answered with
        // empty data.
        if (data.size() != kSerialLength)
            return std::nullopt;
        serial_.assign(data.begin(), data.end());
        return Bytes{};
    case 0x06:
        return data.empty() ? std::optional(Bytes{0x00, 0x00}) : std::nullopt;
    default:
        return std::nullopt;
    }
}

}  // namespace benchcal::sim
