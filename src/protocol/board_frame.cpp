#include "protocol/board_frame.h"

#include "protocol/hex.h"

namespace benchcal {

namespace {

constexpr std::uint8_t kFrameMark = 0x21;
constexpr std::size_t kHeaderSize = 3;
constexpr std::size_t kSumSize = 2;
constexpr std::size_t kMaxPayload = 255;
constexpr int kMaxStringLength = 250;
constexpr int kIdentityObject = 134;
constexpr int kUnitObject = 127;

bool IsByte(int value) { return value >= 0 && value <= 0xFF; }

std::uint8_t At(std::string_view bytes, std::size_t index) {
    return static_cast<std::uint8_t>(bytes[index]);
}

bool IsIdentityString(int object, int attribute) {
    return object == kIdentityObject && attribute >= 112 && attribute <= 114;
}

bool IsUnitNumber(int object, int attribute) {
    return object == kUnitObject && (attribute == 6 || attribute == 242);
}

// Walks the items of a read reply; nothing when the reply ends inside one.
std::optional<std::string> LastItemText(std::string_view reply) {
    constexpr std::size_t kCountIndex = 4;
    if (reply.size() <= kCountIndex)
        return std::nullopt;
    const int count = At(reply, kCountIndex);
    std::size_t at = kCountIndex + 1;
    std::string text;
    for (int item = 0; item < count; ++item) {
        if (at + 3 > reply.size())
            return std::nullopt;
        const int object = At(reply, at);
        const int attribute = At(reply, at + 1);
        const std::size_t size = At(reply, at + 2);
        at += 3;
        if (at + size > reply.size())
            return std::nullopt;
        if (IsIdentityString(object, attribute)) {
            text.clear();
            for (const char c : reply.substr(at, size))
                if (c != '\0')
                    text += c;
        } else if (IsUnitNumber(object, attribute)) {
            if (size > 4)
                return std::nullopt;
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < size; ++i)
                value = (value << 8) | At(reply, at + i);
            text = " " + std::to_string(value);
        } else {
            // An item of unknown layout: the ones after it cannot be found.
            return std::string();
        }
        at += size;
    }
    return text;
}

}  // namespace

std::string BoardFrame(std::string_view payload) {
    if (payload.size() > kMaxPayload)
        return {};
    unsigned sum = 0;
    for (const char c : payload)
        sum += static_cast<std::uint8_t>(c);
    std::string frame{static_cast<char>(kFrameMark), '\0', static_cast<char>(payload.size())};
    frame.append(payload);
    frame += static_cast<char>((sum >> 8) & 0xFF);
    frame += static_cast<char>(sum & 0xFF);
    return frame;
}

std::string BuildReadFrame(int object, int attribute) {
    if (!IsByte(object) || !IsByte(attribute))
        return {};
    const std::string payload{static_cast<char>(kBoardRead), 1, static_cast<char>(object),
                              static_cast<char>(attribute)};
    return BoardFrame(payload);
}

std::string BuildWriteFrame(std::span<const BoardWriteItem> items) {
    if (!IsByte(static_cast<int>(items.size())))
        return {};
    std::string payload{static_cast<char>(kBoardWrite), static_cast<char>(items.size())};
    for (const BoardWriteItem& item : items) {
        if (!IsByte(item.object) || !IsByte(item.attribute) || item.size < 1 || item.size > 4)
            return {};
        payload += static_cast<char>(item.object);
        payload += static_cast<char>(item.attribute);
        payload += static_cast<char>(item.size);
        for (int shift = 8 * (item.size - 1); shift >= 0; shift -= 8)
            payload += static_cast<char>((item.value >> shift) & 0xFF);
    }
    return BoardFrame(payload);
}

std::string BuildWriteFrame(const BoardWriteItem& item) { return BuildWriteFrame({&item, 1}); }

std::string BuildStringWriteFrame(int object, int attribute, int length, std::string_view text) {
    if (!IsByte(object) || !IsByte(attribute) || length < 0 || length > kMaxStringLength)
        return {};
    std::string payload{static_cast<char>(kBoardWrite), 1, static_cast<char>(object),
                        static_cast<char>(attribute), static_cast<char>(length)};
    std::string padded(text.substr(0, static_cast<std::size_t>(length)));
    padded.resize(static_cast<std::size_t>(length), ' ');
    return BoardFrame(payload + padded);
}

std::size_t BoardFrameRemainder(std::string_view received) {
    if ((!received.empty() && At(received, 0) != kFrameMark) || (received.size() > 1 && At(received, 1) != 0))
        return 0;
    if (received.size() < kHeaderSize)
        return kHeaderSize - received.size();
    const std::size_t whole = kHeaderSize + At(received, 2) + kSumSize;
    return received.size() < whole ? whole - received.size() : 0;
}

std::string ParseBoardReply(std::string_view reply) {
    if (reply.find_first_not_of(' ') == std::string_view::npos)
        return {};
    if (reply.size() < 4)
        return {};
    if (At(reply, 3) != kBoardRead)
        return {};
    if (const auto text = LastItemText(reply))
        return *text;
    if (reply.size() < 10)
        return {};
    return std::string(reply.substr(7, reply.size() - 8));
}

std::optional<std::uint8_t> ReplyByte(std::string_view reply, int position) {
    if (position < 1 || static_cast<std::size_t>(position) > reply.size())
        return std::nullopt;
    return At(reply, static_cast<std::size_t>(position - 1));
}

std::optional<std::uint32_t> ReplyUnsigned(std::string_view reply, int position, int count) {
    if (count < 1 || count > 4 || position < 1 ||
        static_cast<std::size_t>(position - 1 + count) > reply.size())
        return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | At(reply, static_cast<std::size_t>(position - 1 + i));
    return value;
}

std::optional<std::int32_t> ReplySigned(std::string_view reply, int position, int count) {
    const auto value = ReplyUnsigned(reply, position, count);
    if (!value)
        return std::nullopt;
    const int bits = 8 * count;
    if (bits == 32)
        return static_cast<std::int32_t>(*value);
    const std::uint32_t sign = 1u << (bits - 1);
    return static_cast<std::int32_t>(*value ^ sign) - static_cast<std::int32_t>(sign);
}

bool ReplyStartsWith(std::string_view reply, std::string_view bytes) {
    return reply.starts_with(bytes);
}

bool IsWriteAcknowledge(std::string_view reply) { return ReplyStartsWith(reply, kWriteAcknowledge); }

std::string HexBytes(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += HexByte(static_cast<std::uint8_t>(c));
    }
    return text;
}

}  // namespace benchcal
