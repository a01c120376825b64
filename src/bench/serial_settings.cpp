/*
 * Parses "baud,parity,data bits,stop bits" into SerialSettings. The text is split at every comma,
 * and each field is trimmed of spaces and range-checked. The caller's settings are overwritten
 * only when all four fields pass.
 */
#include "bench/serial_channel.h"

#include <cctype>
#include <charconv>
#include <string>
#include <vector>

namespace benchcal {

namespace {

std::vector<std::string_view> SplitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto comma = text.find(',');
        // With no comma left, substr(0, npos) takes the rest, so "a,,b" gives three fields and an
        // empty text gives one empty field.
        fields.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        text.remove_prefix(comma + 1);
    }
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool WholeNumber(std::string_view text, int& value) {
    text = Trimmed(text);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters fail because end stops short of the text's end: "96x" stops at the x.
    // Empty text fails as well.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

bool ParseSerialSettings(std::string_view text, SerialSettings& settings) {
    const auto fields = SplitFields(text);
    if (fields.size() != 4)
        return false;
    SerialSettings parsed;
    if (!WholeNumber(fields[0], parsed.baud) || parsed.baud <= 0)
        return false;
    const std::string_view parity = Trimmed(fields[1]);
    // Parity is matched case-insensitively, so " e " is accepted and stored as 'E'.
    if (parity.size() != 1 || std::string_view("NEOMS").find(char(std::toupper(parity[0]))) ==
                                  std::string_view::npos)
        return false;
    parsed.parity = static_cast<char>(std::toupper(parity[0]));
    if (!WholeNumber(fields[2], parsed.dataBits) || parsed.dataBits < 5 || parsed.dataBits > 8)
        return false;
    if (!WholeNumber(fields[3], parsed.stopBits) || parsed.stopBits < 1 || parsed.stopBits > 2)
        return false;
    settings = parsed;
    return true;
}

}  // namespace benchcal
