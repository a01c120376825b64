/*
 * Declares the oven board's commands as one constant table of rows for the command-set engine, all
 * in group 0x18, and wraps each operation as a typed read or write. A row is found by its
 * operation, position and channel: the zone rows use kZone as the channel, and the numbered
 * parameters use their read code. Write confirmation defaults to a read-back after 100 ms. Two
 * rows override this: the 0x14 parameter waits 200 ms, and the heater offset is tried only once.
 */
#include "oven/oven_commands.h"

#include "protocol/encoding.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

// Group byte carried by every row in the table.
constexpr int kZoneGroup = 0x18;
// Read-back pause applied to every write that sets no pause of its own.
constexpr int kPause = 100;
// The parameter written with code 15 needs longer before it reads back.
constexpr int kSlowPause = 200;

namespace oven_encoding {
// (T + 273.15) × 1000, three bytes.
inline constexpr ValueEncoding kMilliKelvin{1000, 273.15, ValueEncoding::Form::Rounded};
// Scale factors with no offset, sent in the engine's Signed16 form: a 0.5 °C offset goes as 500
// under kThousandths, 1.25 goes as 125 under kHundredths, and 7 goes as 7 under kWhole.
inline constexpr ValueEncoding kThousandths{1000, 0, ValueEncoding::Form::Signed16};
inline constexpr ValueEncoding kHundredths{100, 0, ValueEncoding::Form::Signed16};
inline constexpr ValueEncoding kWhole{1, 0, ValueEncoding::Form::Signed16};
}  // namespace oven_encoding

// Default verification; the set-point variant only adds a log label, and the offset variant stops
// after one attempt instead of RetryCount rounds.
constexpr VerifyRule kVerified{};
constexpr VerifyRule kSetpointVerified{.logLabel = "SetOvenSetPointT"};
constexpr VerifyRule kOffsetChecked{.check = WriteCheck::SingleAttempt};

// A row for the oven's one zone; the channel is left at the row's default, and data and encoding
// default to empty unless given.
constexpr ChannelCommand Zone(ChannelOp op, int type, int replyFormat, DataField data = {},
                              ValueEncoding encoding = {}, VerifyRule verify = kVerified) {
    return {.op = op, .group = kZoneGroup, .type = type, .data = data, .encoding = encoding,
            .replyFormat = replyFormat, .verify = verify};
}

// A numbered parameter: its read row, and its write row when it has one.
constexpr ChannelCommand ParamRead(int readCode, int replyFormat) {
    // The read code serves as both the channel and the type, so the read row is found by the same
    // code the caller passes.
    return {.op = ChannelOp::ReadParamA, .channel = readCode, .group = kZoneGroup, .type = readCode,
            .replyFormat = replyFormat};
}
// Same channel as the read row, but the type is the write code, which is the read code plus one.
// For example, ParamWrite(0x1E, …) sends type 0x1F with two data bytes.
constexpr ChannelCommand ParamWrite(int readCode, ValueEncoding encoding, VerifyRule verify = kVerified) {
    return {.op = ChannelOp::WriteParamA, .channel = readCode, .group = kZoneGroup, .type = readCode + 1,
            .data = Bytes(2), .encoding = encoding, .verify = verify};
}

using namespace reply_format;

// Parameters 0x18 and 0x19 have read rows only, so a SetOvenParameter call with 0x19 or 0x1A finds
// no write row. The set-point and actual-temperature reads decode their replies as milli-kelvin.
constexpr ChannelCommand kOvenRows[] = {
    Zone(ChannelOp::ReadSetpoint, 0x01, kMilliKelvin, {1, Placeholder::Zeros}),
    Zone(ChannelOp::WriteSetpoint, 0x02, kDigits, Bytes(3), oven_encoding::kMilliKelvin, kSetpointVerified),
    Zone(ChannelOp::ReadOnState, 0x03, kDigits),
    Zone(ChannelOp::WriteOnState, 0x04, kDigits, {1, Placeholder::Zeros}, encodings::kState),
    Zone(ChannelOp::ReadActual, 0x07, kMilliKelvin),
    Zone(ChannelOp::ReadHeaterOffset, 0x08, kThousandths),
    Zone(ChannelOp::WriteHeaterOffset, 0x09, kDigits, Bytes(2), oven_encoding::kThousandths, kOffsetChecked),
    ParamRead(0x14, kHundredths),
    ParamWrite(0x14, oven_encoding::kHundredths, {.pauseMs = kSlowPause}),
    ParamRead(0x18, kWhole),
    ParamRead(0x19, kWhole),
    ParamRead(0x1E, kWhole),
    ParamWrite(0x1E, oven_encoding::kWhole),
    ParamRead(0x20, kWhole),
    ParamWrite(0x20, oven_encoding::kWhole),
    ParamRead(0x24, kWhole),
    ParamWrite(0x24, oven_encoding::kWhole),
    ParamRead(0x26, kWhole),
    ParamWrite(0x26, oven_encoding::kWhole),
    ParamRead(0x28, kWhole),
    ParamWrite(0x28, oven_encoding::kWhole),
    ParamRead(0x2A, kWhole),
    ParamWrite(0x2A, oven_encoding::kWhole),
    ParamRead(0x2C, kThousandths),
    ParamWrite(0x2C, oven_encoding::kThousandths),
};

// Most writes read back after 100 ms.
constexpr ChannelCommandSet kOvenCommands{kOvenRows, kOvenAddress, kEveryFamily, {.verifyPauseMs = kPause}};
// The oven has a single zone and a single position, so every call passes these two constants.
constexpr int kZone = 0;
constexpr int kFront = 0;

}  // namespace

const ChannelCommandSet& OvenCommandSet() { return kOvenCommands; }

int ReadOvenSetPointT(Instrument& gc, float& celsius) {
    return kOvenCommands.Read(gc, ChannelOp::ReadSetpoint, kFront, kZone, celsius);
}

int SetOvenSetPointT(Instrument& gc, double celsius) {
    return kOvenCommands.Write(gc, ChannelOp::WriteSetpoint, kFront, kZone, celsius);
}

int ReadOvenControlState(Instrument& gc, float& state) {
    return kOvenCommands.Read(gc, ChannelOp::ReadOnState, kFront, kZone, state);
}

int SetOvenControlState(Instrument& gc, double state) {
    return kOvenCommands.Write(gc, ChannelOp::WriteOnState, kFront, kZone, state);
}

int ReadOvenActualT(Instrument& gc, float& celsius) {
    return kOvenCommands.Read(gc, ChannelOp::ReadActual, kFront, kZone, celsius);
}

int ReadOvenTOffset(Instrument& gc, float& celsius) {
    return kOvenCommands.Read(gc, ChannelOp::ReadHeaterOffset, kFront, kZone, celsius);
}

int SetOvenTOffset(Instrument& gc, double celsius) {
    return kOvenCommands.Write(gc, ChannelOp::WriteHeaterOffset, kFront, kZone, celsius);
}

int ReadOvenParameter(Instrument& gc, int readCode, float& value) {
    // The fourth argument is the channel, so a parameter read uses its read code here in place of
    // kZone.
    return kOvenCommands.Read(gc, ChannelOp::ReadParamA, kFront, readCode, value);
}

int SetOvenParameter(Instrument& gc, int writeCode, double value) {
    // Maps the write code back to the channel of its read row: SetOvenParameter(gc, 0x27, v) looks
    // up the write row on channel 0x26.
    return kOvenCommands.Write(gc, ChannelOp::WriteParamA, kFront, writeCode - 1, value);
}

}  // namespace benchcal
