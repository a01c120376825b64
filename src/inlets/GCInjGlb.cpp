#include "inlets/GCInjGlb.h"

#include <array>

#include "core/numtext.h"
#include "core/session.h"
#include "protocol/module_serial.h"
#include "protocol/encoding.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

using enum ChannelOp;
using encodings::kHundredths;
using encodings::kInteger;
using encodings::kKelvinHundredths;
using encodings::kSignedHundredths;
using encodings::kSignedInteger24;
using encodings::kState;
namespace rf = reply_format;

constexpr int Ch(InletChannel channel) { return static_cast<int>(channel); }

constexpr int kHeater = Ch(InletChannel::Heater);
constexpr int kPressure = Ch(InletChannel::Pressure);
constexpr int kSplit = Ch(InletChannel::Split);
constexpr int kPurge = Ch(InletChannel::Purge);
constexpr int kManifold = Ch(InletChannel::Manifold);
constexpr int kCounts = Ch(InletChannel::HeaterCounts);
constexpr int kGain = Ch(InletChannel::SensorGain);
constexpr int kOffset = Ch(InletChannel::SensorOffset);
constexpr int kValveOffset = Ch(InletChannel::SplitValveOffset);
constexpr int kHeSaver = Ch(InletChannel::HeSaverValve);

constexpr WriteCheck kVerify = WriteCheck::SetAndVerify;
// The SSL-type split set-point needs its valve to settle between rounds.
constexpr int kSplitRoundPauseMs = 300;

