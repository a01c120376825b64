#pragma once
// The auxiliary pressure modules (up to two, module index 0 or 1, the
// second one address higher): three pressure channels 0 to 2 at groups 20,
// 24 and 28, whether the modules answer, their serial numbers and the
// calibration tables (256 values in hundredths of a kPa, 3 bytes each).
#include <array>
#include <string>

#include "protocol/channel_command.h"

namespace benchcal {

class Instrument;
class LinearTableSource;

inline constexpr int kAuxPressureModules = 2;
inline constexpr int kAuxPressureChannels = 3;
// The gas set-point workbook's sheet of every channel ("Aux-P").
inline constexpr int kAuxPressureSheet = 12;

// The channel commands (ReadActual, WriteSetpoint, … on channel 0 to 2);
// the module index stands where the other families have the side.
const ChannelCommandSet& AuxPressureCommands();

// Asks both module indexes for their name; true where one answers.
std::array<bool, kAuxPressureModules> ProbeAuxPressureModules(Instrument& gc);

// The serial number, trimmed; "" when unanswered.
std::string ReadAuxPressureSerialNumber(Instrument& gc, int index);
// Writes the trimmed text and reads it back: 0 when the module holds it.
int WriteAuxPressureSerialNumber(Instrument& gc, const std::string& text, int index);

// A channel's table, with the block progress after the status text.
int ReadAuxPressureCalTable(Instrument& gc, int index, int channel, CalibrationTable& values);
int WriteAuxPressureCalTable(Instrument& gc, int index, int channel, const CalibrationTable& values);

// The linear table of "Aux-P" to the three channels in turn; 0 with
// "Default Calibration tables uploaded.", -1 at the first failure with
// "Communication error sending Calibration tables".
int UploadAuxPressureDefaultTables(Instrument& gc, int index, LinearTableSource& tables);

}  // namespace benchcal
