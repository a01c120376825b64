/*
 * Converts the control's persisted properties to and from "Name=value" lines. FormatPropertySet
 * writes a version line and then one line per property in kProperties order. ParsePropertySet
 * starts from the defaults, applies each recognised line, and accepts the text only if a version
 * line with the current major was present and every known value parsed and fit its type. Any
 * rejection returns nullopt, so a caller either loads everything or nothing.
 */
#include "properties.h"

#include <charconv>
#include <limits>

namespace benchcal::portwire {

namespace {

constexpr std::string_view kVersionName = "_Version";

std::optional<std::int32_t> ParseNumber(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits with an optional leading minus: "", "+5" and "12 " are all
    // refused.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool Fits(const PropertyDefinition& definition, std::int32_t value) {
    return definition.type != PORTWIRE_T_SHORT ||
           (value >= std::numeric_limits<std::int16_t>::min() &&
            value <= std::numeric_limits<std::int16_t>::max());
}

// The major must equal kVersionMajor; any non-negative minor is accepted.
bool IsKnownVersion(std::string_view text) {
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const auto major = ParseNumber(text.substr(0, dot));
    const auto minor = ParseNumber(text.substr(dot + 1));
    return major && minor && *major == kVersionMajor && *minor >= 0;
}

// Consumes one line from text, stripping a trailing '\r' so CRLF files read the same; the last
// line needs no newline.
std::string_view NextLine(std::string_view& text) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// False when the line names a property but its value cannot be taken.
bool ApplyLine(std::string_view name, std::string_view value, PropertyValues& values) {
    // Unknown names match nothing and return true, so they are ignored; when a name repeats, the
    // later line wins.
    for (std::size_t index = 0; index < kProperties.size(); ++index) {
        if (kProperties[index].name != name) {
            continue;
        }
        const auto number = ParseNumber(value);
        if (!number || !Fits(kProperties[index], *number)) {
            return false;
        }
        values[index] = *number;
    }
    return true;
}

}  // namespace

PropertyValues DefaultProperties() {
    PropertyValues values{};
    for (std::size_t index = 0; index < kProperties.size(); ++index) {
        values[index] = kProperties[index].defaultValue;
    }
    return values;
}

std::string FormatPropertySet(const PropertyValues& values) {
    std::string text = std::string(kVersionName) + "=" + std::to_string(kVersionMajor) + "." +
                       std::to_string(kVersionMinor) + "\n";
    for (std::size_t index = 0; index < kProperties.size(); ++index) {
        text += std::string(kProperties[index].name) + "=" + std::to_string(values[index]) + "\n";
    }
    return text;
}

std::optional<PropertyValues> ParsePropertySet(std::string_view text) {
    PropertyValues values = DefaultProperties();
    bool versionSeen = false;
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        // Blank lines, including those left by CRLF endings, are skipped.
        if (line.empty()) {
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view name = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        // The version line may appear anywhere and may repeat, but every occurrence must be valid.
        if (name == kVersionName) {
            if (!IsKnownVersion(value)) {
                return std::nullopt;
            }
            versionSeen = true;
        } else if (!ApplyLine(name, value, values)) {
            return std::nullopt;
        }
    }
    // A text without a version line is refused, so an empty text never loads the defaults.
    if (!versionSeen) {
        return std::nullopt;
    }
    return values;
}

}  // namespace benchcal::portwire
