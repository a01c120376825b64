#pragma once
// What sits in a detector position, and the serial number of the detector
// module there whatever its kind.
#include <string>

namespace benchcal {

class Instrument;

// Kind codes: 0 none, 1 FID, 2 ECD, 3 TCD, 4 NPD, 5 FPD, 6 PID (never
// probed), 7 PDD, 8 GDI.
inline constexpr int kDetectorKindCount = 9;

// Asks each detector address for its module name, back position one
// address higher; the first that answers with a name gives the kind, 0
// when none does.
int ProbeDetectorKind(Instrument& gc, int side);

// The module's serial number, blanks trimmed; "" on failure or for a kind
// without a serial-number command.
std::string ReadDetectorSerial(Instrument& gc, int side, int kind);

// Writes the trimmed text into the 12-character field and reads it back:
// 0 when the module holds it, -1 (or the transaction's failure) otherwise;
// 0 for a kind without a serial-number command.
int WriteDetectorSerial(Instrument& gc, const std::string& text, int side, int kind);

}  // namespace benchcal
