// Presence and serial numbers of the auxiliary pressure and temperature
// modules and of the analog output interface. A second module of a kind
// answers one address higher, like the back position of an inlet.
#include "auxiliary/ExtPressureModule.h"
#include "auxiliary/ExtTempFunctions.h"
#include "auxiliary/GCAOIGlb.h"

#include "core/session.h"
#include "protocol/module_serial.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

// A name shorter than three characters counts as no answer.
constexpr std::size_t kMinNameLength = 3;

// Present only when the identity query returns text of at least kMinNameLength characters; a
// two-character reply such as "AB" gives false.
bool AnswersWithName(Instrument& gc, int address, int index) {
    const auto name = QueryModuleText(gc, ModuleTemplate(address, ModuleOp::Identity), index);
    return name && name->size() >= kMinNameLength;
}

std::optional<std::string> ReadSerial(Instrument& gc, int address, int index) {
    return QueryModuleText(gc, ModuleTemplate(address, ModuleOp::SerialRead), index);
}

// The read-back text is discarded; the result is WriteModuleSerial's own.
int WriteSerial(Instrument& gc, int address, const std::string& text, int index) {
    std::string readBack;
    return WriteModuleSerial(gc, ModuleTemplate(address, ModuleOp::SerialWrite),
                             ModuleTemplate(address, ModuleOp::SerialRead), text, index, readBack);
}

}  // namespace

// One identity query per position; present[i] is position i, the second module one address up.
std::array<bool, kAuxPressureModules> ProbeAuxPressureModules(Instrument& gc) {
    std::array<bool, kAuxPressureModules> present{};
    for (int index = 0; index < kAuxPressureModules; ++index)
        present[static_cast<std::size_t>(index)] = AnswersWithName(gc, AuxPressureCommands().Address(), index);
    return present;
}

std::string ReadAuxPressureSerialNumber(Instrument& gc, int index) {
    // Only the pressure serial is trimmed of blanks; temperature and AOI serials return as
    // received.
    return TrimBlanks(ReadSerial(gc, AuxPressureCommands().Address(), index).value_or(""));
}

int WriteAuxPressureSerialNumber(Instrument& gc, const std::string& text, int index) {
    return WriteSerial(gc, AuxPressureCommands().Address(), text, index);
}

// Temperature modules are probed by reading channel 0's set-point, not by name; the value read is
// discarded, only the 0 result counts.
std::array<bool, kAuxTemperatureModules> ProbeAuxTemperatureModules(Instrument& gc) {
    std::array<bool, kAuxTemperatureModules> present{};
    for (int index = 0; index < kAuxTemperatureModules; ++index) {
        float setpoint = 0;
        present[static_cast<std::size_t>(index)] =
            AuxTemperatureCommands().Read(gc, ChannelOp::ReadSetpoint, index, 0, setpoint) == 0;
    }
    return present;
}

std::string ReadAuxTemperatureSerialNumber(Instrument& gc, int index) {
    // An unanswered read gives "".
    return ReadSerial(gc, AuxTemperatureCommands().Address(), index).value_or("");
}

int WriteAuxTemperatureSerialNumber(Instrument& gc, const std::string& text, int index) {
    return WriteSerial(gc, AuxTemperatureCommands().Address(), text, index);
}

// The AOI is always position 0.
int ProbeAoi(Instrument& gc) { return AnswersWithName(gc, AoiCommands().Address(), 0) ? 1 : 0; }

std::string ReadAoiSerialNumber(Instrument& gc) {
    return ReadSerial(gc, AoiCommands().Address(), 0).value_or("");
}

int WriteAoiSerialNumber(Instrument& gc, const std::string& text) {
    return WriteSerial(gc, AoiCommands().Address(), text, 0);
}

}  // namespace benchcal
