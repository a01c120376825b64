#pragma once
// The control's persisted properties: their order, types and defaults, and
// the text form in which a host keeps them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "portwire.h"

namespace benchcal::portwire {

enum PropertyIndex : std::size_t { kRemotePort, kTimeout, kRemoteAddress, kPropertyCount };

struct PropertyDefinition {
    std::string_view name;
    portwire_type type;
    std::int32_t defaultValue;
};

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;

// 192.168.0.1: a private-range address, first number in the most significant byte.
inline constexpr std::int32_t kDefaultRemoteAddress = static_cast<std::int32_t>(0xC0A80001u);

// In the order they are persisted.
inline constexpr std::array<PropertyDefinition, kPropertyCount> kProperties{{
    {"RemoteTCPPort", PORTWIRE_T_SHORT, 4001},
    {"Timeout", PORTWIRE_T_LONG, 300},
    {"RemoteTCPServerIP", PORTWIRE_T_LONG, kDefaultRemoteAddress},
}};

using PropertyValues = std::array<std::int32_t, kPropertyCount>;

PropertyValues DefaultProperties();

// "_Version=1.0" and one "Name=value" line per property, each ending in "\n".
std::string FormatPropertySet(const PropertyValues& values);

// Missing properties take their defaults and unknown names are ignored;
// another major version, a missing version or a malformed or out-of-range
// value gives nothing.
std::optional<PropertyValues> ParsePropertySet(std::string_view text);

}  // namespace benchcal::portwire
