#pragma once
// The unit's own data reached with board frames: identity strings,
// barometric pressure and its offset, total runs, and the oven board values
// the oven performance run reads; the checks and sends behind the serial
// numbers window and the command line.
#include <cstdint>
#include <optional>
#include <string>

namespace benchcal {

class Instrument;

// Unit attributes (object, attribute).
namespace unit_attr {
inline constexpr int kIdentityObject = 134;
inline constexpr int kUnitObject = 127;
inline constexpr int kManufacturingDate = 113;      // of 134, 8 characters
inline constexpr int kInstrumentSerial = 112;       // of 134, 12 characters
inline constexpr int kCassetteSerial = 114;         // of 134, 12 characters
inline constexpr int kBarometricPressure = 6;       // of 127, kPa × 100
inline constexpr int kPressureOffset = 242;         // of 127, 3 bytes signed, kPa × 100
inline constexpr int kTotalRuns = 13;               // of 127, 4 bytes
}  // namespace unit_attr

// The text of a one-item read as ParseBoardReply gives it; "" when unanswered.
std::string ReadUnitText(Instrument& gc, int object, int attribute);
// The raw reply of a one-item read, a whole frame that answers the read;
// "" when no such reply came.
std::string ReadUnitRaw(Instrument& gc, int object, int attribute);
// The raw reply of a one-item write of size bytes, a whole frame of the
// write kind; "" when no such reply came.
std::string WriteUnitValue(Instrument& gc, int object, int attribute, int size, std::uint32_t value);
// A string write, blank-padded or cut to length; the unit's answer is not
// checked (a reload shows what it took).
void WriteUnitText(Instrument& gc, int object, int attribute, int length, const std::string& text);

// Total runs as decimal text, "" when the unit does not answer.
std::string ReadTotalRuns(Instrument& gc);
// Sets total runs to 0 and tells the operator how it went; 0 or -1.
int ResetTotalRuns(Instrument& gc);
// Oven set-point in °C; 0 when the unit acknowledges, else -1.
int WriteOvenSetpoint(Instrument& gc, double celsius);

// Barometric pressure and its offset in kPa; 0 when unanswered.
double ReadBarometricPressure(Instrument& gc);
double ReadPressureOffset(Instrument& gc);
// Writes the offset (kPa, two decimals) as a 3-byte two's complement number.
void WritePressureOffset(Instrument& gc, double kPa);

// The oven performance run's reads; nothing when the unit gives no usable
// reply (a missing reading is never a value of 0).
std::optional<double> ReadUnitOvenValue(Instrument& gc);     // 127/5, up to four reads
std::optional<double> ReadOvenTemperature(Instrument& gc);   // 112/23, °C
std::optional<double> ReadOvenBoardValue(Instrument& gc);    // 112/42
// 127/83: -1 when status bit 3 is clear, 0 when set.
std::optional<int> ReadUnitStatusBit(Instrument& gc);

// What the serial numbers window shows.
struct UnitIdentity {
    std::string manufacturingDate;
    std::string instrumentSerial;
    std::string cassetteSerial;
    std::string barometricPressure;  // decimal text of the number; "" when not read
    double pressureOffset = 0;
    bool pressureOffsetRead = false;
    std::string totalRuns;           // "" when not read
};
UnitIdentity ReadUnitIdentity(Instrument& gc);
// The offset cut (not rounded) to two decimals, as the window shows it.
std::string OffsetText(double kPa);

// The values an operator can send, in the window's order.
enum class UnitValue { ManufacturingDate = 0, InstrumentSerial = 1, CassetteSerial = 2, BarometricPressure = 3 };

// Outside a factory installation only the instrument serial number and the
// barometric pressure may be sent.
bool UnitValueSendAllowed(UnitValue which, bool factoryMode);
inline constexpr const char* kFactoryOnlyText =
    "Sorry this function is only available in the factory\n"
    "This part of the progm is only showing values, but can't be changed.";

// The refusal message for an entered text, nothing when it may be sent.
std::optional<std::string> CheckUnitValue(UnitValue which, const std::string& trimmed);

struct UnitSendResult {
    bool refused = false;  // the entry failed its check: sending all stops
    std::string message;   // for the operator, "" when none
};
// Checks the trimmed text and sends it; for the pressure, computes and
// writes the offset that makes the unit read the entered pressure.
UnitSendResult SendUnitValue(Instrument& gc, UnitValue which, const std::string& text);

}  // namespace benchcal
