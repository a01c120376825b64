#pragma once
// A plug-in module of the simulated instrument, and the families that make
// them. Every module answers the identity group; a family adds its own
// command set and physics. Adding a family is a new file listed in
// families.cpp.
#include "sim/frames.h"
#include "sim/json_reader.h"
#include "sim/physics.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace benchcal::sim {

enum class PositionClass { Inlet, Detector, AuxPressure, AuxTemperature, Aoi, Oven };

struct Position {
    std::string_view name;
    PositionClass positionClass;
    int side;  // added to the kind's base address
};

// Every position a bench description may name.
const std::vector<Position>& Positions();
const Position* FindPosition(std::string_view name);

// What the jig's valves give the module in the connected position; the
// other positions get the defaults (supplies on, outlets to exhaust).
struct Surroundings {
    bool carrierIn = true;
    bool n2In = false;
    bool splitOut = true;
    bool purgeOut = true;
    double carrierSupply = 700.0;  // kPa
    double n2Restriction = 1.0;    // scale of the make-up restrictor pressures

    // Detectors: the gas supplies by jig inlet (helium, hydrogen, air,
    // make-up), whether the outlet lets gas through, and what the current
    // source drives into the signal input.
    std::array<bool, 4> gasIn{true, true, true, true};
    bool detectorOut = true;
    double inputCurrent = 0.0;  // pA sunk from the electrometer input
    double inputVoltage = 0.0;  // mV on the voltage input
};

// What the bench meters can see of a module (true values, no noise).
struct Observables {
    std::optional<double> pressure;        // kPa, at the top cap
    double splitOutletFlow = 0.0;          // ml/min leaving through split out
    double purgeOutletFlow = 0.0;          // ml/min leaving through purge out
    std::optional<double> heaterTemperature;  // °C at the liner (detectors: the first zone)
    std::optional<double> voltage{};          // V the jig's cable gives the voltmeter
    double detectorOutletFlow = 0.0;       // ml/min leaving a detector's outlet
};

// How a module answers an item of the unit's board frames.
enum class BoardItem {
    NotMine,   // the unit answers it as usual
    Answered,  // read: the size byte and value were appended; write: taken
    Refused,   // a write the module does not take: no acknowledge
    Lost       // the reply to the whole frame goes missing
};

class SimModule {
public:
    SimModule(std::string kind, std::string name, std::string serial, std::uint8_t address);
    virtual ~SimModule() = default;

    const std::string& Kind() const { return kind_; }
    std::uint8_t Address() const { return address_; }
    const std::string& Serial() const { return serial_; }

    // Reply data for a command, or nullopt when the module does not answer
    // (unknown command, malformed data). Writes answer with no data.
    std::optional<Bytes> Respond(std::uint8_t group, std::uint8_t type, const Bytes& data);

    // Moves the module's physics on by dt seconds.
    virtual void Advance(double /*dt*/, const Surroundings& /*around*/) {}
    // After a reboot: run-time settings back to their start values; serial
    // number and calibration tables stay (they live in the module's memory).
    virtual void PowerOn() {}
    virtual Observables Observe() const { return {}; }
    // The board items the module stands behind (the oven board's readings
    // and set-point reach the program through the unit's board frames).
    virtual BoardItem ReadBoardItem(std::uint8_t /*object*/, std::uint8_t /*attribute*/, Bytes& /*out*/) {
        return BoardItem::NotMine;
    }
    virtual BoardItem WriteBoardItem(std::uint8_t /*object*/, std::uint8_t /*attribute*/, std::uint32_t /*value*/) {
        return BoardItem::NotMine;
    }

protected:
    virtual std::optional<Bytes> Handle(std::uint8_t group, std::uint8_t type, const Bytes& data) = 0;

private:
    std::optional<Bytes> Identity(std::uint8_t type, const Bytes& data);

    std::string kind_;
    std::string name_;
    std::string serial_;  // always 12 characters, blank-padded
    std::uint8_t address_;
};

// The faults of a bench description that concern one module.
struct ModuleFaults {
    bool deadElectrometer = false;     // the signal converter gives no pulses
    bool deadCell = false;             // the ECD cell does not follow the current
    std::map<int, double> valveLeaks;  // gas channel (1 to 3) -> ml/min through its closed valve
};

// What a family gets to build one module.
struct ModuleSetup {
    std::string kind;
    std::string name;
    std::string serial;
    std::uint8_t address = 0;
    Noise* noise = nullptr;
    ModuleFaults faults;
};

struct KindInfo {
    std::string_view kind;
    std::string_view defaultName;
    PositionClass positionClass;
    std::uint8_t baseAddress;
};

struct ModuleFamily {
    std::string_view name;
    std::vector<KindInfo> kinds;
    // The keys of a module entry this family reads besides the common ones.
    std::vector<std::string> settingKeys;
    // Builds a module; problems go to the reader, which names the place.
    std::unique_ptr<SimModule> (*create)(const ModuleSetup& setup, const JsonReader& settings);
};

const std::vector<const ModuleFamily*>& Families();
// The family serving a kind and the kind's entry, or nullptrs.
std::pair<const ModuleFamily*, const KindInfo*> FindKind(std::string_view kind);

// Families, each in a file of its own.
const ModuleFamily& InletFamily();
const ModuleFamily& DetectorFamily();
const ModuleFamily& AuxPressureFamily();
const ModuleFamily& AuxTemperatureFamily();
const ModuleFamily& AoiFamily();
const ModuleFamily& OvenFamily();

}  // namespace benchcal::sim
