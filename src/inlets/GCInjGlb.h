#pragma once
// The inlet command set: every operation the procedures, the direct-command
// windows and the modules window run on an inlet module (split/splitless,
// PTV, gas sampling valve and helium saver). Both families share one list
// of channel-command rows; SSL, GSV and He-saver modules answer at the
// SSL-type address, the PTV at its own. Every operation takes the position
// (0 front, 1 back) and returns 0, or nonzero when the module did not
// confirm.
#include <string>

#include "protocol/channel_command.h"

namespace benchcal {

class Instrument;

// Inlet kind codes.
namespace inlet_kind {
inline constexpr int kNone = 0;
inline constexpr int kSsl = 1;
inline constexpr int kPtv = 4;
inline constexpr int kHeSaver = 101;
inline constexpr int kGsv = 102;
}  // namespace inlet_kind

// "SSL", "PTV", "He-Saver", "Gas-Samp-Valve", … ; "- Empty -" for 0 and
// any code without a name.
std::string InletTypeName(int kind);

// Which rows and address a kind is spoken to with.
enum class InletFamily { SslType, Ptv };
InletFamily InletFamilyOfKind(int kind);

// The channels of an inlet module. Pressure, split and purge are the gas
// channels 1 to 3 of the channel table; the others are single quantities
// of the heater and module groups, kept apart so that a read of one can
// never fall back on another's template.
enum class InletChannel {
    Pressure = 1,
    Split = 2,
    Purge = 3,
    Heater = 4,
    Manifold = 5,          // ReadActual: manifold temperature, °C
    HeaterCounts = 6,      // ReadActual: raw heater counts (PTV)
    SensorGain = 7,        // ReadSetpoint / WriteSetpoint (PTV)
    SensorOffset = 8,      // ReadSetpoint / WriteSetpoint, 24-bit signed (PTV)
    SplitValveOffset = 9,  // ReadSetpoint / WriteSetpoint
    HeSaverValve = 10      // ReadSetpoint / WriteSetpoint: 0 closed, 1 open (SSL type)
};

// The command rows of a family.
const ChannelCommandSet& InletCommandSet(InletFamily family);

// A channel operation (ChannelOp) on a channel; -1 without a transaction
// for an operation the family does not have on that channel.
int InletRead(Instrument& gc, InletFamily family, ChannelOp op, InletChannel channel, int side,
              float& value);
int InletWrite(Instrument& gc, InletFamily family, ChannelOp op, InletChannel channel, int side,
               double value);

// The named operations of the heater and module groups.
int ReadManifoldTemperature(Instrument& gc, InletFamily family, int side, float& celsius);
int ReadHeaterCounts(Instrument& gc, int side, float& counts);
int ReadSensorGain(Instrument& gc, int side, float& gain);
int WriteSensorGain(Instrument& gc, int side, double gain);
// The offset read back is taken to its sign (a 24-bit field).
int ReadSensorOffset(Instrument& gc, int side, float& offset);
// Sends Int(offset) as a 24-bit two's complement field.
int WriteSensorOffset(Instrument& gc, int side, double offset);
int ReadSplitValveOffset(Instrument& gc, InletFamily family, int side, float& offset);
int WriteSplitValveOffset(Instrument& gc, InletFamily family, int side, double offset);
int ReadHeSaverValve(Instrument& gc, int side, float& open);
int WriteHeSaverValve(Instrument& gc, int side, double open);
// The module status word as its data digits.
int ReadStatusWord(Instrument& gc, InletFamily family, int side, std::string& digits);

// Calibration tables of the pressure, split and purge channels: 256 values
// in hundredths of the channel unit, moved in 16 blocks. While a table
// moves, the status text tells which block ("block 3 of 16"); afterwards
// it is as the caller left it.
int WriteInletCalTable(Instrument& gc, InletFamily family, InletChannel channel, int side,
                       const CalibrationTable& values);
int ReadInletCalTable(Instrument& gc, InletFamily family, InletChannel channel, int side,
                      CalibrationTable& values);

// What answers in the position: 1 SSL, 101 He saver, 102 GSV (told apart by
// the serial number's fifth character), 4 PTV, 0 none.
int ReadInletType(Instrument& gc, int side, const std::string& serialNumber);
// The serial number (trimmed) read through the kind's address; "" when
// unanswered or for a kind without a serial number.
std::string ReadInletSerialNumber(Instrument& gc, int side, int kind);
// Writes the trimmed text through the kind's address and reads it back
// into text: 0 when the module holds it, -1 (or the write's failure)
// otherwise; 0 without a transaction for a kind without a serial number.
int WriteInletSerialNumber(Instrument& gc, std::string& text, int side, int kind);

}  // namespace benchcal
