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

struct SerialTemplates {
    const char* read;
    const char* write;
};

constexpr const char* kAuxPressureIdentity = "~23~54~02~10~01~ck";
constexpr SerialTemplates kAuxPressureSerial{"~23~54~02~10~03~ck", "~23~54~0E~10~04~xxxxxxxxxxxx~ck"};

constexpr const char* kAuxTemperatureSetpoint = "~23~50~02~18~01~ck";
constexpr SerialTemplates kAuxTemperatureSerial{"~23~50~02~10~03~ck", "~23~50~0E~10~04~xxxxxxxxxxxx~ck"};

constexpr const char* kAoiIdentity = "~23~74~02~10~01~ck";
constexpr SerialTemplates kAoiSerial{"~23~74~02~10~03~ck", "~23~74~0E~10~04~xxxxxxxxxxxx~ck"};

bool AnswersWithName(Instrument& gc, const char* identity, int index) {
    const auto name = QueryModuleText(gc, identity, index);
    return name && name->size() >= kMinNameLength;
}

int WriteSerial(Instrument& gc, const SerialTemplates& templates, const std::string& text, int index) {
    std::string readBack;
    return WriteModuleSerial(gc, templates.write, templates.read, text, index, readBack);
}

}  // namespace

std::array<bool, kAuxPressureModules> ProbeAuxPressureModules(Instrument& gc) {
    std::array<bool, kAuxPressureModules> present{};
    for (int index = 0; index < kAuxPressureModules; ++index)
        present[static_cast<std::size_t>(index)] = AnswersWithName(gc, kAuxPressureIdentity, index);
    return present;
}

std::string ReadAuxPressureSerialNumber(Instrument& gc, int index) {
    return TrimBlanks(QueryModuleText(gc, kAuxPressureSerial.read, index).value_or(""));
}

int WriteAuxPressureSerialNumber(Instrument& gc, const std::string& text, int index) {
    return WriteSerial(gc, kAuxPressureSerial, text, index);
}

std::array<bool, kAuxTemperatureModules> ProbeAuxTemperatureModules(Instrument& gc) {
    std::array<bool, kAuxTemperatureModules> present{};
    for (int index = 0; index < kAuxTemperatureModules; ++index) {
        float setpoint = 0;
        present[static_cast<std::size_t>(index)] =
            Query(gc, kAuxTemperatureSetpoint, reply_format::kCentiKelvin, {index}, setpoint) == 0;
    }
    return present;
}

std::string ReadAuxTemperatureSerialNumber(Instrument& gc, int index) {
    return QueryModuleText(gc, kAuxTemperatureSerial.read, index).value_or("");
}

int WriteAuxTemperatureSerialNumber(Instrument& gc, const std::string& text, int index) {
    return WriteSerial(gc, kAuxTemperatureSerial, text, index);
}

int ProbeAoi(Instrument& gc) { return AnswersWithName(gc, kAoiIdentity, 0) ? 1 : 0; }

std::string ReadAoiSerialNumber(Instrument& gc) {
    return QueryModuleText(gc, kAoiSerial.read, 0).value_or("");
}

int WriteAoiSerialNumber(Instrument& gc, const std::string& text) {
    return WriteSerial(gc, kAoiSerial, text, 0);
}

}  // namespace benchcal
