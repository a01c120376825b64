/*
 * Maps the inlet operations onto one shared table of channel-command rows, bound to two command
 * sets that differ only in module address and family mask. Each public read or write picks a set
 * by family, turns the InletChannel into its integer index and hands the call to
 * ChannelCommandSet, returning its status unchanged. Named helpers fix the family where the rows
 * exist for one family only. Kind detection, serial-number access and the status word do not use
 * the rows; they build module requests or templates from the family's address.
 */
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

// The integer that a row's .channel holds, and the index that every Read, Write and table call
// receives; both sides must convert the same way for rows to match.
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

// The two module addresses; every request built here, by row or by module template, goes to one of
// them.
constexpr int kSslTypeAddress = 0x20;
constexpr int kPtvAddress = 0x22;
// Distinct single bits; each command set carries one, and rows name a family through the same
// values in .families.
constexpr FamilyMask kSslTypeFamily = 1;
constexpr FamilyMask kPtvFamily = 2;

// Groups set explicitly on rows; the shared gas rows leave .group unset.
constexpr int kHeaterGroup = 0x18;
constexpr int kSplitGroup = 0x28;
constexpr int kHeSaverGroup = 0x40;

// A table block: its number, then 16 values.
constexpr int kTableBlockBytes = 1;
// With 16 values a block, as the comment above says, a gas table write carries 1 + 16 × 3 = 49
// bytes and a purge table write 1 + 16 × 2 = 33.
constexpr DataField TableBlock(int bytesPerValue) { return Bytes(kTableBlockBytes + kTableBlock * bytesPerValue); }
constexpr int kGasTableBytes = 3;
constexpr int kPurgeTableBytes = 2;

// Table block writes check only the status, the heater offset write gets a single attempt with a
// 100 ms pause, and the valve offset write gets a 100 ms pause.
constexpr VerifyRule kStatusOnly{.check = WriteCheck::StatusOnly};
constexpr VerifyRule kSingleAttempt{.check = WriteCheck::SingleAttempt, .pauseMs = 100};
constexpr VerifyRule kShortPause{.pauseMs = 100};
// The SSL-type split set-point needs its valve to settle between rounds.
constexpr VerifyRule kSettleValve{.roundPauseMs = 300};

