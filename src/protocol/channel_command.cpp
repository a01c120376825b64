/*
 * Turns channel and module requests into the instrument's command text and runs them through
 * Instrument::TCP_IP_Tx_Rx. A Request gives address, group, type and a data field; each byte is
 * written as "~" and its hex digits, ending in "~ck". Writes encode the value by a ValueEncoding,
 * and verified writes read the paired value back and compare it by the write's rule. Calibration
 * tables move in blocks that each start with the block number. ChannelCommandSet picks the row for
 * an op and channel, and TableProgress shows the block count in StatusText and puts the old text
 * back when destroyed.
 */
#include "protocol/channel_command.h"

#include <cmath>
#include <limits>

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "protocol/encoding.h"
#include "protocol/hex.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

// Waited after every table block, on write and read alike, before the next command.
constexpr int kTableBlockPauseMs = 200;
// Integer division: the block loops cover kBlockCount * kTableBlock entries.
constexpr int kBlockCount = kTableSize / kTableBlock;

constexpr int kStartByte = 0x23;
// The length byte counts group and type on top of the data bytes, so a 4-byte data field sends
// length 6.
constexpr int kGroupAndType = 2;

constexpr int kModuleGroup = 0x10;
constexpr int kSerialBytes = 12;

std::string Field(int byte) { return "~" + HexByte(static_cast<unsigned>(byte)); }

// Start through command type.
std::string Header(const Request& request) {
    return Field(kStartByte) + Field(request.address) + Field(kGroupAndType + request.data.bytes) +
           Field(request.group) + Field(request.type);
}

std::string WithData(const Request& request, std::string_view digits) {
    std::string command = Header(request);
    // Digits are taken two at a time, one byte each; an odd count leaves a last field of one
    // digit.
    for (std::size_t i = 0; i < digits.size(); i += 2)
        command += "~" + std::string(digits.substr(i, 2));
    return command + "~ck";
}

// Sets ReplyFormat and runs the transaction on the command text.
int Transact(Instrument& gc, std::string command, int replyFormat, float& value, std::string& payload) {
    // ReplyFormat is set on the shared session before each transaction, so a format left by an
    // earlier call never carries over.
    gc.session().ReplyFormat = replyFormat;
    return gc.TCP_IP_Tx_Rx(command, payload, value);
}

// Makes a command text from data digits; "" when they do not fit.
using DataFill = std::function<std::string(std::string_view digits)>;

int SendFilled(Instrument& gc, const std::string& command) {
    // An empty command is a fill that did not fit; it fails with -1 and nothing is sent.
    if (command.empty())
        return -1;
    float unused = 0;
    std::string payload;
    return Transact(gc, command, reply_format::kDigits, unused, payload);
}

// The digits of every entry, each filling its field; nothing, after the
// overflow message for an entry wider than its field, when one does not fit.
std::optional<std::array<std::string, kTableSize>> TableEntryDigits(Session& session,
                                                                    const CalibrationTable& values,
                                                                    int bytesPerValue) {
    std::array<std::string, kTableSize> entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto digits = NumberToDigits(values[i]);
        if (!digits)
            return std::nullopt;
        // A single entry that does not fit fails the whole table, before any block is built.
        const auto field = DataDigits(session, *digits, bytesPerValue);
        if (!field)
            return std::nullopt;
        entries[i] = *field;
    }
    return entries;
}

int WriteBlocks(Instrument& gc, const DataFill& fill, const CalibrationTable& values, int bytesPerValue,
                const BlockProgress& progress) {
    // All entries are encoded before the first block goes out, so a table that does not fit is
    // refused without writing any block.
    const auto entries = TableEntryDigits(gc.session(), values, bytesPerValue);
    if (!entries)
        return -1;
    // Each block sends its number as one byte, then kTableBlock entries in order; progress gets
    // the block number counted from 1.
    for (int block = 0; block < kBlockCount; ++block) {
        if (progress)
            progress(block + 1);
        std::string digits = HexByte(static_cast<unsigned>(block));
        for (int i = 0; i < kTableBlock; ++i)
            digits += (*entries)[static_cast<std::size_t>(block * kTableBlock + i)];
        // The first failed block stops the write; the blocks already sent are not resent or
        // undone.
        if (SendFilled(gc, fill(digits)) != 0)
            return -1;
        WaitMs(gc.session(), kTableBlockPauseMs);
    }
    return 0;
}

