#pragma once
// Command sets as data, and the routine patterns they run on: the query,
// the write-and-verify and the table transfer.
//
// A row describes one command by its fields; the set serves its rows at a
// family's address, the back position one higher, and the transaction
// computes every checksum. Families that share most commands keep one list
// and mark the rows only some of them have:
//
//   constexpr FamilyMask kFid = 1, kGdi = 2;
//   constexpr ChannelCommand kDetectorRows[] = {
//       {.op = ChannelOp::ReadSetpoint, .type = 0x01, .replyFormat = reply_format::kLongHundredths},
//       {.op = ChannelOp::WriteSetpoint, .type = 0x02, .data = Bytes(2),
//        .encoding = encodings::kHundredths, .families = kFid},
//       {.op = ChannelOp::WriteSetpoint, .type = 0x02, .data = Bytes(3),
//        .encoding = encodings::kHundredths, .families = kGdi},
//       …
//   };
//   constexpr ChannelCommandSet kFidCommands{kDetectorRows, 0x02, kFid};
//   kFidCommands.Read(gc, ChannelOp::ReadSetpoint, side, channel, value);
//   kFidCommands.Write(gc, ChannelOp::WriteSetpoint, side, channel, 12.34);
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
        Floor24,   // Int() as a 24-bit two's complement field
        Single     // IEEE single precision, most significant byte first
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
inline constexpr ValueEncoding kSingle{1, 0, ValueEncoding::Form::Single};
// One-byte fields of cell electronics: tenths or whole units as a 16-bit
// integer, so a negative value overflows its byte.
inline constexpr ValueEncoding kTenths{10, 0, ValueEncoding::Form::Signed16};
inline constexpr ValueEncoding kWhole{1, 0, ValueEncoding::Form::Signed16};
}  // namespace encodings

// How a data field stands before anything fills it.
enum class Placeholder {
    Letters,  // "aabb", "0x", "xx…", "GG…": a frame only once filled
    Zeros     // "00": sent as zeros when nothing fills it
};

struct DataField {
    int bytes = 0;
    Placeholder form = Placeholder::Letters;
};
constexpr DataField Bytes(int count) { return {count}; }

// One command addressed to a module position: the fields of its frame.
struct Request {
    int address = 0;
    int group = 0;
    int type = 0;
    DataField data{};
};

// The request in template notation ("~23~21~05~28~02~xx~xx~xx~ck"), nothing
// filled; the transaction refuses a data field of letters.
std::string TemplateText(const Request& request);
// The request carrying the digits (trimmed, padded on the left with "0");
// "" after the overflow message when they are wider than the field.
std::string FilledText(Session& session, const Request& request, std::string_view digits);

// The module group (10) every plug-in module answers at its address; the
// values are the command types.
enum class ModuleOp { Identity = 0x01, SerialRead = 0x03, SerialWrite = 0x04, StatusWord = 0x06 };
Request ModuleRequest(int frontAddress, ModuleOp op, int side = 0);
// The front position's template, for the text exchanges that take one.
std::string ModuleTemplate(int frontAddress, ModuleOp op);

// Which position and channel a template addresses. A channel the slot rule
// does not know (0 for gas channels) leaves the template's group as it stands.
struct Target {
    int side = 0;  // 0 front, 1 back
    int channel = 0;
    ChannelSlotRule slot = ChannelSlotRule::Gas;
};

// The template with the channel slot and the side applied.
std::string AddressedTemplate(std::string_view templ, const Target& target);

// Query pattern: set ReplyFormat, run the transaction. On failure value and
// payload keep what they held.
int Query(Instrument& gc, const Request& request, int replyFormat, float& value, std::string& payload);
int Query(Instrument& gc, std::string_view templ, int replyFormat, const Target& target,
          float& value, std::string& payload);
int Query(Instrument& gc, std::string_view templ, int replyFormat, const Target& target,
          float& value);

// A write: the encoded value as data, ReplyFormat 0. The transaction's
// result; -1 without sending when the value cannot be encoded or does not
// fit the field (after the overflow message).
int SendWrite(Instrument& gc, const Request& request, const ValueEncoding& encoding, double value);

// Whether a read-back confirms the requested value.
using VerifyFn = bool (*)(float readBack, double requested);
// Equal as single-precision numbers.
bool SameSingle(float readBack, double requested);
// A 24-bit signed field read back unsigned, against Int(requested).
bool SameFloor24(float readBack, double requested);

// The channel operations every command set shares, and the few gas-channel
// parameters only some detectors have.
enum class ChannelOp {
    ReadSetpoint, WriteSetpoint, ReadOnState, WriteOnState, ReadActual,
    ReadParamA, ReadParamB, WriteParamA, WriteParamB,
    ReadHeaterOffset, WriteHeaterOffset, ReadCalTable, WriteCalTable,
    ReadPidProportional, WritePidProportional, ReadParamC, WriteParamC, ReadParamD, WriteParamD
};
// The read that reports what a write sets; a read is its own.
ChannelOp PairedRead(ChannelOp op);

enum class WriteCheck {
    SetAndVerify,   // rounds of write and read-back
    SingleAttempt,  // one write, one read-back
    StatusOnly      // the transaction's result
};

inline constexpr int kVerifyPauseMs = 200;

