/*
 * Builds the auxiliary temperature module's command table at compile time for address 0x50.
 * ChannelRows makes nine rows for one heater channel at its group. AllRows places channel 0 at
 * group 0x18 first and channel 1 at group 0x20 after it, 18 rows in all. With the Fixed slot rule
 * each row carries its own channel and group, and the curve functions below are thin calls on this
 * set with the module index passed through.
 */
#include "auxiliary/ExtTempFunctions.h"

#include <algorithm>

#include "protocol/encoding.h"

namespace benchcal {

namespace {

using enum ChannelOp;
using encodings::kInteger;
using encodings::kKelvinHundredths;
using encodings::kState;
namespace rf = reply_format;

constexpr int kAddress = 0x50;
// Both ChannelRows and AllRows depend on this count; adding a row to a channel means raising it.
constexpr int kRowsPerChannel = 9;

// The curve parameters are read back after 100 ms.
constexpr VerifyRule kCurveCheck{.pauseMs = 100};

// One heater channel's commands at its group.
constexpr std::array<ChannelCommand, kRowsPerChannel> ChannelRows(int channel, int group) {
    // The set-point and actual rows use centi-kelvin replies and kelvin-hundredths writes, while
    // the curve parameters are whole numbers.
    return {{
        {.op = ReadSetpoint, .channel = channel, .group = group, .type = 0x01, .replyFormat = rf::kCentiKelvin},
        {.op = WriteSetpoint, .channel = channel, .group = group, .type = 0x02, .data = Bytes(3),
         .encoding = kKelvinHundredths},
        {.op = ReadOnState, .channel = channel, .group = group, .type = 0x03, .replyFormat = rf::kDigits},
        {.op = WriteOnState, .channel = channel, .group = group, .type = 0x04, .data = Bytes(1), .encoding = kState},
        {.op = ReadActual, .channel = channel, .group = group, .type = 0x07, .replyFormat = rf::kCentiKelvin},
        {.op = ReadParamA, .channel = channel, .group = group, .type = 0x19, .replyFormat = rf::kWhole},
        {.op = WriteParamA, .channel = channel, .group = group, .type = 0x1A, .data = Bytes(2), .encoding = kInteger,
         .verify = kCurveCheck},
        {.op = ReadParamB, .channel = channel, .group = group, .type = 0x1B, .replyFormat = rf::kWhole},
        {.op = WriteParamB, .channel = channel, .group = group, .type = 0x1C, .data = Bytes(3), .encoding = kInteger,
         .verify = kCurveCheck},
    }};
}

constexpr std::array<ChannelCommand, 2 * kRowsPerChannel> AllRows() {
    std::array<ChannelCommand, 2 * kRowsPerChannel> rows{};
    // Both halves are copied into one array, so the rows of channel 1 start at index 9.
    const auto first = ChannelRows(0, 0x18);
    const auto second = ChannelRows(1, 0x20);
    std::copy(first.begin(), first.end(), rows.begin());
    std::copy(second.begin(), second.end(), rows.begin() + kRowsPerChannel);
    return rows;
}

// Being constexpr, the table exists before any call and needs no start-up order.
constexpr auto kRows = AllRows();
constexpr ChannelCommandSet kCommands{kRows, kAddress, kEveryFamily, {.slot = ChannelSlotRule::Fixed}};

}  // namespace

const ChannelCommandSet& AuxTemperatureCommands() { return kCommands; }

// index picks the module; channel picks the heater row set.
int ReadTempCurveA(Instrument& gc, int index, int channel, float& value) {
    return kCommands.Read(gc, ReadParamA, index, channel, value);
}

int WriteTempCurveA(Instrument& gc, int index, int channel, double value) {
    return kCommands.Write(gc, WriteParamA, index, channel, value);
}

int ReadTempCurveB(Instrument& gc, int index, int channel, float& value) {
    return kCommands.Read(gc, ReadParamB, index, channel, value);
}

int WriteTempCurveB(Instrument& gc, int index, int channel, double value) {
    return kCommands.Write(gc, WriteParamB, index, channel, value);
}

}  // namespace benchcal