// Templates as the modules' command tables hold them; the transaction
// computes every checksum.
constexpr ChannelCommand kSslTypeRows[] = {
    // Heater (group 18).
    {ReadSetpoint, kHeater, "~23~20~02~18~01~A2", rf::kCentiKelvin},
    {WriteSetpoint, kHeater, "~23~20~05~18~02~aabbcc~ck", 0, kKelvinHundredths, kVerify, 200, ReadSetpoint},
    {ReadOnState, kHeater, "~23~20~02~18~03~A0", rf::kDigits},
    {WriteOnState, kHeater, "~23~20~03~18~04~0x~ck", 0, kState, kVerify, 200, ReadOnState},
    {ReadActual, kHeater, "~23~20~02~18~07~9C", rf::kCentiKelvin},
    {ReadHeaterOffset, kHeater, "~23~20~02~18~08~9B", rf::kHundredths},
    {WriteHeaterOffset, kHeater, "~23~20~04~18~09~aabb~ck", 0, kSignedHundredths, WriteCheck::SingleAttempt,
     100, ReadHeaterOffset},
    {ReadParamA, kHeater, "~23~20~02~18~14~8F", rf::kHundredths},
    {WriteParamA, kHeater, "~23~20~04~18~15~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamA},
    {ReadParamB, kHeater, "~23~20~02~18~16~8D", rf::kHundredths},
    {WriteParamB, kHeater, "~23~20~04~18~17~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamB},
    {ReadActual, kManifold, "~23~20~02~18~19~8A", rf::kCentiKelvin},
    // Pressure (group 20).
    {ReadSetpoint, kPressure, "~23~20~02~20~01~9A", rf::kLongHundredths},
    {WriteSetpoint, kPressure, "~23~20~05~20~02~aabbcc~ck", 0, kHundredths, kVerify, 200, ReadSetpoint},
    {ReadOnState, kPressure, "~23~20~02~20~03~98", rf::kDigits},
    {WriteOnState, kPressure, "~23~20~03~20~04~0x~ck", 0, kState, kVerify, 200, ReadOnState},
    {ReadActual, kPressure, "~23~20~02~20~07~94", rf::kLongHundredths},
    {ReadParamA, kPressure, "~23~20~02~20~12~89", rf::kHundredths},
    {WriteParamA, kPressure, "~23~20~04~20~13~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamA},
    {ReadParamB, kPressure, "~23~20~02~20~14~87", rf::kHundredths},
    {WriteParamB, kPressure, "~23~20~04~20~15~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamB},
    {ReadCalTable, kPressure, "~23~20~03~20~19~00~ck", 0, {}, WriteCheck::StatusOnly, 200, ReadSetpoint, 0,
     SameSingle, 3},
    {WriteCalTable, kPressure,
     "~23~20~33~20~1A~GG112233445566778899001122334455667788990011223344556677889900112233445566778899001122"
     "334455667788~ck",
     0, {}, WriteCheck::StatusOnly, 200, ReadSetpoint, 0, SameSingle, 3},
    // Split flow (group 28).
    {ReadSetpoint, kSplit, "~23~20~02~28~01~92", rf::kLongHundredths},
    {WriteSetpoint, kSplit, "~23~20~05~28~02~aabbcc~ck", 0, kHundredths, kVerify, 200, ReadSetpoint,
     kSplitRoundPauseMs},
    {ReadOnState, kSplit, "~23~20~02~28~03~90", rf::kDigits},
    {WriteOnState, kSplit, "~23~20~03~28~04~0x~ck", 0, kState, kVerify, 200, ReadOnState},
    {ReadActual, kSplit, "~23~20~02~28~07~8C", rf::kLongHundredths},
    {ReadParamA, kSplit, "~23~20~02~28~12~81", rf::kHundredths},
    {WriteParamA, kSplit, "~23~20~04~28~13~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamA},
    {ReadParamB, kSplit, "~23~20~02~28~14~7F", rf::kHundredths},
    {WriteParamB, kSplit, "~23~20~04~28~15~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamB},
    {ReadCalTable, kSplit, "~23~20~03~28~17~0x~7D", 0, {}, WriteCheck::StatusOnly, 200, ReadSetpoint, 0,
     SameSingle, 3},
    {WriteCalTable, kSplit,
     "~23~20~33~28~18~GG112233445566778899001122334455667788990011223344556677889900112233445566778899001122"
     "334455667788~ck",
     0, {}, WriteCheck::StatusOnly, 200, ReadSetpoint, 0, SameSingle, 3},
    {ReadSetpoint, kValveOffset, "~23~20~02~28~1D~ck", rf::kWhole},
    {WriteSetpoint, kValveOffset, "~23~20~05~28~1E~aabbcc~ck", 0, kInteger, kVerify, 100, ReadSetpoint},
    // Purge flow (group 30).
    {ReadSetpoint, kPurge, "~23~20~02~30~01~8A", rf::kLongHundredths},
    {WriteSetpoint, kPurge, "~23~20~04~30~02~aabb~ck", 0, kHundredths, kVerify, 200, ReadSetpoint},
    {ReadOnState, kPurge, "~23~20~02~30~03~88", rf::kDigits},
    {WriteOnState, kPurge, "~23~20~03~30~04~0x~ck", 0, kState, kVerify, 200, ReadOnState},
    {ReadActual, kPurge, "~23~20~02~30~07~84", rf::kLongHundredths},
    {ReadParamA, kPurge, "~23~20~02~30~12~79", rf::kHundredths},
    {WriteParamA, kPurge, "~23~20~04~30~13~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamA},
    {ReadParamB, kPurge, "~23~20~02~30~14~77", rf::kHundredths},
    {WriteParamB, kPurge, "~23~20~04~30~15~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamB},
    {ReadCalTable, kPurge, "~23~20~03~30~17~0x~ck", 0, {}, WriteCheck::StatusOnly, 200, ReadSetpoint, 0,
     SameSingle, 2},
    {WriteCalTable, kPurge,
     "~23~20~23~30~18~0X~111122223333444455556666777788899990000111122223333444455556666~ck", 0, {},
     WriteCheck::StatusOnly, 200, ReadSetpoint, 0, SameSingle, 2},
    // He-saver valve (group 40).
    {ReadSetpoint, kHeSaver, "~23~20~02~40~01~ck", rf::kDigits},
    {WriteSetpoint, kHeSaver, "~23~20~03~40~02~0x~ck", 0, kState, kVerify, 200, ReadSetpoint},
};

constexpr ChannelCommand kPtvRows[] = {
    // Heater (group 18).
    {ReadSetpoint, kHeater, "~23~22~02~18~01~ck", rf::kCentiKelvin},
    {WriteSetpoint, kHeater, "~23~22~05~18~02~aabbcc~ck", 0, kKelvinHundredths, kVerify, 200, ReadSetpoint},
    {ReadOnState, kHeater, "~23~22~02~18~03~ck", rf::kDigits},
    {WriteOnState, kHeater, "~23~22~03~18~04~0x~ck", 0, kState, kVerify, 200, ReadOnState},
    {ReadActual, kHeater, "~23~22~02~18~07~ck", rf::kCentiKelvin},
    {ReadHeaterOffset, kHeater, "~23~22~02~18~08~ck", rf::kHundredths},
    {WriteHeaterOffset, kHeater, "~23~22~04~18~09~aabb~ck", 0, kSignedHundredths, WriteCheck::SingleAttempt,
     100, ReadHeaterOffset},
    {ReadParamA, kHeater, "~23~22~02~18~14~ck", rf::kHundredths},
    {WriteParamA, kHeater, "~23~22~04~18~15~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamA},
    {ReadParamB, kHeater, "~23~22~02~18~16~ck", rf::kHundredths},
    {WriteParamB, kHeater, "~23~22~04~18~17~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamB},
    {ReadActual, kManifold, "~23~22~02~18~19~ck", rf::kCentiKelvin},
    {ReadActual, kCounts, "~23~22~02~18~18~ck", rf::kWhole},
    {ReadSetpoint, kGain, "~23~22~02~18~1D~ck", rf::kWhole},
    {WriteSetpoint, kGain, "~23~22~04~18~1E~aabb~ck", 0, kInteger, kVerify, 200, ReadSetpoint},
    {ReadSetpoint, kOffset, "~23~22~02~18~1F~ck", rf::kWhole},
    {WriteSetpoint, kOffset, "~23~22~05~18~20~aabbcc~ck", 0, kSignedInteger24, kVerify, 200, ReadSetpoint, 0,
     SameFloor24},
    // Pressure (group 20).
    {ReadSetpoint, kPressure, "~23~22~02~20~01~ck", rf::kLongHundredths},
    {WriteSetpoint, kPressure, "~23~22~05~20~02~aabbcc~ck", 0, kHundredths, kVerify, 200, ReadSetpoint},
    {ReadOnState, kPressure, "~23~22~02~20~03~ck", rf::kDigits},
    {WriteOnState, kPressure, "~23~22~03~20~04~0x~ck", 0, kState, kVerify, 200, ReadOnState},
    {ReadActual, kPressure, "~23~22~02~20~07~ck", rf::kLongHundredths},
    {ReadParamA, kPressure, "~23~22~02~20~12~ck", rf::kHundredths},
    {WriteParamA, kPressure, "~23~22~04~20~13~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamA},
    {ReadParamB, kPressure, "~23~22~02~20~14~ck", rf::kHundredths},
    {WriteParamB, kPressure, "~23~22~04~20~15~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamB},
    {ReadCalTable, kPressure, "~23~22~03~20~19~0x~ck", 0, {}, WriteCheck::StatusOnly, 200, ReadSetpoint, 0,
     SameSingle, 3},
    // The data width comes from the length byte, so this shorter
    // placeholder still carries 48 data bytes.
    {WriteCalTable, kPressure,
     "~23~22~33~20~1A~GG1122334455667788990011223344556677889900112233445566778899001122~ck", 0, {},
     WriteCheck::StatusOnly, 200, ReadSetpoint, 0, SameSingle, 3},
    // Split flow (group 28).
    {ReadSetpoint, kSplit, "~23~22~02~28~01~92", rf::kLongHundredths},
    {WriteSetpoint, kSplit, "~23~22~05~28~02~aabbcc~ck", 0, kHundredths, kVerify, 200, ReadSetpoint},
    {ReadOnState, kSplit, "~23~22~02~28~03~90", rf::kDigits},
    {WriteOnState, kSplit, "~23~22~03~28~04~0x~ck", 0, kState, kVerify, 200, ReadOnState},
    {ReadActual, kSplit, "~23~22~02~28~07~8C", rf::kLongHundredths},
    {ReadParamA, kSplit, "~23~22~02~28~12~81", rf::kHundredths},
    {WriteParamA, kSplit, "~23~22~04~28~13~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamA},
    {ReadParamB, kSplit, "~23~22~02~28~14~7F", rf::kHundredths},
    {WriteParamB, kSplit, "~23~22~04~28~15~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamB},
    {ReadCalTable, kSplit, "~23~22~03~28~17~0x~7D", 0, {}, WriteCheck::StatusOnly, 200, ReadSetpoint, 0,
     SameSingle, 3},
    {WriteCalTable, kSplit,
     "~23~22~33~28~18~GG112233445566778899001122334455667788990011223344556677889900112233445566778899001122"
     "334455667788~ck",
     0, {}, WriteCheck::StatusOnly, 200, ReadSetpoint, 0, SameSingle, 3},
    {ReadSetpoint, kValveOffset, "~23~22~02~28~1D~ck", rf::kWhole},
    {WriteSetpoint, kValveOffset, "~23~22~05~28~1E~aabbcc~ck", 0, kInteger, kVerify, 100, ReadSetpoint},
    // Purge flow (group 30).
    {ReadSetpoint, kPurge, "~23~22~02~30~01~92", rf::kLongHundredths},
    {WriteSetpoint, kPurge, "~23~22~04~30~02~aabb~ck", 0, kHundredths, kVerify, 200, ReadSetpoint},
    {ReadOnState, kPurge, "~23~22~02~30~03~90", rf::kDigits},
    {WriteOnState, kPurge, "~23~22~03~30~04~0x~ck", 0, kState, kVerify, 200, ReadOnState},
    {ReadActual, kPurge, "~23~22~02~30~07~8C", rf::kLongHundredths},
    {ReadParamA, kPurge, "~23~22~02~30~12~81", rf::kHundredths},
    {WriteParamA, kPurge, "~23~22~04~30~13~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamA},
    {ReadParamB, kPurge, "~23~22~02~30~14~7F", rf::kHundredths},
    {WriteParamB, kPurge, "~23~22~04~30~15~aabb~ck", 0, kHundredths, kVerify, 200, ReadParamB},
    {ReadCalTable, kPurge, "~23~22~03~30~17~0x~7D", 0, {}, WriteCheck::StatusOnly, 200, ReadSetpoint, 0,
     SameSingle, 2},
    {WriteCalTable, kPurge,
     "~23~22~23~30~18~0X~111122223333444455556666777788899990000111122223333444455556666~ck", 0, {},
     WriteCheck::StatusOnly, 200, ReadSetpoint, 0, SameSingle, 2},
};

constexpr ChannelCommandSet kSslTypeCommands{kSslTypeRows};
constexpr ChannelCommandSet kPtvCommands{kPtvRows};

// The module group (10) of each family.
struct ModuleTemplates {
    const char* identity;
    const char* serialRead;
    const char* serialWrite;
    const char* statusWord;
};
constexpr ModuleTemplates kSslTypeModule{"~23~20~02~10~01~AA", "~23~20~02~10~03~A8",
                                         "~23~20~0E~10~04~xxxxxxxxxxxx~ck", "~23~20~02~10~06~A5"};
constexpr ModuleTemplates kPtvModule{"~23~22~02~10~01~ck", "~23~22~02~10~03~ck",
                                     "~23~22~0E~10~04~xxxxxxxxxxxx~ck", "~23~22~02~10~06~ck"};

const ModuleTemplates& ModuleOf(InletFamily family) {
    return family == InletFamily::Ptv ? kPtvModule : kSslTypeModule;
}

struct KindName {
    int kind;
    const char* name;
};
constexpr std::array<KindName, 10> kKindNames{{{1, "SSL"},
                                               {2, "SSL-BKF"},
                                               {3, "SSL-LV"},
                                               {4, "PTV"},
                                               {5, "PTV-BKF"},
                                               {6, "PTV-LV"},
                                               {7, "OC"},
                                               {8, "OC-LV"},
                                               {101, "He-Saver"},
                                               {102, "Gas-Samp-Valve"}}};

// A module that answers its identity read with a name is present.
constexpr std::size_t kMinNameLength = 3;
// Serial numbers shorter than this carry no kind digit.
constexpr std::size_t kMinKindSerialLength = 7;
constexpr std::size_t kKindDigitAt = 4;

// Shows "block k of 16" after the caller's status text while a table
// moves, and puts the caller's text back afterwards.
class TableProgress {
public:
    explicit TableProgress(Session& session) : session_(session), base_(session.StatusText) {}
    ~TableProgress() { session_.StatusText = base_; }
    TableProgress(const TableProgress&) = delete;
    TableProgress& operator=(const TableProgress&) = delete;

    BlockProgress Callback() {
        return [this](int block) {
            const std::string step = "block " + std::to_string(block) + " of " +
                                     std::to_string(kTableSize / kTableBlock);
            session_.StatusText = base_.empty() ? step : base_ + " - " + step;
            session_.clock.ProcessEvents();
        };
    }

private:
    Session& session_;
    std::string base_;
};

// Which family's address serves a kind's serial number, if any.
std::optional<InletFamily> SerialFamily(int kind) {
    switch (kind) {
    case inlet_kind::kSsl:
    case inlet_kind::kHeSaver:
    case inlet_kind::kGsv: return InletFamily::SslType;
    case inlet_kind::kPtv: return InletFamily::Ptv;
    default: return std::nullopt;
    }
}

}  // namespace

std::string InletTypeName(int kind) {
    for (const KindName& entry : kKindNames)
        if (entry.kind == kind)
            return entry.name;
    return "- Empty -";
}

InletFamily InletFamilyOfKind(int kind) {
    return kind >= 4 && kind <= 6 ? InletFamily::Ptv : InletFamily::SslType;
}

const ChannelCommandSet& InletCommandSet(InletFamily family) {
    return family == InletFamily::Ptv ? kPtvCommands : kSslTypeCommands;
}

int InletRead(Instrument& gc, InletFamily family, ChannelOp op, InletChannel channel, int side,
              float& value) {
    return InletCommandSet(family).Read(gc, op, side, Ch(channel), value);
}

int InletWrite(Instrument& gc, InletFamily family, ChannelOp op, InletChannel channel, int side,
               double value) {
    return InletCommandSet(family).Write(gc, op, side, Ch(channel), value);
}

int ReadManifoldTemperature(Instrument& gc, InletFamily family, int side, float& celsius) {
    return InletRead(gc, family, ReadActual, InletChannel::Manifold, side, celsius);
}

int ReadHeaterCounts(Instrument& gc, int side, float& counts) {
    return InletRead(gc, InletFamily::Ptv, ReadActual, InletChannel::HeaterCounts, side, counts);
}

int ReadSensorGain(Instrument& gc, int side, float& gain) {
    return InletRead(gc, InletFamily::Ptv, ReadSetpoint, InletChannel::SensorGain, side, gain);
}

int WriteSensorGain(Instrument& gc, int side, double gain) {
    return InletWrite(gc, InletFamily::Ptv, WriteSetpoint, InletChannel::SensorGain, side, gain);
}

int ReadSensorOffset(Instrument& gc, int side, float& offset) {
    float raw = offset;
    const int status = InletRead(gc, InletFamily::Ptv, ReadSetpoint, InletChannel::SensorOffset, side, raw);
    if (status == 0)
        offset = static_cast<float>(SignExtend24(static_cast<std::int32_t>(raw)));
    return status;
}

int WriteSensorOffset(Instrument& gc, int side, double offset) {
    return InletWrite(gc, InletFamily::Ptv, WriteSetpoint, InletChannel::SensorOffset, side, offset);
}

int ReadSplitValveOffset(Instrument& gc, InletFamily family, int side, float& offset) {
    return InletRead(gc, family, ReadSetpoint, InletChannel::SplitValveOffset, side, offset);
}

int WriteSplitValveOffset(Instrument& gc, InletFamily family, int side, double offset) {
    return InletWrite(gc, family, WriteSetpoint, InletChannel::SplitValveOffset, side, offset);
}

int ReadHeSaverValve(Instrument& gc, int side, float& open) {
    return InletRead(gc, InletFamily::SslType, ReadSetpoint, InletChannel::HeSaverValve, side, open);
}

int WriteHeSaverValve(Instrument& gc, int side, double open) {
    return InletWrite(gc, InletFamily::SslType, WriteSetpoint, InletChannel::HeSaverValve, side, open);
}

int ReadStatusWord(Instrument& gc, InletFamily family, int side, std::string& digits) {
    float unused = 0;
    return Query(gc, ModuleOf(family).statusWord, reply_format::kDigits, {side}, unused, digits);
}

int WriteInletCalTable(Instrument& gc, InletFamily family, InletChannel channel, int side,
                       const CalibrationTable& values) {
    TableProgress progress(gc.session());
    return InletCommandSet(family).WriteTable(gc, side, Ch(channel), values, progress.Callback());
}

int ReadInletCalTable(Instrument& gc, InletFamily family, InletChannel channel, int side,
                      CalibrationTable& values) {
    TableProgress progress(gc.session());
    return InletCommandSet(family).ReadTable(gc, side, Ch(channel), values, progress.Callback());
}

int WriteCalTableBlocks(Instrument& gc, std::string_view templ, const CalibrationTable& values,
                        int bytesPerValue, int side) {
    TableProgress progress(gc.session());
    return WriteTableBlocks(gc, templ, {side}, values, bytesPerValue, progress.Callback());
}

int ReadInletType(Instrument& gc, int side, const std::string& serialNumber) {
    const auto name = QueryModuleText(gc, kSslTypeModule.identity, side);
    if (name && name->size() >= kMinNameLength) {
        const std::string serial = TrimBlanks(serialNumber);
        if (serial.size() < kMinKindSerialLength)
            return inlet_kind::kSsl;
        switch (serial[kKindDigitAt]) {
        case '5': return inlet_kind::kGsv;
        case '4': return inlet_kind::kHeSaver;
        default: return inlet_kind::kSsl;
        }
    }
    const auto ptvName = QueryModuleText(gc, kPtvModule.identity, side);
    return ptvName && ptvName->size() >= kMinNameLength ? inlet_kind::kPtv : inlet_kind::kNone;
}

std::string ReadInletSerialNumber(Instrument& gc, int side, int kind) {
    const auto family = SerialFamily(kind);
    if (!family)
        return "";
    return TrimBlanks(QueryModuleText(gc, ModuleOf(*family).serialRead, side).value_or(""));
}

int WriteInletSerialNumber(Instrument& gc, std::string& text, int side, int kind) {
    const auto family = SerialFamily(kind);
    if (!family)
        return 0;
    const ModuleTemplates& module = ModuleOf(*family);
    std::string readBack;
    const int status = WriteModuleSerial(gc, module.serialWrite, module.serialRead, text, side, readBack);
    if (status == 0 || !readBack.empty())
        text = TrimBlanks(readBack);
    return status;
}

}  // namespace benchcal
