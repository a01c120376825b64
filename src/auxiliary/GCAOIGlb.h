#pragma once
// The analog output interface (one module): four D/A outputs (channel 0
// to 3, the operator's "D/A Channel #1" to "#4", 0 to 10 V) at groups 20,
// 24, 28 and 2C, and the "Start Out" relay; whether it answers, and its
// serial number.
#include <string>

#include "protocol/channel_command.h"

namespace benchcal {

class Instrument;

inline constexpr int kAoiOutputs = 4;
// The relay's channel in the command set (group 30).
inline constexpr int kAoiStartOutChannel = kAoiOutputs;

// The output voltage (ReadSetpoint/WriteSetpoint, IEEE single, written once
// and read back after 100 ms), the output's control byte
// (ReadOnState/WriteOnState) and, on kAoiStartOutChannel, the relay
// (ReadOnState/WriteOnState: 0 off, 1 on).
const ChannelCommandSet& AoiCommands();

int ReadDacOutput(Instrument& gc, int channel, float& volts);
int WriteDacOutput(Instrument& gc, int channel, double volts);
int ReadDacControl(Instrument& gc, int channel, float& control);
int WriteDacControl(Instrument& gc, int channel, double control);
int ReadStartOut(Instrument& gc, float& state);
int WriteStartOut(Instrument& gc, double state);

// One output at the voltage, the other three at 0 V, written in channel
// order; -1 at the first write that fails (the rest are not written).
int DriveDacOutput(Instrument& gc, int channel, double volts);

// 1 when the module answers its name read, else 0.
int ProbeAoi(Instrument& gc);

// The serial number's twelve characters as received; "" when unanswered.
std::string ReadAoiSerialNumber(Instrument& gc);
// Writes the trimmed text and reads it back: 0 when the module holds it.
int WriteAoiSerialNumber(Instrument& gc, const std::string& text);

}  // namespace benchcal
