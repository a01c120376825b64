/*
 * Builds the in-process benches for the auxiliary-module tests. AuxBench turns an AuxSetup into
 * bench JSON, passes it to BenchSession, and builds the workbook and report over the session. Each
 * Pressure, Temperature or Aoi call stamps a serial into a shared record before handing out a run.
 * ScriptedModules instead sends every frame on its link through Answer. For addresses that Plug
 * gave an encoding, Answer tracks the last set-point written per (address, group) and rewrites the
 * module's actual-value field from the test's script before the peer replies.
 */
#include "aux_bench.h"

#include <gtest/gtest.h>

#include <cmath>

#include "auxiliary/ExtPressureModule.h"
#include "auxiliary/ExtTempFunctions.h"
#include "auxiliary/GCAOIGlb.h"
#include "protocol/hex.h"
#include "protocol/module_frame.h"
#include "support/bench_ports.h"

namespace benchcal::testing {

namespace {

// Extra keys follow the fixed ones after a comma; an empty string adds nothing, so no comma is
// left dangling before the closing brace.
std::string More(const std::string& keys) { return keys.empty() ? std::string() : ", " + keys; }

std::string Module(const char* position, const char* kind, const char* serial, const std::string& keys) {
    return std::string(R"({"position": ")") + position + R"(", "kind": ")" + kind + R"(", "serial": ")" + serial +
           R"(")" + More(keys) + "}";
}

// Two hex digits per byte: in "23540224075C" index 1 is "54", i.e. 0x54, and index 4 is "07".
// Gives -1 when the pair does not parse.
int ByteAt(const std::string& digits, std::size_t index) {
    return ParseHexByte(digits.substr(index * 2, 2)).value_or(-1);
}

}  // namespace

// The first pressure module's three channel errors are fixed here, and s.pressure1 follows them.
// The jig entry appears only when s.jig is non-empty, and the instruments always come last.
std::string AuxBenchJson(const AuxSetup& s) {
    const std::string pressure1 = std::string(R"("channels": {"1": {"gain": 1.012, "offset": 0.5, "noise": 0.05},
        "2": {"gain": 0.99, "offset": -0.3, "noise": 0.05}, "3": {"gain": 1.005, "curvature": 0.005, "noise": 0.05}})") +
                                  More(s.pressure1);
    return R"({"name": "aux bench", "seed": 7, "modules": [)" +
           Module("aux pressure 1", "AuxPressure", kPressureSerial, pressure1) + ", " +
           Module("aux pressure 2", "AuxPressure", kPressure2Serial, "") + ", " +
           Module("aux temperature 1", "AuxTemperature", kTemperatureSerial,
                  std::string(R"("heaters": {"1": {"offset": 0.6}, "2": {"offset": -0.4, "timeConstant": 30}})") +
                      More(s.temperature1)) +
           ", " + Module("aux temperature 2", "AuxTemperature", kTemperature2Serial, s.temperature2) + ", " +
           Module("aoi", "AOI", kAoiSerial, s.aoi) + "], " + (s.jig.empty() ? "" : R"("jig": )" + s.jig + ", ") +
           BenchInstruments(s.pressureMeter) + "}";
}

// The meter choice goes into the session before the jig ports are set and before the workbook and
// report are built over that session. Both records start at the virtual clock's seconds of day.
AuxBench::AuxBench(const AuxSetup& setup, bool factoryMeters) : BenchSession(AuxBenchJson(setup)) {
    session.UseFactoryMeters = factoryMeters;
    UseJigPorts(factoryMeters);
    book = std::make_unique<workbook::frmExcelGasTables>(session);
    report = std::make_unique<benchcal::ReportFile>(session);
    pressureRecord.StartTime = moduleRecord.StartTime = static_cast<float>(clock.SecondsOfDay());
}

// Index 0 takes the first pressure module's serial and any other index the second's. The record is
// shared, so each call overwrites the serial left by the last.
AuxPressureRun AuxBench::Pressure(int index, bool validationOnly) {
    pressureRecord.SerialNumber = index == 0 ? kPressureSerial : kPressure2Serial;
    return {session, *gc, *ports, *book, AuxPressureCommands(), index, pressureRecord, *report, validationOnly};
}

// The temperature and interface runs share moduleRecord, and each call overwrites its serial.
AuxTemperatureRun AuxBench::Temperature(int index) {
    moduleRecord.SerialNumber = index == 0 ? kTemperatureSerial : kTemperature2Serial;
    return {session, *gc, *ports, *book, AuxTemperatureCommands(), index, moduleRecord, *report, true};
}

AoiRun AuxBench::Aoi() {
    moduleRecord.SerialNumber = kAoiSerial;
    return {session, *gc, *ports, *book, AoiCommands(), 0, moduleRecord, *report, true};
}

