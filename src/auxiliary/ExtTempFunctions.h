#pragma once
// The auxiliary temperature modules (up to two, module index 0 or 1, the
// second one address higher): two heater channels, channel 0 at group 18
// and channel 1 at group 20, whether the modules answer, their serial
// numbers and the heaters' temperature curves (parameters A and B).
#include <array>
#include <string>

#include "protocol/channel_command.h"

namespace benchcal {

class Instrument;

inline constexpr int kAuxTemperatureModules = 2;
inline constexpr int kAuxTemperatureChannels = 2;

// The channel commands: set-point and actual in °C, the on-state, and the
// curve parameters as ReadParamA/WriteParamA (A) and ReadParamB/WriteParamB
// (B). The module index stands where the other families have the side.
const ChannelCommandSet& AuxTemperatureCommands();

// The curve parameters of a heater channel (whole numbers; A 2 bytes, B 3
// bytes), each write confirmed by reading it back.
int ReadTempCurveA(Instrument& gc, int index, int channel, float& value);
int WriteTempCurveA(Instrument& gc, int index, int channel, double value);
int ReadTempCurveB(Instrument& gc, int index, int channel, float& value);
int WriteTempCurveB(Instrument& gc, int index, int channel, double value);

// A module answers when the set-point read of its first heater channel
// succeeds; true where one does.
std::array<bool, kAuxTemperatureModules> ProbeAuxTemperatureModules(Instrument& gc);

// The serial number's twelve characters as received; "" when unanswered.
std::string ReadAuxTemperatureSerialNumber(Instrument& gc, int index);
// Writes the trimmed text and reads it back: 0 when the module holds it.
int WriteAuxTemperatureSerialNumber(Instrument& gc, const std::string& text, int index);

}  // namespace benchcal