// The entries of a block reply; the first data byte echoes the block number.
void StoreBlock(std::string_view data, int block, std::size_t width, CalibrationTable& values) {
    for (int i = 0; i < kTableBlock; ++i) {
        // Entries follow the two digits of the echoed block number: with width 8, entry i starts
        // at 2 + 8i.
        const std::size_t at = 2 + static_cast<std::size_t>(i) * width;
        if (at + width > data.size())
            break;
        const auto entry = LongHexReading(data.substr(at, width));
        // An entry that does not parse, or one a short reply lacks, leaves the value already in
        // the table.
        if (entry)
            values[static_cast<std::size_t>(block * kTableBlock + i)] =
                static_cast<float>(static_cast<std::uint32_t>(*entry));
    }
}

// The read-back of a write; a read that failed confirms nothing, whatever
// the value held.
bool ReadsBack(Instrument& gc, const VerifiedWrite& write, double value) {
    // The write's own pause wins over kVerifyPauseMs.
    WaitMs(gc.session(), write.rule.pauseMs.value_or(kVerifyPauseMs));
    float readBack = 0;
    std::string payload;
    const bool read = Query(gc, write.read, write.readFormat, readBack, payload) == 0;
    if (read && write.rule.logLabel != nullptr)
        DebugLog(gc.session(), write.rule.logLabel, "Received: " + Str(readBack), "Set: " + Str(value), "");
    return read && write.rule.matches(readBack, value);
}

}  // namespace

std::optional<std::string> EncodeValue(const ValueEncoding& encoding, double value) {
    // The offset applies before the scale: offset 273, scale 10 and value 25 give 2980.
    const double scaled = (value + encoding.offset) * encoding.scale;
    switch (encoding.form) {
    case ValueEncoding::Form::Rounded: return NumberToDigits(scaled);
    case ValueEncoding::Form::Signed16: {
        // Rounds with RoundHalfEven and refuses anything not finite or outside -32768 to 32767;
        // 32767.6 rounds to 32768 and fails.
        const double rounded = RoundHalfEven(scaled);
        if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int16_t>::min() ||
            rounded > std::numeric_limits<std::int16_t>::max())
            return std::nullopt;
        return Int16ToDigits(static_cast<std::int16_t>(rounded));
    }
    case ValueEncoding::Form::Floor24: return Floor24ToDigits(scaled);
    case ValueEncoding::Form::Single: return SingleToHex(PayloadNumber(scaled));
    }
    // Reached only for a form value outside the enum's named ones.
    return std::nullopt;
}

std::string TemplateText(const Request& request) {
    // Zeros placeholders fill with '0', the others with 'x'; a 2-byte field gives four filler
    // digits.
    const char filler = request.data.form == Placeholder::Zeros ? '0' : 'x';
    return WithData(request, std::string(static_cast<std::size_t>(request.data.bytes) * 2, filler));
}

std::string FilledText(Session& session, const Request& request, std::string_view digits) {
    const auto data = DataDigits(session, digits, request.data.bytes);
    // Digits that DataDigits cannot fit give "", which SendFilled turns into -1.
    return data ? WithData(request, *data) : std::string();
}

Request ModuleRequest(int frontAddress, ModuleOp op, int side) {
    // Only SerialWrite carries data, kSerialBytes bytes of it; every other module op sends an
    // empty data field.
    const DataField data = op == ModuleOp::SerialWrite ? Bytes(kSerialBytes) : DataField{};
    return {AddressForSide(frontAddress, side), kModuleGroup, static_cast<int>(op), data};
}

std::string ModuleTemplate(int frontAddress, ModuleOp op) {
    return TemplateText(ModuleRequest(frontAddress, op));
}

std::string AddressedTemplate(std::string_view templ, const Target& target) {
    return ForSide(ApplyChannelSlot(templ, target.channel, target.slot), target.side);
}

int Query(Instrument& gc, const Request& request, int replyFormat, float& value, std::string& payload) {
    return Transact(gc, TemplateText(request), replyFormat, value, payload);
}

int Query(Instrument& gc, std::string_view templ, int replyFormat, const Target& target,
          float& value, std::string& payload) {
    return Transact(gc, AddressedTemplate(templ, target), replyFormat, value, payload);
}

int Query(Instrument& gc, std::string_view templ, int replyFormat, const Target& target,
          float& value) {
    std::string payload;
    return Query(gc, templ, replyFormat, target, value, payload);
}

