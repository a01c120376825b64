#pragma once
// Value encodings of the module commands, in both directions: text and
// IEEE single values as hexadecimal digits, numbers as the digits a command
// field takes, and the payload decodings selected by ReplyFormat.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace benchcal {

// The ReplyFormat codes a command routine sets before its transaction.
namespace reply_format {
inline constexpr int kDigits = 0;             // data digits unchanged
inline constexpr int kText = 1;               // HexToText
inline constexpr int kMilliKelvin = 3;        // reading / 1000 - 273.15, "#.000"
inline constexpr int kHundredths = 4;         // reading / 100
inline constexpr int kTenths = 5;             // reading / 10
inline constexpr int kWhole = 6;              // reading
inline constexpr int kThousandths = 7;        // reading / 1000
inline constexpr int kSignedByteTenths = 9;   // one byte, signed, / 10
inline constexpr int kCentiKelvin = 12;       // long reading / 100 - 273.15
inline constexpr int kLongHundredths = 14;    // long reading / 100
inline constexpr int kLongWhole = 23;         // long reading
inline constexpr int kSingleLast = 27;        // HexToSingle of the last eight digits
inline constexpr int kTimesTen = 28;          // reading * 10
inline constexpr int kSingleFirst = 29;       // HexToSingle of the first eight digits
}  // namespace reply_format

// Two upper-case digits per character (its single-byte code).
std::string TextToHex(std::string_view text);
// One character per digit pair; a pair that is not hexadecimal gives the
// character 0, a lone last digit is ignored.
std::string HexToText(std::string_view digits);

// Eight digits of the single-precision value of a number text, most
// significant byte first; "" for a blank text. A text that is no number
// encodes 0.
std::string SingleToHex(std::string_view numberText);
// Decimal text (seven significant digits, no zero before the point) of the
// single value in eight digits; "" when the text is not eight hexadecimal
// digits or holds no finite number.
std::string HexToSingle(std::string_view digits);

// The payload text of a reply's data digits under a ReplyFormat. Numbers are
// written with up to 15 significant digits, no leading blank and no zero
// before the point (".5"). Numeric formats give "" for data they cannot read
// (more than eight digits, or not hexadecimal).
std::string DecodePayload(int replyFormat, std::string_view digits);
// The number a payload text stands for, as the transaction hands it back:
// its leading number, 0 when it has none or it does not fit a single.
float PayloadValue(std::string_view payload);

// Digits of a 16-bit integer for a command field: four digits (two's
// complement) when negative, otherwise without leading zeros.
std::string Int16ToDigits(std::int16_t value);
// Digits of any other number: rounded (halves to the even neighbour) and
// written as a 32-bit value, so negative values take eight digits. Nothing
// when the rounded value does not fit 32 bits.
std::optional<std::string> NumberToDigits(double value);
// Digits of Int(value) as a 24-bit two's complement field ("FFFFF3" for
// -12.7); nothing outside the 24-bit range.
std::optional<std::string> Floor24ToDigits(double value);
// A reading of a 24-bit field taken back to its sign (bit 23).
std::int32_t SignExtend24(std::int32_t value);

// "FID" for 1 … "GDI" for 8, else "- Empty -".
std::string DetectorKindName(int kind);

}  // namespace benchcal
