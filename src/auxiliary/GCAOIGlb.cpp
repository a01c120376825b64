/*
 * Describes the analog output interface's protocol at address 0x74: four outputs whose group
 * follows the channel by the analog-output slot rule, and the Start Out relay at its own channel
 * and group 0x30. Every wrapper uses module index 0. DriveDacOutput sets one output and writes 0 V
 * to the rest, one output at a time.
 */
#include "auxiliary/GCAOIGlb.h"

#include "protocol/encoding.h"

namespace benchcal {

namespace {

using enum ChannelOp;
using encodings::kSingle;
using encodings::kState;
namespace rf = reply_format;

constexpr int kAddress = 0x74;
constexpr int kStartOutGroup = 0x30;
// The module is the only one on the bus: no position.
constexpr int kIndex = 0;

// Output set-point writes use a single check attempt with a 100 ms pause.
constexpr VerifyRule kOutputCheck{.check = WriteCheck::SingleAttempt, .pauseMs = 100};

constexpr ChannelCommand kRows[] = {
    // The four outputs (groups from the channel).
    {.op = ReadSetpoint, .type = 0x03, .replyFormat = rf::kSingleFirst},
    {.op = WriteSetpoint, .type = 0x04, .data = Bytes(4), .encoding = kSingle, .verify = kOutputCheck},
    {.op = ReadOnState, .type = 0x05, .replyFormat = rf::kDigits},
    {.op = WriteOnState, .type = 0x06, .data = Bytes(1), .encoding = kState},
    // The "Start Out" relay.
    {.op = ReadOnState, .channel = kAoiStartOutChannel, .group = kStartOutGroup, .type = 0x05,
     .replyFormat = rf::kDigits},
    {.op = WriteOnState, .channel = kAoiStartOutChannel, .group = kStartOutGroup, .type = 0x06, .data = Bytes(1),
     .encoding = kState},
};

constexpr ChannelCommandSet kCommands{kRows, kAddress, kEveryFamily, {.slot = ChannelSlotRule::AnalogOutput}};

}  // namespace

const ChannelCommandSet& AoiCommands() { return kCommands; }

int ReadDacOutput(Instrument& gc, int channel, float& volts) {
    return kCommands.Read(gc, ReadSetpoint, kIndex, channel, volts);
}

int WriteDacOutput(Instrument& gc, int channel, double volts) {
    return kCommands.Write(gc, WriteSetpoint, kIndex, channel, volts);
}

int ReadDacControl(Instrument& gc, int channel, float& control) {
    return kCommands.Read(gc, ReadOnState, kIndex, channel, control);
}

int WriteDacControl(Instrument& gc, int channel, double control) {
    return kCommands.Write(gc, WriteOnState, kIndex, channel, control);
}

int ReadStartOut(Instrument& gc, float& state) {
    return kCommands.Read(gc, ReadOnState, kIndex, kAoiStartOutChannel, state);
}

int WriteStartOut(Instrument& gc, double state) {
    return kCommands.Write(gc, WriteOnState, kIndex, kAoiStartOutChannel, state);
}

// Every output is written, the chosen one at the voltage: channel 2 at 5 V writes 0, 0, 5, 0. The
// loop stops at the first failed write and leaves later outputs unchanged; a channel outside 0 to
// 3 sets all four to 0 V.
int DriveDacOutput(Instrument& gc, int channel, double volts) {
    for (int output = 0; output < kAoiOutputs; ++output)
        if (WriteDacOutput(gc, output, output == channel ? volts : 0.0) != 0)
            return -1;
    return 0;
}

}  // namespace benchcal
