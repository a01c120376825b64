#pragma once
// The auxiliary pressure modules (up to two, module index 0 or 1): whether
// they answer, and their serial numbers.
#include <array>
#include <string>

namespace benchcal {

class Instrument;

inline constexpr int kAuxPressureModules = 2;

// Asks both module indexes for their name; true where one answers.
std::array<bool, kAuxPressureModules> ProbeAuxPressureModules(Instrument& gc);

// The serial number, trimmed; "" when unanswered.
std::string ReadAuxPressureSerialNumber(Instrument& gc, int index);
// Writes the trimmed text and reads it back: 0 when the module holds it.
int WriteAuxPressureSerialNumber(Instrument& gc, const std::string& text, int index);

}  // namespace benchcal
