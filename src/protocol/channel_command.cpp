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

constexpr int kTableBlockPauseMs = 200;
constexpr int kBlockCount = kTableSize / kTableBlock;

// The rightmost width digits, left-padded with "0".
std::string RightDigits(const std::string& digits, std::size_t width) {
    if (digits.size() >= width)
        return digits.substr(digits.size() - width);
    return std::string(width - digits.size(), '0') + digits;
}

}  // namespace

std::optional<std::string> EncodeValue(const ValueEncoding& encoding, double value) {
    const double scaled = (value + encoding.offset) * encoding.scale;
    switch (encoding.form) {
    case ValueEncoding::Form::Rounded: return NumberToDigits(scaled);
    case ValueEncoding::Form::Signed16: {
        const double rounded = RoundHalfEven(scaled);
        if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int16_t>::min() ||
            rounded > std::numeric_limits<std::int16_t>::max())
            return std::nullopt;
        return Int16ToDigits(static_cast<std::int16_t>(rounded));
    }
    case ValueEncoding::Form::Floor24: return Floor24ToDigits(scaled);
    }
    return std::nullopt;
}

std::string AddressedTemplate(std::string_view templ, const Target& target) {
    return ForSide(ApplyChannelSlot(templ, target.channel, target.slot), target.side);
}

int Query(Instrument& gc, std::string_view templ, int replyFormat, const Target& target,
          float& value, std::string& payload) {
    std::string command = AddressedTemplate(templ, target);
    gc.session().ReplyFormat = replyFormat;
    return gc.TCP_IP_Tx_Rx(command, payload, value);
}

int Query(Instrument& gc, std::string_view templ, int replyFormat, const Target& target,
          float& value) {
    std::string payload;
    return Query(gc, templ, replyFormat, target, value, payload);
}

int SendWrite(Instrument& gc, std::string_view templ, const ValueEncoding& encoding,
              const Target& target, double value) {
    Session& session = gc.session();
    const auto digits = EncodeValue(encoding, value);
    if (!digits)
        return -1;
    std::string command = FillData(session, AddressedTemplate(templ, target), *digits);
    if (command.empty())
        return -1;
    session.ReplyFormat = reply_format::kDigits;
    std::string payload;
    return gc.TCP_IP_Tx_Rx(command, payload);
}

bool SameSingle(float readBack, double requested) {
    return readBack == static_cast<float>(requested);
}

bool SameFloor24(float readBack, double requested) {
    constexpr float kFieldLimit = 1 << 24;
    if (!(readBack >= 0 && readBack < kFieldLimit))
        return false;
    return SignExtend24(static_cast<std::int32_t>(readBack)) == Int(requested);
}

int SetAndVerify(Instrument& gc, const WriteAndVerify& write, const Target& target, double value) {
    Session& session = gc.session();
    const int rounds = std::max(1, session.RetryCount);
    for (int round = 1; round <= rounds; ++round) {
        SendWrite(gc, write.writeTemplate, write.encoding, target, value);
        WaitMs(session, write.pauseMs);
        float readBack = 0;
        const int status = Query(gc, write.readTemplate, write.readFormat, target, readBack);
        // A read that failed confirms nothing, whatever the value held.
        if (status == 0 && write.matches(readBack, value))
            return status;
        if (write.roundPauseMs > 0 && round < rounds)
            WaitMs(session, write.roundPauseMs);
    }
    return -1;
}

int WriteTableBlocks(Instrument& gc, std::string_view templ, const Target& target,
                     const CalibrationTable& values, int bytesPerValue,
                     const BlockProgress& progress) {
    const std::size_t width = static_cast<std::size_t>(bytesPerValue) * 2;
    for (int block = 0; block < kBlockCount; ++block) {
        if (progress)
            progress(block + 1);
        std::string digits = HexByte(static_cast<unsigned>(block));
        for (int i = 0; i < kTableBlock; ++i) {
            const auto value = NumberToDigits(values[static_cast<std::size_t>(block * kTableBlock + i)]);
            if (!value)
                return -1;
            digits += RightDigits(*value, width);
        }
        std::string command = FillData(gc.session(), AddressedTemplate(templ, target), digits);
        gc.session().ReplyFormat = reply_format::kDigits;
        std::string payload;
        if (command.empty() || gc.TCP_IP_Tx_Rx(command, payload) != 0)
            return -1;
        WaitMs(gc.session(), kTableBlockPauseMs);
    }
    return 0;
}

