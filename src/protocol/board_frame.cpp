/*
 * Builds and checks board frames. Each builder puts together a payload of a mark byte, an item
 * count and the items, and BoardFrame wraps it in the three-byte header and the 16-bit sum. On
 * receipt, BoardFrameRemainder tells a reader how many bytes to wait for, BoardPayload checks one
 * whole frame and its sum, and AnswersBoardRequest and ParseBoardReply walk the read-reply items
 * through ReadReplyItems. The Reply* readers take raw bytes at 1-based positions and check only
 * the length.
 */
#include "protocol/board_frame.h"

#include "protocol/hex.h"

#include <vector>

namespace benchcal {

namespace {

constexpr std::uint8_t kFrameMark = 0x21;
constexpr std::size_t kHeaderSize = 3;
constexpr std::size_t kSumSize = 2;
// The length byte is a single byte, so a payload holds at most 255 bytes.
constexpr std::size_t kMaxPayload = 255;
// With the five payload bytes ahead of the text, 250 reaches exactly the 255-byte payload limit.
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

struct ReplyItem {
    int object = 0;
    int attribute = 0;
    // A view into the payload it was read from, so it lives only as long as that string.
    std::string_view value;  // the bytes behind the size or length byte
};

// The items of a read-reply payload; nothing unless they fill it exactly.
std::optional<std::vector<ReplyItem>> ReadReplyItems(std::string_view payload) {
    if (payload.size() < 2 || At(payload, 0) != kBoardRead)
        return std::nullopt;
    const int count = At(payload, 1);
    std::vector<ReplyItem> items;
    std::size_t at = 2;
    // Each item is object, attribute, size, then size bytes; a payload of the read mark, count 1,
    // object 134, attribute 112, size 2 and two text bytes gives one item, and at ends at 7, the
    // payload size.
    for (int item = 0; item < count; ++item) {
        if (at + 3 > payload.size())
            return std::nullopt;
        const std::size_t size = At(payload, at + 2);
        if (at + 3 + size > payload.size())
            return std::nullopt;
        items.push_back({At(payload, at), At(payload, at + 1), payload.substr(at + 3, size)});
        at += 3 + size;
    }
    // Bytes left after the counted items make the payload unsound, just as a short one does.
    if (at != payload.size())
        return std::nullopt;
    return items;
}

std::string ItemText(const ReplyItem& item) {
    if (IsIdentityString(item.object, item.attribute)) {
        std::string text;
        for (const char c : item.value)
            if (c != '\0')
                text += c;
        return text;
    }
    // At most four bytes fit the 32-bit value, a longer unit item gives "". Bytes go most
    // significant first, so 01 02 gives 258, returned as " 258".
    if (IsUnitNumber(item.object, item.attribute) && item.value.size() <= 4) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < item.value.size(); ++i)
            value = (value << 8) | At(item.value, i);
        return " " + std::to_string(value);
    }
    return {};
}

}  // namespace

