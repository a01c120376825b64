/*
 * Parses and writes upper-case hexadecimal digits, with HexDigitValue as the only digit test.
 * Readings go through Unsigned, which accepts at most eight digits so the value fits 32 bits.
 * HexReading and LongHexReading then differ only in how four-digit text is signed.
 */
#include "protocol/hex.h"

namespace benchcal {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";

std::optional<std::uint32_t> Unsigned(std::string_view digits) {
    // An empty text passes both checks and reads as 0.
    if (digits.size() > 8 || !IsHexText(digits))
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits)
        value = (value << 4) | static_cast<std::uint32_t>(HexDigitValue(c));
    return value;
}
}  // namespace

bool IsHexText(std::string_view text) {
    for (const char c : text)
        if (HexDigitValue(c) < 0)
            return false;
    return true;
}

std::string HexByte(unsigned value) {
    // Only the low byte is written, high nibble first.
    return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

std::optional<std::uint8_t> ParseHexByte(std::string_view pair) {
    if (pair.size() != 2 || !IsHexText(pair))
        return std::nullopt;
    return static_cast<std::uint8_t>(HexDigitValue(pair[0]) * 16 + HexDigitValue(pair[1]));
}

std::string HexDigits(std::uint32_t value) {
    std::string text;
    // The do-while makes 0 give "0"; other values get no leading zeros.
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

std::optional<std::int32_t> HexReading(std::string_view digits) {
    const auto value = Unsigned(digits);
    if (!value)
        return std::nullopt;
    // Exactly four digits are a signed 16-bit reading, so "FFF6" gives -10. Other lengths read
    // unsigned, except that eight digits from 80000000 up turn negative.
    if (digits.size() == 4)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(*value));
    return static_cast<std::int32_t>(*value);
}

std::optional<std::int32_t> LongHexReading(std::string_view digits) {
    const auto value = Unsigned(digits);
    if (!value)
        return std::nullopt;
    // Four digits are not sign-extended here: "FFF6" gives 65526.
    return static_cast<std::int32_t>(*value);
}

}  // namespace benchcal
