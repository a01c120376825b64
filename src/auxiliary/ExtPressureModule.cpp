/*
 * Describes the auxiliary pressure module's protocol as a table of command rows, each with an
 * operation, type code, data size and encoding or reply format. The ChannelCommandSet at address
 * 0x54 finds each channel's group by the analog-output slot rule. Reading and writing a channel's
 * calibration table, and uploading the default tables, all go through that set, with a
 * TableProgress showing block progress.
 */
#include "auxiliary/ExtPressureModule.h"

#include <vector>

#include "core/session.h"
#include "inlets/default_tables.h"
#include "protocol/encoding.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

using enum ChannelOp;
using encodings::kHundredths;
using encodings::kState;
namespace rf = reply_format;

constexpr int kAddress = 0x54;

// A table block: its number, then 16 values of 3 bytes.
constexpr int kTableBytes = 3;
constexpr DataField kBlockNumber = Bytes(1);
// A block write carries the block number byte and then 16 values of 3 bytes each, so 1 + 16 × 3 =
// 49 bytes.
constexpr DataField kBlockData = Bytes(1 + kTableBlock * kTableBytes);

// Table block writes are checked by the status reply alone, not read back.
constexpr VerifyRule kStatusOnly{.check = WriteCheck::StatusOnly};

// Every row serves the three channels; the slot puts in their groups.
constexpr ChannelCommand kRows[] = {
    {.op = ReadActual, .type = 0x07, .replyFormat = rf::kLongHundredths},
    {.op = ReadSetpoint, .type = 0x01, .replyFormat = rf::kLongHundredths},
    {.op = WriteSetpoint, .type = 0x02, .data = Bytes(3), .encoding = kHundredths},
    {.op = ReadOnState, .type = 0x03, .replyFormat = rf::kDigits},
    {.op = WriteOnState, .type = 0x04, .data = Bytes(1), .encoding = kState},
    {.op = ReadParamA, .type = 0x12, .replyFormat = rf::kHundredths},
    {.op = WriteParamA, .type = 0x13, .data = Bytes(2), .encoding = kHundredths},
    {.op = ReadParamB, .type = 0x14, .replyFormat = rf::kHundredths},
    {.op = WriteParamB, .type = 0x15, .data = Bytes(2), .encoding = kHundredths},
    {.op = ReadCalTable, .type = 0x19, .data = kBlockNumber, .tableBytes = kTableBytes},
    {.op = WriteCalTable, .type = 0x1A, .data = kBlockData, .verify = kStatusOnly, .tableBytes = kTableBytes},
};

// Channel 0, 1, 2 at groups 20, 24, 28: the numbering of the analog
// output interface's channels.
constexpr ChannelCommandSet kCommands{kRows, kAddress, kEveryFamily, {.slot = ChannelSlotRule::AnalogOutput}};

}  // namespace

const ChannelCommandSet& AuxPressureCommands() { return kCommands; }

int ReadAuxPressureCalTable(Instrument& gc, int index, int channel, CalibrationTable& values) {
    // The progress object lives for the whole table transfer, so its callback stays valid while
    // the blocks are sent.
    TableProgress progress(gc.session());
    return kCommands.ReadTable(gc, index, channel, values, progress.Callback());
}

int WriteAuxPressureCalTable(Instrument& gc, int index, int channel, const CalibrationTable& values) {
    TableProgress progress(gc.session());
    return kCommands.WriteTable(gc, index, channel, values, progress.Callback());
}

int UploadAuxPressureDefaultTables(Instrument& gc, int index, LinearTableSource& tables) {
    // One upload per channel, all taken from the "Aux-P" sheet; the lambdas capture gc by
    // reference, which holds because UploadDefaultTables runs inside this call.
    std::vector<DefaultTableUpload> uploads;
    for (int channel = 0; channel < kAuxPressureChannels; ++channel)
        uploads.push_back({kAuxPressureSheet,
                           "Sending Pressure default calibration table to Aux Pressure module Chan: " +
                               std::to_string(channel + 1),
                           [&gc, index, channel](const CalibrationTable& linear) {
                               return WriteAuxPressureCalTable(gc, index, channel, linear);
                           }});
    return UploadDefaultTables(gc.session(), tables, uploads);
}

}  // namespace benchcal