std::string BoardFrame(std::string_view payload) {
    if (payload.size() > kMaxPayload)
        return {};
    // The sum covers the payload only, not the header; 255 bytes of at most 255 each sum to 65025,
    // so the 16-bit sum never overflows.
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
    // The count goes into one byte, so more than 255 items give "".
    if (!IsByte(static_cast<int>(items.size())))
        return {};
    std::string payload{static_cast<char>(kBoardWrite), static_cast<char>(items.size())};
    for (const BoardWriteItem& item : items) {
        if (!IsByte(item.object) || !IsByte(item.attribute) || item.size < 1 || item.size > 4)
            return {};
        payload += static_cast<char>(item.object);
        payload += static_cast<char>(item.attribute);
        payload += static_cast<char>(item.size);
        // Value bytes go most significant first and only the low size bytes are kept: size 2 with
        // value 0x12345 sends 0x23 then 0x45.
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
    // Longer text is cut and shorter text padded with blanks, so "AB" at length 4 sends "AB" and
    // two blanks.
    std::string padded(text.substr(0, static_cast<std::size_t>(length)));
    padded.resize(static_cast<std::size_t>(length), ' ');
    return BoardFrame(payload + padded);
}

std::size_t BoardFrameRemainder(std::string_view received) {
    // A wrong first byte or a nonzero second byte ends the wait at once with 0; an empty start
    // asks for the three header bytes.
    if ((!received.empty() && At(received, 0) != kFrameMark) || (received.size() > 1 && At(received, 1) != 0))
        return 0;
    if (received.size() < kHeaderSize)
        return kHeaderSize - received.size();
    // A header announcing 4 payload bytes means 3 + 4 + 2 = 9 bytes in all, so with 5 received 4
    // remain.
    const std::size_t whole = kHeaderSize + At(received, 2) + kSumSize;
    return received.size() < whole ? whole - received.size() : 0;
}

std::optional<std::string_view> BoardPayload(std::string_view reply) {
    // The size must equal the announced frame exactly, so extra trailing bytes fail as well as
    // missing ones.
    if (reply.size() < kHeaderSize + kSumSize || At(reply, 0) != kFrameMark || At(reply, 1) != 0 ||
        reply.size() != kHeaderSize + At(reply, 2) + kSumSize)
        return std::nullopt;
    const std::string_view payload = reply.substr(kHeaderSize, At(reply, 2));
    unsigned sum = 0;
    for (const char c : payload)
        sum += static_cast<std::uint8_t>(c);
    const std::size_t high = reply.size() - kSumSize;
    if (At(reply, high) != ((sum >> 8) & 0xFF) || At(reply, high + 1) != (sum & 0xFF))
        return std::nullopt;
    return payload;
}

bool IsWholeBoardFrame(std::string_view reply) { return BoardPayload(reply).has_value(); }

bool AnswersBoardRequest(std::string_view request, std::string_view reply) {
    const auto asked = BoardPayload(request);
    const auto answer = BoardPayload(reply);
    // Request and reply are paired by the first payload byte, the read or write mark; an empty
    // payload on either side never matches.
    if (!asked || !answer || asked->empty() || answer->empty() || At(*answer, 0) != At(*asked, 0))
        return false;
    // For anything but a read the matching mark is enough; the reply's items are not looked at.
    if (At(*asked, 0) != kBoardRead)
        return true;
    const auto items = ReadReplyItems(*answer);
    // A read request: the mark, the item count, an object and an attribute per item.
    if (!items || asked->size() != 2 + 2 * items->size())
        return false;
    for (std::size_t i = 0; i < items->size(); ++i)
        if ((*items)[i].object != At(*asked, 2 + 2 * i) || (*items)[i].attribute != At(*asked, 3 + 2 * i))
            return false;
    return true;
}

std::string ParseBoardReply(std::string_view reply) {
    const auto payload = BoardPayload(reply);
    if (!payload)
        return {};
    const auto items = ReadReplyItems(*payload);
    if (!items || items->empty())
        return {};
    // Only the last item gives text; earlier items are checked for shape and then ignored.
    return ItemText(items->back());
}

std::optional<std::uint8_t> ReplyByte(std::string_view reply, int position) {
    if (position < 1 || static_cast<std::size_t>(position) > reply.size())
        return std::nullopt;
    return At(reply, static_cast<std::size_t>(position - 1));
}

std::optional<std::uint32_t> ReplyUnsigned(std::string_view reply, int position, int count) {
    // The last byte read is at position + count - 1, which must not pass the reply's size.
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
    // Four bytes already fill int32_t, so the conversion alone gives the two's complement value.
    if (bits == 32)
        return static_cast<std::int32_t>(*value);
    const std::uint32_t sign = 1u << (bits - 1);
    // The sign bit is flipped and its weight taken off: count 2 with bytes FF FE gives 0xFFFE ^
    // 0x8000 = 0x7FFE, minus 0x8000, which is -2.
    return static_cast<std::int32_t>(*value ^ sign) - static_cast<std::int32_t>(sign);
}

bool ReplyStartsWith(std::string_view reply, std::string_view bytes) {
    return reply.starts_with(bytes);
}

bool IsWriteAcknowledge(std::string_view reply) { return reply == kWriteAcknowledge; }

std::string HexBytes(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        // Single blanks go between bytes, none before the first or after the last.
        if (!text.empty())
            text += ' ';
        text += HexByte(static_cast<std::uint8_t>(c));
    }
    return text;
}

}  // namespace benchcal
