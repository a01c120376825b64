/*
 * Describes each module position through one constant table indexed by the enum's integer value,
 * and answers family, side, display name and command-line key from that table. It also builds the
 * serial-number entry dialog and judges a typed serial number. Serial checking has two stages:
 * CheckSerialCharacters refuses what no module may hold, then CheckSerialNumber applies the
 * family's row of kSerialPatterns. The table's row order must match ModulePosition's declaration
 * order, or every lookup returns the wrong position.
 */
#include "modules/module_positions.h"

#include "core/session.h"
#include "detectors/detector_catalogue.h"

#include <algorithm>

namespace benchcal {

namespace {

// One row per position. index is the side or module number inside the family (0 or 1), and general
// is the explanatory text of the serial-number dialog.
struct PositionInfo {
    ModulePosition position;
    ModuleFamily family;
    int index;
    const char* name;
    const char* key;    // the command line's name of the position
    const char* alias;  // its older short name
    const char* caption;  // of the serial-number entry
    const char* general;
};

constexpr const char* kModuleGeneral = "Please enter the serial number of the module.";

// Rows follow the enum order exactly, because Info indexes this array with static_cast of the
// position. The two aux pressure rows share one caption and one general text, and so do the two
// aux temperature rows; only index tells them apart.
constexpr std::array<PositionInfo, kModulePositions> kPositions{{
    {ModulePosition::FrontDet, ModuleFamily::Detector, 0, "Front Det", "front-detector", "front-det",
     "Front detector Serial number", "Please enter the serial number of the front detector module."},
    {ModulePosition::BackDet, ModuleFamily::Detector, 1, "Back Det", "back-detector", "back-det",
     "Back detector Serial number", "Please enter the serial number of the back detector module."},
    {ModulePosition::FrontInj, ModuleFamily::Inlet, 0, "Front Inj", "front-inlet", "front-inj",
     "Front Injector Serial number", "Please enter the serial number of the front injector module."},
    {ModulePosition::BackInj, ModuleFamily::Inlet, 1, "Back Inj", "back-inlet", "back-inj",
     "Back Injector Serial number", "Please enter the serial number of the back injector module."},
    {ModulePosition::AuxP1, ModuleFamily::AuxPressure, 0, "Aux Pressure (1)", "aux-pressure-1", "auxp1",
     "Aux Pressure module Serial number", kModuleGeneral},
    {ModulePosition::AuxP2, ModuleFamily::AuxPressure, 1, "Aux Pressure (2)", "aux-pressure-2", "auxp2",
     "Aux Pressure module Serial number", kModuleGeneral},
    {ModulePosition::AuxT1, ModuleFamily::AuxTemperature, 0, "Aux Temperature (1)", "aux-temperature-1", "auxt1",
     "Aux Temperature module Serial number", kModuleGeneral},
    {ModulePosition::AuxT2, ModuleFamily::AuxTemperature, 1, "Aux Temperature (2)", "aux-temperature-2", "auxt2",
     "Aux Temperature module Serial number", kModuleGeneral},
    {ModulePosition::Aoi, ModuleFamily::Aoi, 0, "AOI", "aoi", "aoi", "AOI (Analog Output) Serial number",
     kModuleGeneral},
}};

// There is no range check, so the position must be one of the nine enumerators.
const PositionInfo& Info(ModulePosition position) { return kPositions[static_cast<std::size_t>(position)]; }

// The digits a family's serial numbers carry from the fourth character on.
struct SerialPattern {
    ModuleFamily family;
    std::array<const char*, 2> digits;  // either; nullptr when there is one
    const char* message;
};
// One row per family except none for positions outside these five. CheckSerialNumber uses the
// first row whose family matches.
constexpr std::array<SerialPattern, 5> kSerialPatterns{{
    {ModuleFamily::Detector, {"4", nullptr},
     "Sorry the valid Serial number must be like '7xx4xxxxxx' and always starts with '7'"},
    {ModuleFamily::Inlet, {"3", nullptr},
     "Sorry the valid Serial number must be like '7xx3xxxxxx' and always starts with '7'"},
    {ModuleFamily::AuxPressure, {"51", nullptr},
     "Sorry the valid Serial number must be like '7xx51xxxx' and always starts with '7'"},
    {ModuleFamily::AuxTemperature, {"50", "53"},
     "Sorry the valid Serial number must be like '7xx50xxxx' or '7xx53xxxx' and it starts always with '7'"},
    {ModuleFamily::Aoi, {"54", "53"},
     "Sorry the valid Serial number must be like '7xx54xxxx' and it starts always with '7'"},
}};
constexpr std::size_t kMinSerialLength = 9;
// Index 3 is the fourth character: for "7AB3123456", substr(3) starts at "3".
constexpr std::size_t kFamilyDigitsAt = 3;

}  // namespace

ModuleFamily FamilyOf(ModulePosition position) { return Info(position).family; }
int IndexOf(ModulePosition position) { return Info(position).index; }
std::string PositionName(ModulePosition position) { return Info(position).name; }

// Linear search over the nine rows, where either the long key or the alias matches. For example,
// "front-inj" and "front-inlet" both give FrontInj. Any other text, including a different letter
// case, gives nullopt.
std::optional<ModulePosition> PositionFromKey(const std::string& key) {
    for (const PositionInfo& info : kPositions)
        if (key == info.key || key == info.alias)
            return info.position;
    return std::nullopt;
}

std::string PositionKey(ModulePosition position) { return Info(position).key; }

// The dialog starts from the current serial and limits entry to kSerialFieldLength characters with
// plain text checking; the family pattern is judged later by CheckSerialNumber.
ValueRequest SerialNumberRequest(ModulePosition position, const std::string& current) {
    ValueRequest request;
    request.initial = current;
    request.caption = Info(position).caption;
    request.generalLabel = Info(position).general;
    request.inputLabel = "Serial number:";
    request.unit = "";
    request.check = InputCheck::Text;
    request.maxLength = static_cast<int>(kSerialFieldLength);
    return request;
}

// Returns the first refusal found, in this order: a byte outside 0x20..0x7E, then '/', '\' or
// "..", then a length over 12. Bytes above 0x7E are refused whether char is signed or not. An
// empty string passes.
std::optional<std::string> CheckSerialCharacters(const std::string& trimmed) {
    if (std::any_of(trimmed.begin(), trimmed.end(), [](char c) { return c < 0x20 || c > 0x7E; }))
        return std::string("The serial number may hold printable characters only (no control characters).");
    if (trimmed.find_first_of("/\\") != std::string::npos || trimmed.find("..") != std::string::npos)
        return std::string("The serial number must not contain '/', '\\' or '..': it names the module's report files.");
    if (trimmed.size() > kSerialFieldLength)
        return "The serial number is too long: it may have at most " + std::to_string(kSerialFieldLength) +
               " characters.";
    return std::nullopt;
}

// Worked case for an inlet: "7AB3123456" has length 10 (at least 9), starts with '7', and its
// substr(3) begins with "3", so nothing is returned. "7AB4123456" gets the inlet message. A family
// with no row passes after the character checks alone.
std::optional<std::string> CheckSerialNumber(ModuleFamily family, const std::string& trimmed) {
    if (auto refusal = CheckSerialCharacters(trimmed))
        return refusal;
    for (const SerialPattern& pattern : kSerialPatterns) {
        if (pattern.family != family)
            continue;
        // A short number, or one not starting with '7', gets the same message as a wrong family
        // digit.
        if (trimmed.size() < kMinSerialLength || trimmed.front() != '7')
            return std::string(pattern.message);
        const std::string_view familyDigits = std::string_view(trimmed).substr(kFamilyDigitsAt);
        // The nullptr slot of single-pattern families is skipped. AuxTemperature accepts "50" or
        // "53" at the fourth and fifth characters.
        for (const char* digits : pattern.digits)
            if (digits != nullptr && familyDigits.starts_with(digits))
                return std::nullopt;
        return std::string(pattern.message);
    }
    return std::nullopt;
}

// Every detector kind's boxes are its profile's.
TaskBoxes TaskBoxesForDetector(int kind, bool factory) { return DetectorTaskBoxes(kind, factory); }

}  // namespace benchcal