CalibrationTable AuxBench::ModuleTable(int index, int channel) {
    CalibrationTable table{};
    // A failed read marks the test failed but still returns the table, which starts from zeros.
    EXPECT_EQ(ReadAuxPressureCalTable(*gc, index, channel, table), 0);
    return table;
}

CalibrationTable AuxBench::MarkTable(int index, int channel) {
    CalibrationTable table{};
    // Entry k is round(100000·k/255·1.01), so k = 1 gives about 396.08, stored as 396. The
    // read-back is returned, so callers compare against what the module actually holds.
    for (int k = 0; k < kTableSize; ++k)
        table[static_cast<std::size_t>(k)] = static_cast<float>(std::round(1000.0 * 100 * k / 255.0 * 1.01));
    EXPECT_EQ(WriteAuxPressureCalTable(*gc, index, channel, table), 0);
    return ModuleTable(index, channel);
}

std::string AuxBench::ReportPath(const std::string& serial) const {
    // The relative path is appended straight to folder.Path(), which therefore has to end with a
    // separator.
    return folder.Path() + "Tested modules/" + serial + ".xls";
}

std::string AuxBench::CalibrationPath(const std::string& serial) const {
    return folder.Path() + workbook::kCalibrationFileFolder + "/" + serial + ".xls";
}

// No factory meters, so readings come from the operator. Every frame the link carries is answered
// through Answer.
ScriptedModules::ScriptedModules() : serial(clock), book(session) {
    session.UseFactoryMeters = false;
    ports = std::make_unique<MeterPorts>(serial);
    report = std::make_unique<benchcal::ReportFile>(session);
    link.Respond([this](const std::string& sent) { return Answer(sent); });
}

// A second Plug at the same address replaces that address's encoding.
FakeModule& ScriptedModules::Plug(int address, const Encoding& encoding) {
    encodings_[address] = encoding;
    return peer.Plug(address, "AUX MODULE");
}

std::string ScriptedModules::Answer(const std::string& sent) {
    // The last frame start and the first end after it bound the hex digits. Byte 1 is the address,
    // byte 3 the group and byte 4 the type. Frames missing either mark, or for an address without
    // an encoding, go to the peer unchanged.
    const auto start = sent.rfind(kFrameStart);
    const auto end = sent.find(kFrameEnd, start == std::string::npos ? 0 : start);
    const auto encoding = start == std::string::npos || end == std::string::npos
                              ? encodings_.end()
                              : encodings_.find(ByteAt(sent.substr(start + 1), 1));
    FakeModule* module = encoding == encodings_.end() ? nullptr : peer.At(encoding->first);
    if (module != nullptr && actual) {
        const std::string digits = sent.substr(start + 1, end - start - 1);
        const int group = ByteAt(digits, 3);
        const int type = ByteAt(digits, 4);
        const std::pair key{encoding->first, group};
        const Encoding& e = encoding->second;
        // A set-point write has five header bytes, the data and a checksum. With kHundredths,
        // "2354052002004E20F4" has 18 digits and data "004E20" = 20000, giving 20000/100 − 0 =
        // 200. Each write restarts the read count.
        if (type == 0x02 && digits.size() == 12 + 2 * static_cast<std::size_t>(e.bytes)) {
            setpoints_[key] = std::stoul(digits.substr(10, 2 * e.bytes), nullptr, 16) / e.scale - e.offset;
            reads_[key] = 0;
        }
        if (type == 0x07) {
            // A set-point never written reads as 0 from the map. The value is encoded the inverse
            // way, big-endian: 25.3 with kKelvinHundredths gives (25.3 + 273.15)·100 = 29845, sent
            // as "007495". An empty optional leaves the stored reply as it is.
            if (const auto value = actual(key.first, group, setpoints_[key], reads_[key]++)) {
                std::string field;
                const auto raw = static_cast<std::uint32_t>(std::lround((*value + e.offset) * e.scale));
                for (int byte = e.bytes - 1; byte >= 0; --byte)
                    field += HexByte(raw >> (8 * byte));
                module->Set(group, 0x07, field);
            }
        }
    }
    // The field is updated first, so this reply already carries the scripted value.
    return peer.Answer(sent);
}

AuxPressureRun ScriptedModules::Pressure(int index) {
    pressureRecord.SerialNumber = kPressureSerial;
    return {session, gc, *ports, book, AuxPressureCommands(), index, pressureRecord, *report};
}

AuxTemperatureRun ScriptedModules::Temperature(int index) {
    moduleRecord.SerialNumber = kTemperatureSerial;
    return {session, gc, *ports, book, AuxTemperatureCommands(), index, moduleRecord, *report, true};
}

AoiRun ScriptedModules::Aoi() {
    moduleRecord.SerialNumber = kAoiSerial;
    return {session, gc, *ports, book, AoiCommands(), 0, moduleRecord, *report, true};
}

}  // namespace benchcal::testing