// Both families' commands; a row marked for one family is that family's
// alone, or stands in its place for the row for every channel.
constexpr ChannelCommand kInletRows[] = {
    // Heater (group 18).
    {.op = ReadSetpoint, .channel = kHeater, .group = kHeaterGroup, .type = 0x01, .replyFormat = rf::kCentiKelvin},
    {.op = WriteSetpoint, .channel = kHeater, .group = kHeaterGroup, .type = 0x02, .data = Bytes(3),
     .encoding = kKelvinHundredths},
    {.op = ReadOnState, .channel = kHeater, .group = kHeaterGroup, .type = 0x03, .replyFormat = rf::kDigits},
    {.op = WriteOnState, .channel = kHeater, .group = kHeaterGroup, .type = 0x04, .data = Bytes(1),
     .encoding = kState},
    {.op = ReadActual, .channel = kHeater, .group = kHeaterGroup, .type = 0x07, .replyFormat = rf::kCentiKelvin},
    {.op = ReadHeaterOffset, .channel = kHeater, .group = kHeaterGroup, .type = 0x08, .replyFormat = rf::kHundredths},
    {.op = WriteHeaterOffset, .channel = kHeater, .group = kHeaterGroup, .type = 0x09, .data = Bytes(2),
     .encoding = kSignedHundredths, .verify = kSingleAttempt},
    {.op = ReadParamA, .channel = kHeater, .group = kHeaterGroup, .type = 0x14, .replyFormat = rf::kHundredths},
    {.op = WriteParamA, .channel = kHeater, .group = kHeaterGroup, .type = 0x15, .data = Bytes(2),
     .encoding = kHundredths},
    {.op = ReadParamB, .channel = kHeater, .group = kHeaterGroup, .type = 0x16, .replyFormat = rf::kHundredths},
    {.op = WriteParamB, .channel = kHeater, .group = kHeaterGroup, .type = 0x17, .data = Bytes(2),
     .encoding = kHundredths},
    {.op = ReadActual, .channel = kManifold, .group = kHeaterGroup, .type = 0x19, .replyFormat = rf::kCentiKelvin},
    {.op = ReadActual, .channel = kCounts, .group = kHeaterGroup, .type = 0x18, .replyFormat = rf::kWhole,
     .families = kPtvFamily},
    {.op = ReadSetpoint, .channel = kGain, .group = kHeaterGroup, .type = 0x1D, .replyFormat = rf::kWhole,
     .families = kPtvFamily},
    {.op = WriteSetpoint, .channel = kGain, .group = kHeaterGroup, .type = 0x1E, .data = Bytes(2),
     .encoding = kInteger, .families = kPtvFamily},
    {.op = ReadSetpoint, .channel = kOffset, .group = kHeaterGroup, .type = 0x1F, .replyFormat = rf::kWhole,
     .families = kPtvFamily},
    {.op = WriteSetpoint, .channel = kOffset, .group = kHeaterGroup, .type = 0x20, .data = Bytes(3),
     .encoding = kSignedInteger24, .verify = {.matches = SameFloor24}, .families = kPtvFamily},

    // Pressure, split and purge (groups 20, 28 and 30 from the channel).
    {.op = ReadSetpoint, .type = 0x01, .replyFormat = rf::kLongHundredths},
    {.op = WriteSetpoint, .type = 0x02, .data = Bytes(3), .encoding = kHundredths},
    {.op = ReadOnState, .type = 0x03, .replyFormat = rf::kDigits},
    {.op = WriteOnState, .type = 0x04, .data = Bytes(1), .encoding = kState},
    {.op = ReadActual, .type = 0x07, .replyFormat = rf::kLongHundredths},
    {.op = ReadParamA, .type = 0x12, .replyFormat = rf::kHundredths},
    {.op = WriteParamA, .type = 0x13, .data = Bytes(2), .encoding = kHundredths},
    {.op = ReadParamB, .type = 0x14, .replyFormat = rf::kHundredths},
    {.op = WriteParamB, .type = 0x15, .data = Bytes(2), .encoding = kHundredths},
    {.op = ReadCalTable, .type = 0x17, .data = Bytes(kTableBlockBytes), .tableBytes = kGasTableBytes},
    {.op = WriteCalTable, .type = 0x18, .data = TableBlock(kGasTableBytes), .verify = kStatusOnly,
     .tableBytes = kGasTableBytes},
    // The pressure table's codes; the SSL-type's read asks for block 0 unless
    // told another.
    {.op = ReadCalTable, .channel = kPressure, .type = 0x19, .data = {kTableBlockBytes, Placeholder::Zeros},
     .tableBytes = kGasTableBytes, .families = kSslTypeFamily},
    {.op = ReadCalTable, .channel = kPressure, .type = 0x19, .data = Bytes(kTableBlockBytes),
     .tableBytes = kGasTableBytes, .families = kPtvFamily},
    {.op = WriteCalTable, .channel = kPressure, .type = 0x1A, .data = TableBlock(kGasTableBytes),
     .verify = kStatusOnly, .tableBytes = kGasTableBytes},
    // The split set-point and the split valve offset.
    {.op = WriteSetpoint, .channel = kSplit, .type = 0x02, .data = Bytes(3), .encoding = kHundredths,
     .verify = kSettleValve, .families = kSslTypeFamily},
    {.op = ReadSetpoint, .channel = kValveOffset, .group = kSplitGroup, .type = 0x1D, .replyFormat = rf::kWhole},
    {.op = WriteSetpoint, .channel = kValveOffset, .group = kSplitGroup, .type = 0x1E, .data = Bytes(3),
     .encoding = kInteger, .verify = kShortPause},
    // The purge set-point's 2-byte field and the purge table's 2 bytes a value.
    {.op = WriteSetpoint, .channel = kPurge, .type = 0x02, .data = Bytes(2), .encoding = kHundredths},
    {.op = ReadCalTable, .channel = kPurge, .type = 0x17, .data = Bytes(kTableBlockBytes),
     .tableBytes = kPurgeTableBytes},
    {.op = WriteCalTable, .channel = kPurge, .type = 0x18, .data = TableBlock(kPurgeTableBytes),
     .verify = kStatusOnly, .tableBytes = kPurgeTableBytes},

    // He-saver valve (group 40).
    {.op = ReadSetpoint, .channel = kHeSaver, .group = kHeSaverGroup, .type = 0x01, .replyFormat = rf::kDigits,
     .families = kSslTypeFamily},
    {.op = WriteSetpoint, .channel = kHeSaver, .group = kHeSaverGroup, .type = 0x02, .data = Bytes(1),
     .encoding = kState, .families = kSslTypeFamily},
};

