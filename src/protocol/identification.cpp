#include "protocol/identification.h"

#include "core/services.h"
#include "core/session.h"
#include "protocol/command_template.h"
#include "protocol/encoding.h"
#include "protocol/instrument.h"

#include <array>
#include <optional>

namespace benchcal {

namespace {

// Pause between a serial-number write and its read-back, in every
// detector command set.
constexpr int kSerialReadBackMs = 200;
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

const DetectorModule* ModuleOfKind(int kind) {
    for (const DetectorModule& module : kDetectorModules)
        if (module.kind == kind)
            return &module;
    return nullptr;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One text query; nothing when the transaction fails.
std::optional<std::string> QueryText(Instrument& gc, const char* templ, int side) {
    std::string command = ForSide(templ, side);
    std::string payload;
    gc.session().ReplyFormat = reply_format::kText;
    if (gc.TCP_IP_Tx_Rx(command, payload) != 0)
        return std::nullopt;
    return payload;
}

}  // namespace

int ProbeDetectorKind(Instrument& gc, int side) {
    for (const DetectorModule& module : kDetectorModules) {
        const auto name = QueryText(gc, module.nameRead, side);
        if (name && name->size() >= kMinNameLength)
            return module.kind;
    }
    return 0;
}

std::string ReadDetectorSerial(Instrument& gc, int side, int kind) {
    const DetectorModule* module = ModuleOfKind(kind);
    if (module == nullptr)
        return "";
    return Trim(QueryText(gc, module->serialRead, side).value_or(""));
}

int WriteDetectorSerial(Instrument& gc, const std::string& text, int side, int kind) {
    const DetectorModule* module = ModuleOfKind(kind);
    if (module == nullptr)
        return 0;
    const std::string kept = Trim(text);
    std::string command = FillText(gc.session(), ForSide(module->serialWrite, side), TextToHex(kept));
    std::string payload;
    gc.session().ReplyFormat = reply_format::kDigits;
    if (const int status = gc.TCP_IP_Tx_Rx(command, payload); status != 0)
        return status;
    WaitMs(gc.session(), kSerialReadBackMs);
    const auto readBack = QueryText(gc, module->serialRead, side);
    if (!readBack)
        return -1;
    return Trim(*readBack) == kept ? 0 : -1;
}

}  // namespace benchcal