int SendWrite(Instrument& gc, const Request& request, const ValueEncoding& encoding, double value) {
    const auto digits = EncodeValue(encoding, value);
    // An encoding that fails returns -1 before anything is sent.
    if (!digits)
        return -1;
    return SendFilled(gc, FilledText(gc.session(), request, *digits));
}

bool SameSingle(float readBack, double requested) {
    // Compared as float, so a requested double is rounded to float before the test.
    return readBack == static_cast<float>(requested);
}

bool SameFloor24(float readBack, double requested) {
    constexpr float kFieldLimit = 1 << 24;
    // Only a whole raw 24-bit field from 0 to 2^24 - 1 can match; SignExtend24 turns it into the
    // signed number compared with Int of the request.
    if (!(readBack >= 0 && readBack < kFieldLimit))
        return false;
    return SignExtend24(static_cast<std::int32_t>(readBack)) == Int(requested);
}

ChannelOp PairedRead(ChannelOp op) {
    switch (op) {
    case ChannelOp::WriteSetpoint: return ChannelOp::ReadSetpoint;
    case ChannelOp::WriteOnState: return ChannelOp::ReadOnState;
    case ChannelOp::WriteParamA: return ChannelOp::ReadParamA;
    case ChannelOp::WriteParamB: return ChannelOp::ReadParamB;
    case ChannelOp::WriteHeaterOffset: return ChannelOp::ReadHeaterOffset;
    case ChannelOp::WriteCalTable: return ChannelOp::ReadCalTable;
    case ChannelOp::WritePidProportional: return ChannelOp::ReadPidProportional;
    case ChannelOp::WriteParamC: return ChannelOp::ReadParamC;
    case ChannelOp::WriteParamD: return ChannelOp::ReadParamD;
    // Ops with no listed pair map to themselves.
    default: return op;
    }
}

int SetAndVerify(Instrument& gc, const VerifiedWrite& write, double value) {
    Session& session = gc.session();
    // A RetryCount of zero or less still makes one round.
    const int rounds = std::max(1, session.RetryCount);
    for (int round = 1; round <= rounds; ++round) {
        // The send's status is ignored: only the read-back decides each round.
        SendWrite(gc, write.write, write.encoding, value);
        if (ReadsBack(gc, write, value))
            return 0;
        // There is no pause after the last round.
        if (write.rule.roundPauseMs > 0 && round < rounds)
            WaitMs(session, write.rule.roundPauseMs);
    }
    return -1;
}

int WriteOnce(Instrument& gc, const VerifiedWrite& write, double value) {
    // One attempt only, and a failed send returns its status without a read-back.
    const int status = SendWrite(gc, write.write, write.encoding, value);
    if (status != 0)
        return status;
    return ReadsBack(gc, write, value) ? 0 : -1;
}

int WriteTableBlocks(Instrument& gc, const Request& request, const CalibrationTable& values,
                     int bytesPerValue, const BlockProgress& progress) {
    return WriteBlocks(
        gc, [&](std::string_view digits) { return FilledText(gc.session(), request, digits); }, values,
        bytesPerValue, progress);
}

int WriteTableBlocks(Instrument& gc, std::string_view templ, const Target& target,
                     const CalibrationTable& values, int bytesPerValue, const BlockProgress& progress) {
    // Addressed once before the blocks; FillData then puts each block's digits into that text.
    const std::string addressed = AddressedTemplate(templ, target);
    return WriteBlocks(
        gc, [&](std::string_view digits) { return FillData(gc.session(), addressed, digits); }, values,
        bytesPerValue, progress);
}

int ReadTableBlocks(Instrument& gc, const Request& request, int bytesPerValue, CalibrationTable& values,
                    const BlockProgress& progress) {
    // bytesPerValue bytes per entry means twice as many hex digits.
    const std::size_t width = static_cast<std::size_t>(bytesPerValue) * 2;
    int result = 0;
    for (int block = 0; block < kBlockCount; ++block) {
        if (progress)
            progress(block + 1);
        const std::string command = FilledText(gc.session(), request, HexByte(static_cast<unsigned>(block)));
        float unused = 0;
        std::string data;
        const int status =
            command.empty() ? -1 : Transact(gc, command, reply_format::kDigits, unused, data);
        WaitMs(gc.session(), kTableBlockPauseMs);
        // A failed block or a zero width marks the result -1, but the loop goes on, so values
        // still gets every block that did arrive.
        if (status != 0 || width == 0) {
            result = -1;
            continue;
        }
        StoreBlock(data, block, width, values);
    }
    return result;
}