// Both sets point at the same kInletRows array, so an edit to a row without .families changes both
// families at once.
constexpr ChannelCommandSet kSslTypeCommands{kInletRows, kSslTypeAddress, kSslTypeFamily};
constexpr ChannelCommandSet kPtvCommands{kInletRows, kPtvAddress, kPtvFamily};

// Lookup table for InletTypeName; codes 2, 3, 5, 6, 7 and 8 have names here but no inlet_kind
// constant, and any code absent from the table maps to the empty text.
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
// Zero-based, so this is the fifth character of the trimmed serial; the 7-character minimum keeps
// the index in range.
constexpr std::size_t kKindDigitAt = 4;

// Which family's address serves a kind's serial number, if any.
std::optional<InletFamily> SerialFamily(int kind) {
    // Codes 1, 101 and 102 read their serial through the SSL-type address, and 4 through the PTV
    // one; every other code, including 2, 3, 5 and 6, gets nullopt, which the serial read and
    // write treat as having no serial number.
    switch (kind) {
    case inlet_kind::kSsl:
    case inlet_kind::kHeSaver:
    case inlet_kind::kGsv: return InletFamily::SslType;
    case inlet_kind::kPtv: return InletFamily::Ptv;
    default: return std::nullopt;
    }
}

}  // namespace

// Linear search over the ten entries; kind 0 is not listed, so it falls through to "- Empty -"
// like any unknown code.
std::string InletTypeName(int kind) {
    for (const KindName& entry : kKindNames)
        if (entry.kind == kind)
            return entry.name;
    return "- Empty -";
}

// Codes 4 to 6 are the PTV kinds in kKindNames; every other code, including 0, 101 and 102, is
// spoken to as SSL type.
InletFamily InletFamilyOfKind(int kind) {
    return kind >= 4 && kind <= 6 ? InletFamily::Ptv : InletFamily::SslType;
}

// Returns a reference to a namespace-scope constant, so callers may keep it for the program's
// lifetime.
const ChannelCommandSet& InletCommandSet(InletFamily family) {
    return family == InletFamily::Ptv ? kPtvCommands : kSslTypeCommands;
}

// The status comes straight from ChannelCommandSet::Read; value is written only through that call.
int InletRead(Instrument& gc, InletFamily family, ChannelOp op, InletChannel channel, int side,
              float& value) {
    return InletCommandSet(family).Read(gc, op, side, Ch(channel), value);
}

int InletWrite(Instrument& gc, InletFamily family, ChannelOp op, InletChannel channel, int side,
               double value) {
    return InletCommandSet(family).Write(gc, op, side, Ch(channel), value);
}

// The manifold row has no family mark, so this works for either family.
int ReadManifoldTemperature(Instrument& gc, InletFamily family, int side, float& celsius) {
    return InletRead(gc, family, ReadActual, InletChannel::Manifold, side, celsius);
}

// The family is fixed to PTV because the counts, gain and offset rows are marked for the PTV
// family alone; the SSL-type set would give -1 for them.
int ReadHeaterCounts(Instrument& gc, int side, float& counts) {
    return InletRead(gc, InletFamily::Ptv, ReadActual, InletChannel::HeaterCounts, side, counts);
}

int ReadSensorGain(Instrument& gc, int side, float& gain) {
    return InletRead(gc, InletFamily::Ptv, ReadSetpoint, InletChannel::SensorGain, side, gain);
}

int WriteSensorGain(Instrument& gc, int side, double gain) {
    return InletWrite(gc, InletFamily::Ptv, WriteSetpoint, InletChannel::SensorGain, side, gain);
}

// On failure, offset keeps the caller's value; only a 0 status sends raw through SignExtend24. A
// float holds every integer up to 2^24 exactly, so the cast to int32 loses nothing for a 24-bit
// field.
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

