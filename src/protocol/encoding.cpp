/*
 * Converts between the hexadecimal digits of module frames and the numbers and text the program
 * works with. Readings are parsed by the hex helpers, scaled by the divisor and zero of the chosen
 * ReplyFormat, and written out as payload text. Writes go the other way and range-check a number
 * before casting it, so a value the field or 32-bit type cannot hold gives nothing instead of
 * wrapped digits. IEEE single values move by bit_cast between float and their 32-bit pattern. The
 * functions are free and keep no state.
 */
#include "protocol/encoding.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/numtext.h"
#include "protocol/hex.h"

namespace benchcal {

namespace {

// 273.15 in the unit of each temperature reading, so that the subtraction
// is exact and 36315 reads as 90, not 90.0000000000001.
constexpr double kCentiKelvinZero = 27315;
constexpr double kMilliKelvinZero = 273150;

std::string Trimmed(std::string_view text) {
    // Only spaces count as blanks here, so a text made only of tabs is not empty and SingleToHex
    // passes it on to LeadingNumber.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// (reading - zero) / divisor as payload text; "" for an unreadable reading.
std::string NumberOrEmpty(const std::optional<std::int32_t>& reading, double divisor, double zero = 0) {
    if (!reading)
        return {};
    return PayloadNumber((*reading - zero) / divisor);
}

}  // namespace

std::string TextToHex(std::string_view text) {
    std::string digits;
    digits.reserve(text.size() * 2);
    for (const char c : text)
        digits += HexByte(static_cast<unsigned char>(c));
    return digits;
}

std::string HexToText(std::string_view digits) {
    std::string text;
    text.reserve(digits.size() / 2);
    // The loop runs only while i + 1 is in range, which drops a lone last digit instead of reading
    // past the end.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        text += static_cast<char>(ParseHexByte(digits.substr(i, 2)).value_or(0));
    return text;
}

std::string SingleToHex(std::string_view numberText) {
    if (Trimmed(numberText).empty())
        return {};
    const double number = LeadingNumber(numberText);
    // A magnitude beyond float range becomes a signed infinity instead of an out-of-range
    // conversion. A NaN also fails the comparison, so it is encoded as an infinity.
    const float single = std::fabs(number) <= std::numeric_limits<float>::max()
                             ? static_cast<float>(number)
                             : std::copysign(std::numeric_limits<float>::infinity(), number);
    const auto bits = std::bit_cast<std::uint32_t>(single);
    std::string digits;
    // Bytes go out high to low, so 1.0, whose bits are 0x3F800000, gives "3F800000".
    for (int shift = 24; shift >= 0; shift -= 8)
        digits += HexByte(bits >> shift);
    return digits;
}

std::string HexToSingle(std::string_view digits) {
    if (digits.size() != 8)
        return {};
    const auto bits = LongHexReading(digits);
    if (!bits)
        return {};
    // Casting back to uint32 restores the bit pattern that LongHexReading handed back as a signed
    // value.
    const float single = std::bit_cast<float>(static_cast<std::uint32_t>(*bits));
    if (!std::isfinite(single))
        return {};
    std::string text = Str(single, 7);
    if (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    return text;
}

std::string DecodePayload(int replyFormat, std::string_view digits) {
    namespace rf = reply_format;
    switch (replyFormat) {
    case rf::kText: return HexToText(digits);
    case rf::kMilliKelvin: {
        const auto reading = HexReading(digits);
        return reading ? FormatNumber((*reading - kMilliKelvinZero) / 1000, "#.000") : std::string();
    }
    case rf::kHundredths: return NumberOrEmpty(HexReading(digits), 100);
    case rf::kTenths: return NumberOrEmpty(HexReading(digits), 10);
    case rf::kWhole: return NumberOrEmpty(HexReading(digits), 1);
    case rf::kThousandths: return NumberOrEmpty(HexReading(digits), 1000);
    case rf::kSignedByteTenths: {
        // A one-byte reading above 127 is negative: "F6" is 246, less 256 is -10, and dividing by
        // 10 gives -1.
        auto reading = HexReading(digits);
        if (reading && *reading > 127)
            *reading -= 256;
        return NumberOrEmpty(reading, 10);
    }
    // For example, 36315 less 27315 is 9000, and dividing by 100 gives 90.
    case rf::kCentiKelvin: return NumberOrEmpty(LongHexReading(digits), 100, kCentiKelvinZero);
    case rf::kLongHundredths: return NumberOrEmpty(LongHexReading(digits), 100);
    case rf::kLongWhole: return NumberOrEmpty(LongHexReading(digits), 1);
    case rf::kSingleLast:
        return digits.size() < 8 ? std::string() : HexToSingle(digits.substr(digits.size() - 8));
    // Dividing by 0.1 multiplies by ten, so a reading of 12 gives 120.
    case rf::kTimesTen: return NumberOrEmpty(HexReading(digits), 0.1);
    case rf::kSingleFirst: return digits.size() < 8 ? std::string() : HexToSingle(digits.substr(0, 8));
    // kDigits and any unknown code hand back the digits unchanged.
    default: return std::string(digits);
    }
}

float PayloadValue(std::string_view payload) {
    const double number = LeadingNumber(payload);
    // Infinities, NaN and values too large for a float map to 0 instead of being converted out of
    // range.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
        return 0;
    return static_cast<float>(number);
}

std::string Int16ToDigits(std::int16_t value) {
    // A negative value goes through uint16, so -1 gives "FFFF" rather than eight digits. A
    // positive value has no leading zeros, so 5 gives "5".
    return HexDigits(value < 0 ? static_cast<std::uint16_t>(value) : static_cast<std::uint32_t>(value));
}

std::optional<std::string> NumberToDigits(double value) {
    const double rounded = RoundHalfEven(value);
    // The range check comes before the cast, and that is what keeps an oversized value from
    // wrapping. Here -1 passes and gives "FFFFFFFF".
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return HexDigits(static_cast<std::uint32_t>(static_cast<std::int32_t>(rounded)));
}

std::optional<std::string> Floor24ToDigits(double value) {
    const double whole = Int(value);
    constexpr double kLimit = 1 << 23;
    if (!std::isfinite(whole) || whole < -kLimit || whole >= kLimit)
        return std::nullopt;
    // The mask keeps only the field's 24 bits of the two's complement pattern, and the result is
    // padded to six digits: 255 gives "0000FF".
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(whole)) & 0xFFFFFFu;
    std::string digits = HexDigits(bits);
    return std::string(6 - digits.size(), '0') + digits;
}

std::int32_t SignExtend24(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value) & 0xFFFFFFu;
    // For example, 0xFFFFF3 has bit 23 set, so 16777203 - 16777216 gives -13.
    return (bits & 0x800000u) != 0 ? static_cast<std::int32_t>(bits) - (1 << 24)
                                   : static_cast<std::int32_t>(bits);
}

std::string DetectorKindName(int kind) {
    static constexpr const char* kNames[] = {"FID", "ECD", "TCD", "NPD", "FPD", "PID", "PDD", "GDI"};
    // Kinds 1 to 8 index the table from 0; 0, negatives and larger kinds give the empty label.
    if (kind < 1 || kind > 8)
        return "- Empty -";
    return kNames[kind - 1];
}

}  // namespace benchcal
