#pragma once
// The auxiliary temperature modules (up to two, module index 0 or 1):
// whether they answer, and their serial numbers.
#include <array>
#include <string>

namespace benchcal {

class Instrument;

inline constexpr int kAuxTemperatureModules = 2;

// A module answers when the set-point read of its first heater channel
// succeeds; true where one does.
std::array<bool, kAuxTemperatureModules> ProbeAuxTemperatureModules(Instrument& gc);

// The serial number's twelve characters as received; "" when unanswered.
std::string ReadAuxTemperatureSerialNumber(Instrument& gc, int index);
// Writes the trimmed text and reads it back: 0 when the module holds it.
int WriteAuxTemperatureSerialNumber(Instrument& gc, const std::string& text, int index);

}  // namespace benchcal