int ReadTableBlocks(Instrument& gc, std::string_view templ, const Target& target,
                    int bytesPerValue, CalibrationTable& values, const BlockProgress& progress) {
    const std::size_t width = static_cast<std::size_t>(bytesPerValue) * 2;
    int result = 0;
    for (int block = 0; block < kBlockCount; ++block) {
        if (progress)
            progress(block + 1);
        std::string command = FillData(gc.session(), AddressedTemplate(templ, target),
                                       HexByte(static_cast<unsigned>(block)));
        gc.session().ReplyFormat = reply_format::kDigits;
        std::string data;
        const int status = command.empty() ? -1 : gc.TCP_IP_Tx_Rx(command, data);
        WaitMs(gc.session(), kTableBlockPauseMs);
        if (status != 0 || width == 0) {
            result = -1;
            continue;
        }
        // The first data byte echoes the block number.
        for (int i = 0; i < kTableBlock; ++i) {
            const std::size_t at = 2 + static_cast<std::size_t>(i) * width;
            if (at + width > data.size())
                break;
            const auto entry = LongHexReading(std::string_view(data).substr(at, width));
            if (entry)
                values[static_cast<std::size_t>(block * kTableBlock + i)] =
                    static_cast<float>(static_cast<std::uint32_t>(*entry));
        }
    }
    return result;
}

const ChannelCommand* ChannelCommandSet::Find(ChannelOp op, int channel) const {
    const ChannelCommand* any = nullptr;
    for (const ChannelCommand& row : rows_) {
        if (row.op != op)
            continue;
        if (row.channel == channel)
            return &row;
        if (row.channel == 0 && any == nullptr)
            any = &row;
    }
    return any;
}

int ChannelCommandSet::Read(Instrument& gc, ChannelOp op, int side, int channel, float& value) const {
    const ChannelCommand* row = Find(op, channel);
    if (row == nullptr)
        return -1;
    return Query(gc, row->templ, row->replyFormat, TargetFor(side, channel), value);
}

int ChannelCommandSet::Write(Instrument& gc, ChannelOp op, int side, int channel, double value) const {
    const ChannelCommand* row = Find(op, channel);
    if (row == nullptr)
        return -1;
    const Target target = TargetFor(side, channel);
    if (row->check == WriteCheck::StatusOnly)
        return SendWrite(gc, row->templ, row->encoding, target, value);

    const ChannelCommand* read = Find(row->readBack, channel);
    if (read == nullptr)
        return -1;
    if (row->check == WriteCheck::SetAndVerify)
        return SetAndVerify(gc,
                            {row->templ, row->encoding, read->templ, read->replyFormat, row->pauseMs,
                             row->roundPauseMs, row->matches},
                            target, value);

    const int status = SendWrite(gc, row->templ, row->encoding, target, value);
    if (status != 0)
        return status;
    WaitMs(gc.session(), row->pauseMs);
    float readBack = 0;
    const int readStatus = Query(gc, read->templ, read->replyFormat, target, readBack);
    return readStatus == 0 && row->matches(readBack, value) ? readStatus : -1;
}

int ChannelCommandSet::ReadTable(Instrument& gc, int side, int channel, CalibrationTable& values,
                                 const BlockProgress& progress) const {
    const ChannelCommand* row = Find(ChannelOp::ReadCalTable, channel);
    if (row == nullptr)
        return -1;
    return ReadTableBlocks(gc, row->templ, TargetFor(side, channel), row->tableBytes, values, progress);
}

int ChannelCommandSet::WriteTable(Instrument& gc, int side, int channel,
                                  const CalibrationTable& values, const BlockProgress& progress) const {
    const ChannelCommand* row = Find(ChannelOp::WriteCalTable, channel);
    if (row == nullptr)
        return -1;
    return WriteTableBlocks(gc, row->templ, TargetFor(side, channel), values, row->tableBytes, progress);
}

}  // namespace benchcal
