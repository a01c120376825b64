#pragma once
// The analog output interface (one module): whether it answers, and its
// serial number.
#include <string>

namespace benchcal {

class Instrument;

// 1 when the module answers its name read, else 0.
int ProbeAoi(Instrument& gc);

// The serial number's twelve characters as received; "" when unanswered.
std::string ReadAoiSerialNumber(Instrument& gc);
// Writes the trimmed text and reads it back: 0 when the module holds it.
int WriteAoiSerialNumber(Instrument& gc, const std::string& text);

}  // namespace benchcal
