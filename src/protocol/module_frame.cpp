/*
 * Builds and checks the text frames of module commands. FillChecksum validates a command template
 * field by field and writes its checksum. WireFrame strips the "~" separators and adds the start
 * and end bytes. On the way back, ReplyText rebuilds the "~XX" notation from the received bytes,
 * so that CheckReply can read the same 1-based positions as in the command.
 */
#include "protocol/module_frame.h"

#include "protocol/hex.h"

namespace benchcal {

namespace {

constexpr std::size_t kFieldWidth = 3;        // "~XX"
constexpr std::size_t kHeaderFields = 5;      // start, address, length, group, type
constexpr std::size_t kFirstDataPair = 17;    // 1-based position of the first data digits
constexpr std::size_t kHeaderLength = 15;     // "~23~AA~LL~GG~TT"
constexpr int kMinimumLength = 2;             // group and type

// Characters first..first+1 (1-based), "" when the text is shorter.
std::string_view Pair(std::string_view text, std::size_t first) {
    // This guards first - 1 against wrapping below zero and the substring against running past the
    // end.
    if (first < 1 || text.size() < first + 1)
        return {};
    return text.substr(first - 1, 2);
}

std::string CharacterOf(std::string_view pair) {
    const auto byte = ParseHexByte(pair);
    // A pair that is not hexadecimal is shown as it stands, so the error text names what was
    // received either way.
    return byte ? std::string(1, static_cast<char>(*byte)) : std::string(pair);
}

}  // namespace

// For the byte sum 56 (hex 23+02+02+10+01, that is 35+2+2+16+1), 256 - 56 = 200 gives "C8"; the
// outer modulo turns a multiple of 256 into 0 rather than 256.
std::string ChecksumDigits(unsigned byteSum) { return HexByte((256 - byteSum % 256) % 256); }

std::string FillChecksum(std::string_view command) {
    if (command.find_first_not_of(" \t") == std::string_view::npos)
        return {};
    // There must be at least six fields, the five header fields and the checksum:
    // "~23~02~02~10~01~ck" has 18 characters, exactly the minimum.
    if (command.size() % kFieldWidth != 0 || command.size() < (kHeaderFields + 1) * kFieldWidth)
        return {};
    unsigned sum = 0;
    for (std::size_t at = 0; at < command.size(); at += kFieldWidth) {
        if (command[at] != '~')
            return {};
        // The last field is checked only for its "~"; its two characters are skipped, so a
        // placeholder such as "ck" is accepted.
        if (at + kFieldWidth == command.size())
            break;  // the checksum field itself
        const auto byte = ParseHexByte(command.substr(at + 1, 2));
        if (!byte)
            return {};
        sum += *byte;
    }
    // This keeps everything up to and including the last "~".
    std::string text(command.substr(0, command.size() - 2));
    return text + ChecksumDigits(sum);
}

std::string WireFrame(std::string_view command) {
    std::string wire(1, kFrameStart);
    for (const char c : command)
        if (c != '~')
            wire += c;
    wire += kFrameEnd;
    return wire;
}

std::string ReplyText(std::string_view raw) {
    if (raw.size() <= 2)
        return {};
    const std::string_view inner = raw.substr(1, raw.size() - 2);
    std::string text;
    // Every two digits become three characters, hence the reserve.
    text.reserve(inner.size() * 3 / 2 + 1);
    for (std::size_t i = 0; i < inner.size(); i += 2) {
        text += '~';
        text.append(inner.substr(i, 2));
    }
    return text;
}

std::string CheckReply(std::string_view command, std::string_view reply) {
    // The checks run in a fixed order (start, group, type, length, digits, checksum), and the
    // first one that fails names the error.
    if (Pair(reply, 2) != "23")
        return "Error! Start char # (received " + CharacterOf(Pair(reply, 2)) + ")";
    if (Pair(reply, 11) != Pair(command, 11))
        return "Error! Group (sent " + std::string(Pair(command, 11)) + ") (received " +
               std::string(Pair(reply, 11)) + ")";
    if (Pair(reply, 14) != Pair(command, 14))
        return "Error! Type of Command (sent " + std::string(Pair(command, 14)) + ") (received " +
               std::string(Pair(reply, 14)) + ")";

    const auto length = ParseHexByte(Pair(reply, 8));
    // The length counts group and type plus the data bytes: 04 means two data bytes, which need 15
    // + 3×3 = 24 characters of reply.
    const std::size_t dataBytes = length && *length >= kMinimumLength ? *length - kMinimumLength : 0;
    // The data and a checksum field after it must lie inside the reply.
    if (!length || *length < kMinimumLength ||
        reply.size() < kHeaderLength + (dataBytes + 1) * kFieldWidth)
        return "Error! Length (received " + std::string(Pair(reply, 8)) + ")";

    unsigned sum = 0;
    // The sum covers the five header bytes and the data, never the checksum field.
    for (const std::size_t at : {2u, 5u, 8u, 11u, 14u}) {
        const auto byte = ParseHexByte(Pair(reply, at));
        if (!byte)
            return "Error! Not a hexadecimal byte (received " + std::string(Pair(reply, at)) + ")";
        sum += *byte;
    }
    std::string data;
    data.reserve(dataBytes * 2);
    for (std::size_t i = 0; i < dataBytes; ++i) {
        const std::string_view pair = Pair(reply, kFirstDataPair + i * kFieldWidth);
        const auto byte = ParseHexByte(pair);
        if (!byte)
            return "Error! Not a hexadecimal byte (received " + std::string(pair) + ")";
        sum += *byte;
        data.append(pair);
    }
    const std::string computed = ChecksumDigits(sum);
    // The checksum comes from the last two characters wherever the length puts the data; fields
    // between the data and those characters are not summed.
    const std::string_view received = reply.substr(reply.size() - 2);
    const auto receivedByte = ParseHexByte(received);
    // computed always holds two hexadecimal digits, so its parse succeeds; the comparison is by
    // value, so lower-case digits in the reply match.
    if (!receivedByte || *receivedByte != *ParseHexByte(computed))
        return "Error! Checksum is = " + computed + ", received is = " + std::string(received) + ")";
    return data;
}

// Valid data consists of hexadecimal digits only, so it can never begin with "Error".
bool IsReplyError(std::string_view checked) { return checked.starts_with("Error"); }

}  // namespace benchcal
