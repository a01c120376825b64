#pragma once
// The oven control board's commands at address 70: the set-point, the
// control state, the actual temperature, the temperature offset and the
// board's numbered parameters, as rows of the command-set engine. Every
// write is confirmed by reading it back; the oven has one position.
#include "protocol/channel_command.h"

namespace benchcal {

class Instrument;

inline constexpr int kOvenAddress = 0x70;

// The command set; the zone's operations are on channel 0, each numbered
// parameter is the channel of its read code (0x14, 0x18, 0x1E …).
const ChannelCommandSet& OvenCommandSet();

// Temperatures in °C. A read stores the value and returns 0, or returns -1
// and leaves it unchanged. A write sends the value and leaves the value
// read back in it; 0 once the board reads back what was sent, -1 after
// RetryCount rounds (the set-point and parameters) or the one attempt (the
// offset).
int ReadOvenSetPointT(Instrument& gc, float& celsius);
int SetOvenSetPointT(Instrument& gc, double celsius);
int ReadOvenControlState(Instrument& gc, float& state);
int SetOvenControlState(Instrument& gc, double state);
int ReadOvenActualT(Instrument& gc, float& celsius);
int ReadOvenTOffset(Instrument& gc, float& celsius);
int SetOvenTOffset(Instrument& gc, double celsius);
// A parameter by its read code, and written by its write code (read + 1).
int ReadOvenParameter(Instrument& gc, int readCode, float& value);
int SetOvenParameter(Instrument& gc, int writeCode, double value);

}  // namespace benchcal