// How a write is confirmed.
struct VerifyRule {
    WriteCheck check = WriteCheck::SetAndVerify;
    std::optional<ChannelOp> readBack{};  // PairedRead of the write when not given
    // Between the write and its read-back; when not given, the pause of the
    // set that serves the row (kVerifyPauseMs for a write made by hand).
    std::optional<int> pauseMs{};
    int roundPauseMs = 0;  // after a round that did not verify
    VerifyFn matches = SameSingle;
    // When given, each read-back goes to the debug log under this label
    // with the value received and the value set.
    const char* logLabel = nullptr;
};

// A write and the read that confirms it.
struct VerifiedWrite {
    Request write;
    ValueEncoding encoding;
    Request read;
    int readFormat = 0;
    VerifyRule rule;
};
// Write-and-verify pattern: up to RetryCount rounds of write, pause, read
// back; the read's result once the value read back matches, else -1.
int SetAndVerify(Instrument& gc, const VerifiedWrite& write, double value);
// One write; when it succeeds, the pause and one read-back.
int WriteOnce(Instrument& gc, const VerifiedWrite& write, double value);

// Calibration tables: 256 values in 16 blocks of 16, bytesPerValue each.
// An upload refuses a table with an entry its field cannot carry (negative,
// too wide, not a number) before it sends any block, so a module never
// keeps half a table or an entry cut to its low bytes.
inline constexpr int kTableSize = 256;
inline constexpr int kTableBlock = 16;
using CalibrationTable = std::array<float, kTableSize>;
// Told the number (1 to 16) of each block before it is transferred, so a
// window can show how far a table transfer has come.
using BlockProgress = std::function<void(int block)>;
// Shows "block k of 16" after the caller's status text while a table
// moves, and puts the caller's text back afterwards.
class TableProgress {
public:
    explicit TableProgress(Session& session);
    ~TableProgress();
    TableProgress(const TableProgress&) = delete;
    TableProgress& operator=(const TableProgress&) = delete;

    BlockProgress Callback();

private:
    Session& session_;
    std::string base_;
};
// Uploads block by block, 200 ms apart; the first failed block ends it (-1).
// An entry that does not fit shows the overflow message and sends nothing.
int WriteTableBlocks(Instrument& gc, const Request& request, const CalibrationTable& values,
                     int bytesPerValue, const BlockProgress& progress = {});
int WriteTableBlocks(Instrument& gc, std::string_view templ, const Target& target,
                     const CalibrationTable& values, int bytesPerValue,
                     const BlockProgress& progress = {});
// Reads every block (a failed block does not stop the others); -1 when any
// block failed.
int ReadTableBlocks(Instrument& gc, const Request& request, int bytesPerValue, CalibrationTable& values,
                    const BlockProgress& progress = {});

// Which families of a shared row list have a row: one bit a family.
using FamilyMask = unsigned;
inline constexpr FamilyMask kEveryFamily = ~0u;
// A row's group taken from the channel by the set's slot rule ("2x").
inline constexpr int kSlotGroup = -1;

// One command of a set. A row for channel 0 serves every channel that its
// group can address (with kSlotGroup, those the slot rule knows); a row for
// a given channel wins over it. Where the slot rule knows the channel, its
// group stands in the frame.
struct ChannelCommand {
    ChannelOp op;
    int channel = 0;
    int group = kSlotGroup;
    int type = 0;
    DataField data{};
    ValueEncoding encoding{};
    int replyFormat = 0;
    VerifyRule verify{};
    int tableBytes = 0;  // bytes a value for table transfers
    FamilyMask families = kEveryFamily;
};

// What a set decides for all its rows.
struct SetRules {
    ChannelSlotRule slot = ChannelSlotRule::Gas;
    // The highest channel its slot rows serve: a module with fewer gas
    // channels than the slot rule knows has no commands for the others.
    int lastSlotChannel = 3;
    int verifyPauseMs = kVerifyPauseMs;  // for rows that name no pause
};

// The rows of one family, served at its front address.
class ChannelCommandSet {
public:
    constexpr ChannelCommandSet(std::span<const ChannelCommand> rows, int frontAddress,
                                FamilyMask family = kEveryFamily, SetRules rules = {})
        : rows_(rows), address_(frontAddress), family_(family), rules_(rules) {}

    int Address() const { return address_; }
    // The family's row for the operation on the channel; nullptr when none.
    const ChannelCommand* Find(ChannelOp op, int channel) const;
    // A row of this set addressed to the position and channel.
    Request RequestFor(const ChannelCommand& row, int side, int channel) const;

    // -1 without a transaction for an operation the set does not have.
    int Read(Instrument& gc, ChannelOp op, int side, int channel, float& value) const;
    int Write(Instrument& gc, ChannelOp op, int side, int channel, double value) const;
    int ReadTable(Instrument& gc, int side, int channel, CalibrationTable& values,
                  const BlockProgress& progress = {}) const;
    int WriteTable(Instrument& gc, int side, int channel, const CalibrationTable& values,
                   const BlockProgress& progress = {}) const;

private:
    bool Serves(const ChannelCommand& row, int channel) const;

    std::span<const ChannelCommand> rows_;
    int address_;
    FamilyMask family_;
    SetRules rules_;
};

}  // namespace benchcal
