/*
 * Finds which detector module answers at a position and reads or writes its serial number, using
 * one table of command templates per kind. ProbeDetectorKind walks that table in order and sends
 * each kind's name query through QueryModuleText. The serial read and write look their kind up in
 * the same table and hand its templates to the shared serial-number exchange.
 */
#include "protocol/identification.h"

#include "protocol/instrument.h"
#include "protocol/module_serial.h"

#include <array>
#include <optional>

namespace benchcal {

namespace {

// A reply shorter than this is not taken as a module name, so the probe goes on to the next kind.
constexpr std::size_t kMinNameLength = 3;

struct DetectorModule {
    int kind;
    const char* nameRead;    // group 10, type 01
    const char* serialRead;  // group 10, type 03
    const char* serialWrite; // group 10, type 04, 12 characters
};

// In probing order.
constexpr std::array<DetectorModule, 7> kDetectorModules = {{
    {1, "~23~02~02~10~01~ck", "~23~02~02~10~03~ck", "~23~02~0E~10~04~xxxxxxxxxxxx~ck"},
    {2, "~23~04~02~10~01~ck", "~23~04~02~10~03~ck", "~23~04~0E~10~04~xxxxxxxxxxxx~ck"},
    {3, "~23~08~02~10~01~ck", "~23~08~02~10~03~ck", "~23~08~0E~10~04~xxxxxxxxxxxx~ck"},
    {4, "~23~06~02~10~01~ck", "~23~06~02~10~03~ck", "~23~06~0E~10~04~xxxxxxxxxxxx~ck"},
    {5, "~23~0A~02~10~01~ck", "~23~0A~02~10~03~ck", "~23~0A~0E~10~04~xxxxxxxxxxxx~ck"},
    {7, "~23~0C~02~10~01~ck", "~23~0C~02~10~03~ck", "~23~0C~0E~10~04~xxxxxxxxxxxx~ck"},
    {8, "~23~0E~02~10~01~ck", "~23~0E~02~10~03~ck", "~23~0E~0E~10~04~xxxxxxxxxxxx~ck"},
}};

// Kind 6, like any code outside the table, has no entry and gets nullptr here.
const DetectorModule* ModuleOfKind(int kind) {
    for (const DetectorModule& module : kDetectorModules)
        if (module.kind == kind)
            return &module;
    return nullptr;
}

}  // namespace

int ProbeDetectorKind(Instrument& gc, int side) {
    for (const DetectorModule& module : kDetectorModules) {
        // A failed transaction and a name that is too short both move the probe on, so each absent
        // kind costs a full transaction with its retries.
        const auto name = QueryModuleText(gc, module.nameRead, side);
        if (name && name->size() >= kMinNameLength)
            return module.kind;
    }
    return 0;
}

std::string ReadDetectorSerial(Instrument& gc, int side, int kind) {
    const DetectorModule* module = ModuleOfKind(kind);
    if (module == nullptr)
        return "";
    return TrimBlanks(QueryModuleText(gc, module->serialRead, side).value_or(""));
}

int WriteDetectorSerial(Instrument& gc, const std::string& text, int side, int kind) {
    const DetectorModule* module = ModuleOfKind(kind);
    if (module == nullptr)
        return 0;
    std::string readBack;
    // The text read back is not passed on; only the status returns.
    return WriteModuleSerial(gc, module->serialWrite, module->serialRead, text, side, readBack);
}

}  // namespace benchcal
