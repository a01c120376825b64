#pragma once
// Hexadecimal digits as the module frames and their payloads carry them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/numtext.h"

namespace benchcal {

bool IsHexText(std::string_view text);

// Two upper-case digits of the low byte.
std::string HexByte(unsigned value);
// The byte written by two hexadecimal digits; nothing when they are not.
std::optional<std::uint8_t> ParseHexByte(std::string_view pair);

// Upper-case digits without leading zeros ("0" for zero), as a 32-bit
// pattern: -1 gives FFFFFFFF.
std::string HexDigits(std::uint32_t value);

// The "hexadecimal reading" of a payload: one to three digits are
// non-negative, exactly four a signed 16-bit number, five to eight a signed
// 32-bit number; "" reads as 0. Nothing for longer or non-hexadecimal text.
std::optional<std::int32_t> HexReading(std::string_view digits);
// The long reading: up to eight digits always as a signed 32-bit number.
std::optional<std::int32_t> LongHexReading(std::string_view digits);

}  // namespace benchcal
