#pragma once
// The two routine patterns every module command set is built on, the query
// and the write-and-verify, and a table form of a module's channel
// commands that inlet, detector and auxiliary command sets fill in.
//
// A command set lists its rows once:
//
//   constexpr ChannelCommand kFidRows[] = {
//       {ChannelOp::ReadSetpoint, 0, "~23~02~02~2x~01~ck", reply_format::kHundredths},
//       {ChannelOp::WriteSetpoint, 0, "~23~02~04~2x~02~aabb~ck", 0, encodings::kHundredths,
//        WriteCheck::SetAndVerify, 200, ChannelOp::ReadSetpoint},
//       …
//   };
//   constexpr ChannelCommandSet kFid{kFidRows};
//   kFid.Read(gc, ChannelOp::ReadSetpoint, {side, channel}, value);
//   kFid.Write(gc, ChannelOp::WriteSetpoint, {side, channel}, 12.34);
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/command_template.h"

namespace benchcal {

class Instrument;
struct Session;

// How an interface value becomes the digits of a command field:
// (value + offset) × scale, then in the field's form.
struct ValueEncoding {
    enum class Form {
        Rounded,   // rounded, halves to even, as a 32-bit value
        Signed16,  // rounded to a 16-bit integer, two's complement when negative
        Floor24    // Int() as a 24-bit two's complement field
    };
    double scale = 1;
    double offset = 0;
    Form form = Form::Rounded;
};
// Nothing when the value does not fit the form.
std::optional<std::string> EncodeValue(const ValueEncoding& encoding, double value);

namespace encodings {
inline constexpr ValueEncoding kHundredths{100, 0, ValueEncoding::Form::Rounded};
inline constexpr ValueEncoding kKelvinHundredths{100, 273.15, ValueEncoding::Form::Rounded};
inline constexpr ValueEncoding kSignedHundredths{100, 0, ValueEncoding::Form::Signed16};
inline constexpr ValueEncoding kInteger{1, 0, ValueEncoding::Form::Rounded};
inline constexpr ValueEncoding kSignedInteger24{1, 0, ValueEncoding::Form::Floor24};
inline constexpr ValueEncoding kState{1, 0, ValueEncoding::Form::Rounded};
}  // namespace encodings

// Which position and channel a command addresses. A channel the slot rule
// does not know (0 for gas channels) leaves the template's group as it stands.
struct Target {
    int side = 0;  // 0 front, 1 back
    int channel = 0;
    ChannelSlotRule slot = ChannelSlotRule::Gas;
};

// The template with the channel slot and the side applied.
std::string AddressedTemplate(std::string_view templ, const Target& target);

// Query pattern: address the template, set ReplyFormat, run the transaction.
// On failure value and payload keep what they held.
int Query(Instrument& gc, std::string_view templ, int replyFormat, const Target& target,
          float& value, std::string& payload);
int Query(Instrument& gc, std::string_view templ, int replyFormat, const Target& target,
          float& value);

// A write: its template, the encoding and data digits, ReplyFormat 0. The
// transaction's result; -1 without sending when the value cannot be encoded
// or does not fit the field (after the overflow message).
int SendWrite(Instrument& gc, std::string_view templ, const ValueEncoding& encoding,
              const Target& target, double value);

// Whether a read-back confirms the requested value.
using VerifyFn = bool (*)(float readBack, double requested);
// Equal as single-precision numbers.
bool SameSingle(float readBack, double requested);
// A 24-bit signed field read back unsigned, against Int(requested).
bool SameFloor24(float readBack, double requested);

struct WriteAndVerify {
    std::string_view writeTemplate;
    ValueEncoding encoding;
    std::string_view readTemplate;
    int readFormat = 0;
    int pauseMs = 200;       // between the write and its read-back
    int roundPauseMs = 0;    // after a round that did not verify
    VerifyFn matches = SameSingle;
};

// Write-and-verify pattern: up to RetryCount rounds of write, pause, read
// back; the read's result once the value read back matches, else -1.
int SetAndVerify(Instrument& gc, const WriteAndVerify& write, const Target& target, double value);

// Calibration tables: 256 values in 16 blocks of 16, bytesPerValue each.
inline constexpr int kTableSize = 256;
inline constexpr int kTableBlock = 16;
using CalibrationTable = std::array<float, kTableSize>;
// Told the number (1 to 16) of each block before it is transferred, so a
// window can show how far a table transfer has come.
using BlockProgress = std::function<void(int block)>;
// Uploads block by block, 200 ms apart; the first failed block ends it (-1).
int WriteTableBlocks(Instrument& gc, std::string_view templ, const Target& target,
                     const CalibrationTable& values, int bytesPerValue,
                     const BlockProgress& progress = {});
// Reads every block (a failed block does not stop the others); -1 when any
// block failed.
int ReadTableBlocks(Instrument& gc, std::string_view templ, const Target& target,
                    int bytesPerValue, CalibrationTable& values, const BlockProgress& progress = {});

// The channel operations every command set shares.
enum class ChannelOp {
    ReadSetpoint, WriteSetpoint, ReadOnState, WriteOnState, ReadActual,
    ReadParamA, ReadParamB, WriteParamA, WriteParamB,
    ReadHeaterOffset, WriteHeaterOffset, ReadCalTable, WriteCalTable
};

enum class WriteCheck {
    SetAndVerify,   // rounds of write and read-back
    SingleAttempt,  // one write, one read-back
    StatusOnly      // the transaction's result
};

// One row of a command set. channel 0 serves every channel through the
// template's "2x" slot; rows for a given channel win over it.
struct ChannelCommand {
    ChannelOp op;
    int channel = 0;
    std::string_view templ;
    int replyFormat = 0;
    ValueEncoding encoding{};
    WriteCheck check = WriteCheck::SetAndVerify;
    int pauseMs = 200;
    ChannelOp readBack = ChannelOp::ReadSetpoint;
    int roundPauseMs = 0;
    VerifyFn matches = SameSingle;
    int tableBytes = 0;  // bytes a value for table transfers
};

class ChannelCommandSet {
public:
    constexpr explicit ChannelCommandSet(std::span<const ChannelCommand> rows,
                                         ChannelSlotRule slot = ChannelSlotRule::Gas)
        : rows_(rows), slot_(slot) {}

    const ChannelCommand* Find(ChannelOp op, int channel) const;

    // -1 without a transaction for an operation the set does not have.
    int Read(Instrument& gc, ChannelOp op, int side, int channel, float& value) const;
    int Write(Instrument& gc, ChannelOp op, int side, int channel, double value) const;
    int ReadTable(Instrument& gc, int side, int channel, CalibrationTable& values,
                  const BlockProgress& progress = {}) const;
    int WriteTable(Instrument& gc, int side, int channel, const CalibrationTable& values,
                   const BlockProgress& progress = {}) const;

private:
    Target TargetFor(int side, int channel) const { return {side, channel, slot_}; }

    std::span<const ChannelCommand> rows_;
    ChannelSlotRule slot_;
};

}  // namespace benchcal
