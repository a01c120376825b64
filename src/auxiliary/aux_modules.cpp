// Presence and serial numbers of the auxiliary pressure and temperature
// modules and of the analog output interface. A second module of a kind
// answers one address higher, like the back position of an inlet.
#include "auxiliary/ExtPressureModule.h"
#include "auxiliary/ExtTempFunctions.h"
#include "auxiliary/GCAOIGlb.h"

#include "core/session.h"
#include "protocol/module_serial.h"
#include "protocol/channel_command.h"
#include "protocol/encoding.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

constexpr std::size_t kMinNameLength = 3;

constexpr int kAuxPressureAddress = 0x54;
constexpr int kAuxTemperatureAddress = 0x50;
constexpr int kAoiAddress = 0x74;

// The first heater's set-point, which tells whether a temperature module answers.
constexpr ChannelCommand kAuxTemperatureRows[] = {
    {.op = ChannelOp::ReadSetpoint, .group = 0x18, .type = 0x01, .replyFormat = reply_format::kCentiKelvin},
};
constexpr ChannelCommandSet kAuxTemperatureCommands{kAuxTemperatureRows, kAuxTemperatureAddress};

bool AnswersWithName(Instrument& gc, int address, int index) {
    const auto name = QueryModuleText(gc, ModuleTemplate(address, ModuleOp::Identity), index);
    return name && name->size() >= kMinNameLength;
}

std::optional<std::string> ReadSerial(Instrument& gc, int address, int index) {
    return QueryModuleText(gc, ModuleTemplate(address, ModuleOp::SerialRead), index);
}

int WriteSerial(Instrument& gc, int address, const std::string& text, int index) {
    std::string readBack;
    return WriteModuleSerial(gc, ModuleTemplate(address, ModuleOp::SerialWrite),
                             ModuleTemplate(address, ModuleOp::SerialRead), text, index, readBack);
}

}  // namespace

std::array<bool, kAuxPressureModules> ProbeAuxPressureModules(Instrument& gc) {
    std::array<bool, kAuxPressureModules> present{};
    for (int index = 0; index < kAuxPressureModules; ++index)
        present[static_cast<std::size_t>(index)] = AnswersWithName(gc, kAuxPressureAddress, index);
    return present;
}

std::string ReadAuxPressureSerialNumber(Instrument& gc, int index) {
    return TrimBlanks(ReadSerial(gc, kAuxPressureAddress, index).value_or(""));
}

int WriteAuxPressureSerialNumber(Instrument& gc, const std::string& text, int index) {
    return WriteSerial(gc, kAuxPressureAddress, text, index);
}

std::array<bool, kAuxTemperatureModules> ProbeAuxTemperatureModules(Instrument& gc) {
    std::array<bool, kAuxTemperatureModules> present{};
    for (int index = 0; index < kAuxTemperatureModules; ++index) {
        float setpoint = 0;
        present[static_cast<std::size_t>(index)] =
            kAuxTemperatureCommands.Read(gc, ChannelOp::ReadSetpoint, index, 0, setpoint) == 0;
    }
    return present;
}

std::string ReadAuxTemperatureSerialNumber(Instrument& gc, int index) {
    return ReadSerial(gc, kAuxTemperatureAddress, index).value_or("");
}

int WriteAuxTemperatureSerialNumber(Instrument& gc, const std::string& text, int index) {
    return WriteSerial(gc, kAuxTemperatureAddress, text, index);
}

int ProbeAoi(Instrument& gc) { return AnswersWithName(gc, kAoiAddress, 0) ? 1 : 0; }

std::string ReadAoiSerialNumber(Instrument& gc) {
    return ReadSerial(gc, kAoiAddress, 0).value_or("");
}

int WriteAoiSerialNumber(Instrument& gc, const std::string& text) {
    return WriteSerial(gc, kAoiAddress, text, 0);
}

}  // namespace benchcal