// The family is a parameter because the valve offset rows in group 28 carry no family mark.
int ReadSplitValveOffset(Instrument& gc, InletFamily family, int side, float& offset) {
    return InletRead(gc, family, ReadSetpoint, InletChannel::SplitValveOffset, side, offset);
}

int WriteSplitValveOffset(Instrument& gc, InletFamily family, int side, double offset) {
    return InletWrite(gc, family, WriteSetpoint, InletChannel::SplitValveOffset, side, offset);
}

// The He-saver rows are marked for the SSL-type family only, hence the fixed family; the value is
// coded with kState.
int ReadHeSaverValve(Instrument& gc, int side, float& open) {
    return InletRead(gc, InletFamily::SslType, ReadSetpoint, InletChannel::HeSaverValve, side, open);
}

int WriteHeSaverValve(Instrument& gc, int side, double open) {
    return InletWrite(gc, InletFamily::SslType, WriteSetpoint, InletChannel::HeSaverValve, side, open);
}

// Query fills both a number and a text; only the digits are wanted, so the number goes to a
// throwaway.
int ReadStatusWord(Instrument& gc, InletFamily family, int side, std::string& digits) {
    float unused = 0;
    return Query(gc, ModuleRequest(InletCommandSet(family).Address(), ModuleOp::StatusWord, side),
                 reply_format::kDigits, unused, digits);
}

// The progress object lives on the stack for the whole transfer, so the callback it hands to
// WriteTable stays valid until the table call returns.
int WriteInletCalTable(Instrument& gc, InletFamily family, InletChannel channel, int side,
                       const CalibrationTable& values) {
    TableProgress progress(gc.session());
    return InletCommandSet(family).WriteTable(gc, side, Ch(channel), values, progress.Callback());
}

// Like the write: block-by-block progress through a TableProgress held on the stack.
int ReadInletCalTable(Instrument& gc, InletFamily family, InletChannel channel, int side,
                      CalibrationTable& values) {
    TableProgress progress(gc.session());
    return InletCommandSet(family).ReadTable(gc, side, Ch(channel), values, progress.Callback());
}

// Probes the SSL-type address first. An identity reply of at least 3 characters there means SSL,
// He saver or GSV, and the serial number decides which; only when that probe fails is the PTV
// address asked. For example, a trimmed serial "ABCD4XY" has '4' at index 4 and yields 101, while
// any 6-character serial yields 1.
int ReadInletType(Instrument& gc, int side, const std::string& serialNumber) {
    const auto name = QueryModuleText(gc, ModuleTemplate(kSslTypeAddress, ModuleOp::Identity), side);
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
    // Only code 4 is returned for the second address; the other PTV codes never come from this
    // probe.
    const auto ptvName = QueryModuleText(gc, ModuleTemplate(kPtvAddress, ModuleOp::Identity), side);
    return ptvName && ptvName->size() >= kMinNameLength ? inlet_kind::kPtv : inlet_kind::kNone;
}

// A kind without a serial family returns "" with no transaction; an unanswered query also ends as
// "" through value_or.
std::string ReadInletSerialNumber(Instrument& gc, int side, int kind) {
    const auto family = SerialFamily(kind);
    if (!family)
        return "";
    const std::string serialRead = ModuleTemplate(InletCommandSet(*family).Address(), ModuleOp::SerialRead);
    return TrimBlanks(QueryModuleText(gc, serialRead, side).value_or(""));
}

// text is overwritten with the trimmed read-back when the write succeeded or anything was read
// back, so after a failed write it can show what the module holds; a failure with an empty
// read-back leaves the caller's text as it was.
int WriteInletSerialNumber(Instrument& gc, std::string& text, int side, int kind) {
    const auto family = SerialFamily(kind);
    if (!family)
        return 0;
    const int address = InletCommandSet(*family).Address();
    std::string readBack;
    const int status = WriteModuleSerial(gc, ModuleTemplate(address, ModuleOp::SerialWrite),
                                         ModuleTemplate(address, ModuleOp::SerialRead), text, side, readBack);
    if (status == 0 || !readBack.empty())
        text = TrimBlanks(readBack);
    return status;
}

}  // namespace benchcal
