#pragma once
// The positions of the modules window, their families, and the rules that
// go with a family: serial-number prompts and patterns, and the task
// window's boxes per module kind.
#include <array>
#include <optional>
#include <string>

#include "auxiliary/aux_catalogue.h"
#include "core/operator.h"
#include "procedures/catalogue.h"
#include "procedures/task_boxes.h"

namespace benchcal {

struct Session;

enum class ModulePosition { FrontDet, BackDet, FrontInj, BackInj, AuxP1, AuxP2, AuxT1, AuxT2, Aoi };
inline constexpr int kModulePositions = 9;
inline constexpr std::array<ModulePosition, kModulePositions> kAllPositions{
    ModulePosition::FrontDet, ModulePosition::BackDet, ModulePosition::FrontInj,
    ModulePosition::BackInj,  ModulePosition::AuxP1,   ModulePosition::AuxP2,
    ModulePosition::AuxT1,    ModulePosition::AuxT2,   ModulePosition::Aoi};

ModuleFamily FamilyOf(ModulePosition position);
// The side (0 front, 1 back) or module index of the position.
int IndexOf(ModulePosition position);
// "Front Det", "Back Det", "Front Inj", "Back Inj", "Aux Pressure (1)", …,
// "AOI".
std::string PositionName(ModulePosition position);
// The position a command-line name (front-inlet, back-detector,
// aux-pressure-1, aux-temperature-2, aoi, …) or its older short alias
// (front-inj, back-det, auxp1, auxt2) stands for.
std::optional<ModulePosition> PositionFromKey(const std::string& key);
std::string PositionKey(ModulePosition position);

// The entry dialog that asks for a position's serial number.
ValueRequest SerialNumberRequest(ModulePosition position, const std::string& current);

// The module's serial-number field holds this many characters.
inline constexpr std::size_t kSerialFieldLength = 12;

// The refusal for a serial number (trimmed) that no module may carry: too
// long for the field, control or non-ASCII characters, or path parts (the
// number names the module's report files).
std::optional<std::string> CheckSerialCharacters(const std::string& trimmed);

// The refusal message for a serial number (trimmed), nothing when the
// family accepts it: the characters above, at least nine characters, a
// leading "7" and the family's digits at the fourth (and fifth) character.
std::optional<std::string> CheckSerialNumber(ModuleFamily family, const std::string& trimmed);

// The task window's boxes prepared for a detector kind; factory is
// UseFactoryMeters. (The auxiliary pressure module's come with its family.)
TaskBoxes TaskBoxesForDetector(int kind, bool factory);

}  // namespace benchcal
