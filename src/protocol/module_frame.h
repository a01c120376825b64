#pragma once
// Module frames: command text in the "~XX" notation, its checksum, its wire
// form, and the check of a reply against the command that asked for it.
//
// Character positions (1-based) of a command or reply text:
//   2-3 start "23", 5-6 address, 8-9 length, 11-12 group, 14-15 command
//   type, 17… data pairs, last two the checksum.
#include <optional>
#include <string>
#include <string_view>

namespace benchcal {

inline constexpr char kFrameStart = 0x02;
inline constexpr char kFrameEnd = 0x0D;

// Two digits: 256 minus the byte sum modulo 256 ("00" for a multiple of 256).
std::string ChecksumDigits(unsigned byteSum);

// The text with its last two characters replaced by the checksum of every
// byte before them; whatever stood there is ignored. "" for an empty or
// blank text and for one that is not a frame ("~" and two hexadecimal digits
// per byte, start through command type at least), so that nothing malformed
// reaches the wire.
std::string FillChecksum(std::string_view command);

// The bytes on the wire: 0x02, the digits without "~", 0x0D.
std::string WireFrame(std::string_view command);

// A received frame as reply text: first and last character dropped, the
// rest regrouped into pairs each preceded by "~" (a lone last digit keeps
// its own "~").
std::string ReplyText(std::string_view raw);

// The data digits of a valid reply (possibly ""), or a text beginning with
// "Error" that names the first check that failed. The address and the
// length are not compared with the command; a length below 2 or data that
// does not fit the reply make it invalid.
std::string CheckReply(std::string_view command, std::string_view reply);
bool IsReplyError(std::string_view checked);

}  // namespace benchcal
