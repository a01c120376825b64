#pragma once
// Board frames: short binary frames to the GC main board. Bytes travel as
// single-byte characters of a std::string.
//
//   0x21, 0x00, LEN, LEN payload bytes, 16-bit sum of the payload (high first)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace benchcal {

inline constexpr std::uint8_t kBoardRead = 0x45;   // "E"
inline constexpr std::uint8_t kBoardWrite = 0x35;  // "5"

// Fixed messages of the session's start and end.
inline constexpr std::string_view kBootLoaderHandshake{
    "\x21\x00\x09\x78\x06\x00\x01\x00\x0C\x05\x78\x06\x01\x0E", 14};
inline constexpr std::string_view kBypassHandshake{
    "\x21\x00\x09\x78\x5B\x00\x01\x00\x0C\x05\x10\x5B\x01\x50", 14};
inline constexpr std::string_view kRunMainMessage{
    "\x21\x00\x0A\x78\x5A\x00\x01\x01\x01\xC8\x78\x5A\x00\x02\x6F", 15};
// The write acknowledge: 0x35, one item, "*".
inline constexpr std::string_view kWriteAcknowledge{"\x21\x00\x03\x35\x01\x2A\x00\x60", 8};

struct BoardWriteItem {
    int object = 0;
    int attribute = 0;
    int size = 1;  // 1 to 4 bytes
    std::uint32_t value = 0;
};

// The frame around a payload; "" when the payload is longer than 255 bytes.
std::string BoardFrame(std::string_view payload);

// Complete frames; "" when an object or attribute is not a byte, a size is
// not 1 to 4, a string length is not 0 to 250 or the frame would be too long.
std::string BuildReadFrame(int object, int attribute);
std::string BuildWriteFrame(std::span<const BoardWriteItem> items);
std::string BuildWriteFrame(const BoardWriteItem& item);
// The text padded with blanks to length or cut to it.
std::string BuildStringWriteFrame(int object, int attribute, int length, std::string_view text);

// Bytes still to come of a board frame of which received has arrived: the
// header first, then the payload its length byte announces and the sum.
// 0 once the frame is whole, and 0 after a start that is no board frame:
// nothing worth waiting for follows it.
std::size_t BoardFrameRemainder(std::string_view received);

// The payload of a reply that is exactly one whole board frame: the mark,
// the zero byte, a length byte that matches the bytes that arrived and the
// right sum. Nothing otherwise.
std::optional<std::string_view> BoardPayload(std::string_view reply);
bool IsWholeBoardFrame(std::string_view reply);

// True when reply is a whole board frame that answers request: a read reply
// to a read, carrying the items asked for in the order asked and nothing
// else; a reply of the request's own kind to any other frame.
bool AnswersBoardRequest(std::string_view request, std::string_view reply);

// Text of the last item of a read reply: the identity strings (object 134,
// attributes 112 to 114) without zero bytes, the unit numbers (object 127,
// attributes 6 and 242) as decimal text with a blank for the sign, "" for
// any other item. "" for anything but a whole read reply whose items fill
// its payload exactly.
std::string ParseBoardReply(std::string_view reply);

// Readers of raw replies, byte positions 1-based as the unit tables give
// them; meant for replies already found sound. Nothing when the reply is
// too short.
std::optional<std::uint8_t> ReplyByte(std::string_view reply, int position);
// count (1 to 4) bytes from position on, most significant first.
std::optional<std::uint32_t> ReplyUnsigned(std::string_view reply, int position, int count);
// The same bytes as a two's complement number of count bytes.
std::optional<std::int32_t> ReplySigned(std::string_view reply, int position, int count);
bool ReplyStartsWith(std::string_view reply, std::string_view bytes);
// The write acknowledge exactly, nothing before or after it.
bool IsWriteAcknowledge(std::string_view reply);

// Bytes as "21 00 04 …", for traces and the command line.
std::string HexBytes(std::string_view bytes);

}  // namespace benchcal
