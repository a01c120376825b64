#pragma once
// The serial-number field every plug-in module carries in its group 0x10:
// read as text, written as twelve blank-padded characters and confirmed by
// reading it back. Detectors, inlets and the auxiliary modules share the
// exchange.
#include <optional>
#include <string>
#include <string_view>

namespace benchcal {

class Instrument;

// The text without leading and trailing blanks.
std::string TrimBlanks(std::string_view text);

// One text query (reply format 1) at the position; nothing when the
// transaction fails.
std::optional<std::string> QueryModuleText(Instrument& gc, std::string_view templ, int side);

// Writes the trimmed text into the 12-character field, waits 200 ms and
// reads the field back into readBack (as received). The write's failure at
// once, -1 when the read fails or its trimmed text differs, else 0.
int WriteModuleSerial(Instrument& gc, std::string_view writeTemplate, std::string_view readTemplate,
                      const std::string& text, int side, std::string& readBack);

}  // namespace benchcal