// A row serves a channel when it is in the set's family, a slot-group row stays within
// lastSlotChannel, a row bound to one channel matches it exactly, and an unbound slot row has a
// group from ChannelGroup.
bool ChannelCommandSet::Serves(const ChannelCommand& row, int channel) const {
    if ((row.families & family_) == 0)
        return false;
    if (row.group == kSlotGroup && channel > rules_.lastSlotChannel)
        return false;
    if (row.channel != 0)
        return row.channel == channel;
    return row.group != kSlotGroup || ChannelGroup(rules_.slot, channel).has_value();
}

const ChannelCommand* ChannelCommandSet::Find(ChannelOp op, int channel) const {
    const ChannelCommand* any = nullptr;
    for (const ChannelCommand& row : rows_) {
        if (row.op != op || !Serves(row, channel))
            continue;
        // A row bound to exactly this channel wins at once; otherwise the first serving unbound
        // row in order is kept.
        if (row.channel == channel)
            return &row;
        if (any == nullptr)
            any = &row;
    }
    return any;
}

Request ChannelCommandSet::RequestFor(const ChannelCommand& row, int side, int channel) const {
    // The channel's slot group replaces the row's own group when ChannelGroup gives one.
    return {AddressForSide(address_, side), ChannelGroup(rules_.slot, channel).value_or(row.group), row.type,
            row.data};
}

int ChannelCommandSet::Read(Instrument& gc, ChannelOp op, int side, int channel, float& value) const {
    const ChannelCommand* row = Find(op, channel);
    if (row == nullptr)
        return -1;
    std::string payload;
    return Query(gc, RequestFor(*row, side, channel), row->replyFormat, value, payload);
}

int ChannelCommandSet::Write(Instrument& gc, ChannelOp op, int side, int channel, double value) const {
    const ChannelCommand* row = Find(op, channel);
    if (row == nullptr)
        return -1;
    const Request write = RequestFor(*row, side, channel);
    // StatusOnly returns the send's status with no read-back.
    if (row->verify.check == WriteCheck::StatusOnly)
        return SendWrite(gc, write, row->encoding, value);

    // The read-back op is the row's own choice if set, else the paired read of op; with no row for
    // it the write is not even sent.
    const ChannelCommand* read = Find(row->verify.readBack.value_or(PairedRead(op)), channel);
    if (read == nullptr)
        return -1;
    VerifyRule rule = row->verify;
    // A pause set on the row wins over the set's verifyPauseMs.
    rule.pauseMs = rule.pauseMs.value_or(rules_.verifyPauseMs);
    const VerifiedWrite verified{write, row->encoding, RequestFor(*read, side, channel), read->replyFormat, rule};
    // SetAndVerify repeats up to RetryCount rounds; any other check writes once.
    return row->verify.check == WriteCheck::SetAndVerify ? SetAndVerify(gc, verified, value)
                                                         : WriteOnce(gc, verified, value);
}

int ChannelCommandSet::ReadTable(Instrument& gc, int side, int channel, CalibrationTable& values,
                                 const BlockProgress& progress) const {
    const ChannelCommand* row = Find(ChannelOp::ReadCalTable, channel);
    if (row == nullptr)
        return -1;
    // The row's tableBytes sets the width of each entry.
    return ReadTableBlocks(gc, RequestFor(*row, side, channel), row->tableBytes, values, progress);
}

int ChannelCommandSet::WriteTable(Instrument& gc, int side, int channel,
                                  const CalibrationTable& values, const BlockProgress& progress) const {
    const ChannelCommand* row = Find(ChannelOp::WriteCalTable, channel);
    if (row == nullptr)
        return -1;
    return WriteTableBlocks(gc, RequestFor(*row, side, channel), values, row->tableBytes, progress);
}

// base_ is StatusText at construction; each step is appended to it and the destructor puts it
// back, so the object must outlive every call of its callback, which holds this.
TableProgress::TableProgress(Session& session) : session_(session), base_(session.StatusText) {}

TableProgress::~TableProgress() { session_.StatusText = base_; }

BlockProgress TableProgress::Callback() {
    return [this](int block) {
        const std::string step =
            "block " + std::to_string(block) + " of " + std::to_string(kTableSize / kTableBlock);
        session_.StatusText = base_.empty() ? step : base_ + " - " + step;
        session_.clock.ProcessEvents();
    };
}

}  // namespace benchcal
