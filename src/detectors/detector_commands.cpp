/*
 * Maps each detector kind to its module commands and wraps them as one function per setting.
 * kDetectorRows is a single table shared by every kind, with family masks on its rows.
 * kDetectorKinds gives each kind a ChannelCommandSet over that table, and DetectorRead and
 * DetectorWrite find the kind's set and let it build, send and verify the command. The converter
 * polynomial is handled outside the table: its coefficients go one by one with an index byte and
 * count as written only when a read-back agrees, repeated up to the session's retry count. GDI-
 * and ECD-only settings always use their own kind's set.
 */
#include "detectors/detector_commands.h"

#include <algorithm>
#include <cmath>

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "protocol/encoding.h"
#include "protocol/hex.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

using enum ChannelOp;
using encodings::kHundredths;
using encodings::kInteger;
using encodings::kKelvinHundredths;
using encodings::kSignedHundredths;
using encodings::kState;
using encodings::kTenths;
using encodings::kWhole;
namespace rf = reply_format;
namespace dk = detector_kind;
using C = DetectorChannel;

// The channel as the plain int that the table's channel field holds.
constexpr int Ch(DetectorChannel channel) { return static_cast<int>(channel); }

constexpr int kHeater = Ch(DetectorChannel::Heater);
constexpr int kZone2 = Ch(DetectorChannel::HeaterZone2);
constexpr int kManifold = Ch(DetectorChannel::Manifold);
constexpr int kTemperatureParam = Ch(DetectorChannel::TemperatureParam);
constexpr int kLevel = Ch(DetectorChannel::SignalLevel);
constexpr int kFrequency = Ch(DetectorChannel::SignalFrequency);
constexpr int kInputRange = Ch(DetectorChannel::InputRange);
constexpr int kAdScale = Ch(DetectorChannel::AdScale);
constexpr int kAdOffset = Ch(DetectorChannel::AdOffset);
constexpr int kCellFrequency = Ch(DetectorChannel::CellFrequency);
constexpr int kRefCurr = Ch(DetectorChannel::RefCurr);
constexpr int kRefCurrOnce = Ch(DetectorChannel::RefCurrOnce);
constexpr int kPulseAmpl = Ch(DetectorChannel::PulseAmpl);
constexpr int kPulseWidth = Ch(DetectorChannel::PulseWidth);
constexpr int kCalibrationCommand = Ch(DetectorChannel::CalibrationCommand);
constexpr int kAirChannel = Ch(DetectorChannel::Gas2);

// One bit per kind; a row's families mask names the kinds that may use it.
constexpr FamilyMask kFid = 1 << 0;
constexpr FamilyMask kNpd = 1 << 1;
constexpr FamilyMask kGdi = 1 << 2;
constexpr FamilyMask kEcd = 1 << 3;
constexpr FamilyMask kTcd = 1 << 4;
constexpr FamilyMask kFpd = 1 << 5;
constexpr FamilyMask kPdd = 1 << 6;
constexpr FamilyMask kEveryDetector = kFid | kNpd | kGdi | kEcd | kTcd | kFpd | kPdd;
// The PDD has no gas rows, matching its zero gas channels in kDetectorKinds.
constexpr FamilyMask kGasKinds = kEveryDetector & ~kPdd;
constexpr FamilyMask kPolynomialKinds = kFid | kNpd | kFpd | kPdd;

constexpr int kHeaterGroup = 0x18;
constexpr int kSignalGroup = 0x38;

// A table block: its number, then 16 entries of 2 bytes.
constexpr int kTableBlockBytes = 1;
constexpr int kTableEntryBytes = 2;
// The block number's byte plus kTableBlock entries of two bytes each.
constexpr DataField kTableBlockData = Bytes(kTableBlockBytes + kTableBlock * kTableEntryBytes);

// Named verify rules: status only, a single attempt after a 100 ms pause, or the default check
// with a 100 or 200 ms pause.
constexpr VerifyRule kStatusOnly{.check = WriteCheck::StatusOnly};
constexpr VerifyRule kOneAttempt{.check = WriteCheck::SingleAttempt, .pauseMs = 100};
constexpr VerifyRule kShortPause{.pauseMs = 100};
constexpr VerifyRule kLongPause{.pauseMs = 200};

// Every kind's commands; a row marked for some kinds is theirs alone, or
// stands in their place for the row that serves every channel.
constexpr ChannelCommand kDetectorRows[] = {
    // Gas channels (groups 20, 28 and 30 from the channel).
    {.op = ReadSetpoint, .type = 0x01, .replyFormat = rf::kLongHundredths, .families = kGasKinds},
    {.op = WriteSetpoint, .type = 0x02, .data = Bytes(2), .encoding = kHundredths, .families = kGasKinds & ~kGdi},
    {.op = WriteSetpoint, .type = 0x02, .data = Bytes(3), .encoding = kHundredths, .families = kGdi},
    {.op = ReadOnState, .type = 0x03, .replyFormat = rf::kDigits, .families = kGasKinds},
    {.op = WriteOnState, .type = 0x04, .data = Bytes(1), .encoding = kState, .families = kGasKinds},
    {.op = ReadActual, .type = 0x07, .replyFormat = rf::kHundredths, .families = kGasKinds},
    // Air flows above 327.67 ml/min would read negative as a signed 2-byte value.
    {.op = ReadActual, .channel = kAirChannel, .type = 0x07, .replyFormat = rf::kLongHundredths,
     .families = kGasKinds},
    {.op = ReadPidProportional, .type = 0x08, .replyFormat = rf::kLongWhole, .families = kFid | kNpd | kGdi},
    {.op = WritePidProportional, .type = 0x09, .data = Bytes(3), .encoding = kInteger, .verify = kShortPause,
     .families = kFid | kNpd},
    {.op = ReadParamA, .type = 0x12, .replyFormat = rf::kHundredths, .families = kGasKinds},
    {.op = WriteParamA, .type = 0x13, .data = Bytes(2), .encoding = kHundredths, .families = kGasKinds},
    {.op = ReadParamB, .type = 0x14, .replyFormat = rf::kHundredths, .families = kGasKinds},
    {.op = WriteParamB, .type = 0x15, .data = Bytes(2), .encoding = kHundredths, .families = kGasKinds},
    {.op = ReadCalTable, .type = 0x17, .data = Bytes(kTableBlockBytes), .tableBytes = kTableEntryBytes,
     .families = kGasKinds},
    {.op = WriteCalTable, .type = 0x18, .data = kTableBlockData, .verify = kStatusOnly,
     .tableBytes = kTableEntryBytes, .families = kGasKinds},
    // The module answers parameter D at the channel's group like every other.
    {.op = ReadParamD, .type = 0x1F, .replyFormat = rf::kDigits, .families = kGdi},
    {.op = WriteParamD, .type = 0x20, .data = Bytes(1), .encoding = kState, .families = kGdi},
    {.op = ReadParamC, .type = 0x21, .replyFormat = rf::kLongHundredths, .families = kGdi},
    {.op = WriteParamC, .type = 0x22, .data = Bytes(3), .encoding = kHundredths, .families = kGdi},

    // Heater (group 18): the one zone, the FPD's zone 1.
    {.op = ReadSetpoint, .channel = kHeater, .group = kHeaterGroup, .type = 0x01, .replyFormat = rf::kCentiKelvin},
    {.op = WriteSetpoint, .channel = kHeater, .group = kHeaterGroup, .type = 0x02, .data = Bytes(3),
     .encoding = kKelvinHundredths},
    {.op = ReadOnState, .channel = kHeater, .group = kHeaterGroup, .type = 0x03, .replyFormat = rf::kDigits},
    {.op = WriteOnState, .channel = kHeater, .group = kHeaterGroup, .type = 0x04, .data = Bytes(1),
     .encoding = kState},
    {.op = ReadActual, .channel = kHeater, .group = kHeaterGroup, .type = 0x07, .replyFormat = rf::kCentiKelvin,
     .families = kEveryDetector & ~kTcd},
    // The TCD reports whole degrees.
    {.op = ReadActual, .channel = kHeater, .group = kHeaterGroup, .type = 0x07, .replyFormat = rf::kLongWhole,
     .families = kTcd},
    {.op = ReadHeaterOffset, .channel = kHeater, .group = kHeaterGroup, .type = 0x08, .replyFormat = rf::kHundredths,
     .families = kEveryDetector & ~kPdd},
    {.op = WriteHeaterOffset, .channel = kHeater, .group = kHeaterGroup, .type = 0x09, .data = Bytes(2),
     .encoding = kSignedHundredths, .verify = kOneAttempt, .families = kEveryDetector & ~kPdd},
    {.op = ReadParamA, .channel = kHeater, .group = kHeaterGroup, .type = 0x14, .replyFormat = rf::kHundredths},
    {.op = WriteParamA, .channel = kHeater, .group = kHeaterGroup, .type = 0x15, .data = Bytes(2),
     .encoding = kHundredths},
    {.op = ReadParamB, .channel = kHeater, .group = kHeaterGroup, .type = 0x16, .replyFormat = rf::kHundredths},
    {.op = WriteParamB, .channel = kHeater, .group = kHeaterGroup, .type = 0x17, .data = Bytes(2),
     .encoding = kHundredths},
    {.op = ReadActual, .channel = kManifold, .group = kHeaterGroup, .type = 0x19, .replyFormat = rf::kCentiKelvin,
     .families = kEveryDetector & ~kPdd},
    {.op = ReadSetpoint, .channel = kTemperatureParam, .group = kHeaterGroup, .type = 0x27,
     .replyFormat = rf::kCentiKelvin, .families = kGdi},
    {.op = WriteSetpoint, .channel = kTemperatureParam, .group = kHeaterGroup, .type = 0x28, .data = Bytes(3),
     .encoding = kKelvinHundredths, .families = kGdi},

    // FPD heater zone 2 (group 18, codes 31 to 47).
    {.op = ReadSetpoint, .channel = kZone2, .group = kHeaterGroup, .type = 0x31, .replyFormat = rf::kCentiKelvin,
     .families = kFpd},
    {.op = WriteSetpoint, .channel = kZone2, .group = kHeaterGroup, .type = 0x32, .data = Bytes(3),
     .encoding = kKelvinHundredths, .families = kFpd},
    {.op = ReadOnState, .channel = kZone2, .group = kHeaterGroup, .type = 0x33, .replyFormat = rf::kDigits,
     .families = kFpd},
    {.op = WriteOnState, .channel = kZone2, .group = kHeaterGroup, .type = 0x34, .data = Bytes(1),
     .encoding = kState, .families = kFpd},
    {.op = ReadActual, .channel = kZone2, .group = kHeaterGroup, .type = 0x37, .replyFormat = rf::kCentiKelvin,
     .families = kFpd},
    // The module shows the zone-2 offset only in its signal group.
    {.op = ReadHeaterOffset, .channel = kZone2, .group = kSignalGroup, .type = 0x08, .replyFormat = rf::kHundredths,
     .families = kFpd},
    {.op = WriteHeaterOffset, .channel = kZone2, .group = kHeaterGroup, .type = 0x39, .data = Bytes(2),
     .encoding = kSignedHundredths, .verify = kOneAttempt, .families = kFpd},
    {.op = ReadParamA, .channel = kZone2, .group = kHeaterGroup, .type = 0x44, .replyFormat = rf::kHundredths,
     .families = kFpd},
    {.op = WriteParamA, .channel = kZone2, .group = kHeaterGroup, .type = 0x45, .data = Bytes(2),
     .encoding = kHundredths, .families = kFpd},
    {.op = ReadParamB, .channel = kZone2, .group = kHeaterGroup, .type = 0x46, .replyFormat = rf::kHundredths,
     .families = kFpd},
    {.op = WriteParamB, .channel = kZone2, .group = kHeaterGroup, .type = 0x47, .data = Bytes(2),
     .encoding = kHundredths, .families = kFpd},

    // Signal group (38).
    {.op = ReadActual, .channel = kLevel, .group = kSignalGroup, .type = 0x0B, .replyFormat = rf::kSingleFirst},
    {.op = ReadActual, .channel = kFrequency, .group = kSignalGroup, .type = 0x19, .replyFormat = rf::kTimesTen,
     .families = kFid | kNpd | kGdi | kFpd | kPdd},
    {.op = ReadActual, .channel = kFrequency, .group = kSignalGroup, .type = 0x1D,
     .replyFormat = rf::kLongHundredths, .families = kEcd},
    {.op = ReadActual, .channel = kFrequency, .group = kSignalGroup, .type = 0x19, .replyFormat = rf::kHundredths,
     .families = kTcd},
    {.op = ReadSetpoint, .channel = kInputRange, .group = kSignalGroup, .type = 0x21, .replyFormat = rf::kDigits,
     .families = kGdi},
    {.op = WriteSetpoint, .channel = kInputRange, .group = kSignalGroup, .type = 0x22, .data = Bytes(1),
     .encoding = kState, .families = kGdi},
    {.op = ReadActual, .channel = kAdScale, .group = kSignalGroup, .type = 0x23, .replyFormat = rf::kSingleFirst,
     .families = kGdi},
    {.op = ReadActual, .channel = kAdOffset, .group = kSignalGroup, .type = 0x25, .replyFormat = rf::kSingleFirst,
     .families = kGdi},

    // ECD cell electronics (group 38).
    {.op = ReadActual, .channel = kCellFrequency, .group = kSignalGroup, .type = 0x1E,
     .replyFormat = rf::kLongHundredths, .families = kEcd},
    {.op = ReadSetpoint, .channel = kRefCurr, .group = kSignalGroup, .type = 0x01, .replyFormat = rf::kTenths,
     .families = kEcd},
    {.op = WriteSetpoint, .channel = kRefCurr, .group = kSignalGroup, .type = 0x02, .data = Bytes(1),
     .encoding = kTenths, .verify = kLongPause, .families = kEcd},
    {.op = ReadSetpoint, .channel = kRefCurrOnce, .group = kSignalGroup, .type = 0x01, .replyFormat = rf::kTenths,
     .families = kEcd},
    {.op = WriteSetpoint, .channel = kRefCurrOnce, .group = kSignalGroup, .type = 0x02, .data = Bytes(1),
     .encoding = kTenths, .verify = kOneAttempt, .families = kEcd},
    {.op = ReadSetpoint, .channel = kPulseAmpl, .group = kSignalGroup, .type = 0x19, .replyFormat = rf::kWhole,
     .families = kEcd},
    {.op = WriteSetpoint, .channel = kPulseAmpl, .group = kSignalGroup, .type = 0x1A, .data = Bytes(1),
     .encoding = kWhole, .verify = kOneAttempt, .families = kEcd},
    {.op = ReadSetpoint, .channel = kPulseWidth, .group = kSignalGroup, .type = 0x1F, .replyFormat = rf::kTenths,
     .families = kEcd},
    {.op = WriteSetpoint, .channel = kPulseWidth, .group = kSignalGroup, .type = 0x20, .data = Bytes(1),
     .encoding = kTenths, .verify = kOneAttempt, .families = kEcd},
    {.op = WriteSetpoint, .channel = kCalibrationCommand, .group = kSignalGroup, .type = 0x26, .data = Bytes(1),
     .encoding = kWhole, .verify = kStatusOnly, .families = kEcd},
    {.op = ReadActual, .channel = kCalibrationCommand, .group = kSignalGroup, .type = 0x25,
     .replyFormat = rf::kDigits, .families = kEcd},
};

// How many gas channels each kind has, and its write-and-verify pause.
constexpr SetRules Rules(int gasChannels, int verifyPauseMs) {
    // The first argument becomes lastSlotChannel (3 for the FID, 0 for the PDD); the second
    // becomes the write-and-verify pause.
    return {.lastSlotChannel = gasChannels, .verifyPauseMs = verifyPauseMs};
}

// A kind's command set, plus whether it keeps a converter polynomial.
struct KindCommands {
    int kind;
    ChannelCommandSet commands;
    bool adPolynomial;
};

// The FID, NPD, FPD and PDD have the polynomial; for the ECD, TCD and GDI, ReadAdPolynomial and
// WriteAdPolynomial return -1. The verify pause is 200 ms for the FID, FPD, PDD and GDI and 100 ms
// for the others.
constexpr KindCommands kDetectorKinds[] = {
    {dk::kFid, {kDetectorRows, 0x02, kFid, Rules(3, 200)}, true},
    {dk::kEcd, {kDetectorRows, 0x04, kEcd, Rules(1, 100)}, false},
    {dk::kTcd, {kDetectorRows, 0x08, kTcd, Rules(1, 100)}, false},
    {dk::kNpd, {kDetectorRows, 0x06, kNpd, Rules(3, 100)}, true},
    {dk::kFpd, {kDetectorRows, 0x0A, kFpd, Rules(2, 200)}, true},
    {dk::kPdd, {kDetectorRows, 0x0C, kPdd, Rules(0, 200)}, true},
    {dk::kGdi, {kDetectorRows, 0x0E, kGdi, Rules(3, 200)}, false},
};

// Linear search; nullptr for an unlisted kind, which every public function turns into -1.
const KindCommands* KindOf(int kind) {
    for (const KindCommands& entry : kDetectorKinds)
        if (entry.kind == kind)
            return &entry;
    return nullptr;
}

// The converter polynomial: a coefficient index, then (writes) the
// coefficient's four bytes.
constexpr int kPolynomialRead = 0x17;
constexpr int kPolynomialWrite = 0x18;
constexpr int kCoefficientBytes = 4;
constexpr int kCoefficientPauseMs = 100;
// An absolute tolerance on each read-back, whatever the coefficient's size.
constexpr double kCoefficientTolerance = 1e-6;

// Coefficient ci travels with index 4 - i.
int CoefficientIndex(std::size_t i) { return kAdCoefficientCount - 1 - static_cast<int>(i); }

// Polynomial commands use the signal group and the kind's address adjusted for the side, with
// dataBytes bytes of payload.
Request PolynomialRequest(const KindCommands& entry, int side, int type, int dataBytes) {
    return {AddressForSide(entry.commands.Address(), side), kSignalGroup, type, Bytes(dataBytes)};
}

const KindCommands* PolynomialKind(int kind) {
    const KindCommands* entry = KindOf(kind);
    // nullptr both for an unknown kind and for a kind without a polynomial.
    return entry != nullptr && entry->adPolynomial ? entry : nullptr;
}

int ReadCoefficients(Instrument& gc, const KindCommands& entry, int side, AdPolynomial& coefficients) {
    // One request shape serves all five reads; only the index byte filled in changes.
    const Request request = PolynomialRequest(entry, side, kPolynomialRead, 1);
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        // c0 is asked for with index 4 and c4 with index 0.
        const std::string command =
            FilledText(gc.session(), request, HexByte(static_cast<unsigned>(CoefficientIndex(i))));
        const int status = Query(gc, command, rf::kSingleLast, Target{}, coefficients[i]);
        // The first failed read ends the loop. Coefficients already read stay in place; later ones
        // keep the values they had.
        if (status != 0)
            return status;
    }
    return 0;
}

// The coefficient as the single of its seven-digit text, as the module is
// told it.
std::string CoefficientDigits(float coefficient) { return SingleToHex(Str(coefficient, 7)); }

// Each coefficient with its index, 100 ms apart; the module's answers are
// judged by the read-back.
void SendCoefficients(Instrument& gc, const KindCommands& entry, int side, const AdPolynomial& coefficients) {
    // Five payload bytes: the index byte, then the coefficient's four.
    const Request request = PolynomialRequest(entry, side, kPolynomialWrite, 1 + kCoefficientBytes);
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        const std::string digits =
            HexByte(static_cast<unsigned>(CoefficientIndex(i))) + CoefficientDigits(coefficients[i]);
        float unused = 0;
        // The reply goes into a throwaway and its status is ignored; only the read-back in
        // WriteAdPolynomial decides.
        Query(gc, FilledText(gc.session(), request, digits), rf::kDigits, Target{}, unused);
        WaitMs(gc.session(), kCoefficientPauseMs);
    }
}

// Each read-back against the value the module was told (the coefficient's
// seven-digit text), so that a large coefficient is not failed by that
// rounding alone.
bool EachWithin(const AdPolynomial& readBack, const AdPolynomial& coefficients) {
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        // The read-back is compared with the value of the seven-digit text the module was sent,
        // not with the float itself.
        const double sent = PayloadValue(Str(coefficients[i], 7));
        // Written as a negated <= so that a NaN read-back fails.
        if (!(std::fabs(static_cast<double>(readBack[i]) - sent) <= kCoefficientTolerance))
            return false;
    }
    return true;
}

// Stops a NaN or infinite coefficient before anything is sent.
bool AllFinite(const AdPolynomial& coefficients) {
    for (const float coefficient : coefficients)
        if (!std::isfinite(coefficient))
            return false;
    return true;
}

}  // namespace

const ChannelCommandSet* DetectorCommandSet(int kind) {
    const KindCommands* entry = KindOf(kind);
    return entry == nullptr ? nullptr : &entry->commands;
}

int DetectorRead(Instrument& gc, int kind, ChannelOp op, DetectorChannel channel, int side, float& value) {
    const ChannelCommandSet* commands = DetectorCommandSet(kind);
    // -1 for an unknown kind; otherwise the command set's status, 0 on success.
    return commands == nullptr ? -1 : commands->Read(gc, op, side, Ch(channel), value);
}

int DetectorWrite(Instrument& gc, int kind, ChannelOp op, DetectorChannel channel, int side, double value) {
    const ChannelCommandSet* commands = DetectorCommandSet(kind);
    return commands == nullptr ? -1 : commands->Write(gc, op, side, Ch(channel), value);
}

int ReadDetectorCalTable(Instrument& gc, int kind, DetectorChannel channel, int side, CalibrationTable& values) {
    const ChannelCommandSet* commands = DetectorCommandSet(kind);
    if (commands == nullptr)
        return -1;
    // The progress object lives through the whole table transfer, and its callback is handed to
    // the set.
    TableProgress progress(gc.session());
    return commands->ReadTable(gc, side, Ch(channel), values, progress.Callback());
}

int WriteDetectorCalTable(Instrument& gc, int kind, DetectorChannel channel, int side,
                          const CalibrationTable& values) {
    const ChannelCommandSet* commands = DetectorCommandSet(kind);
    if (commands == nullptr)
        return -1;
    TableProgress progress(gc.session());
    return commands->WriteTable(gc, side, Ch(channel), values, progress.Callback());
}

int ReadPidProportional(Instrument& gc, int kind, DetectorChannel channel, int side, float& value) {
    return DetectorRead(gc, kind, ChannelOp::ReadPidProportional, channel, side, value);
}

int WritePidProportional(Instrument& gc, int kind, DetectorChannel channel, int side, double value) {
    return DetectorWrite(gc, kind, ChannelOp::WritePidProportional, channel, side, value);
}

// The GDI's command set is used whatever module the caller means; the parameter C and D rows exist
// only for the GDI.
int ReadParamC(Instrument& gc, DetectorChannel channel, int side, float& value) {
    return DetectorRead(gc, dk::kGdi, ChannelOp::ReadParamC, channel, side, value);
}

int WriteParamC(Instrument& gc, DetectorChannel channel, int side, double value) {
    return DetectorWrite(gc, dk::kGdi, ChannelOp::WriteParamC, channel, side, value);
}

int ReadParamD(Instrument& gc, DetectorChannel channel, int side, float& value) {
    return DetectorRead(gc, dk::kGdi, ChannelOp::ReadParamD, channel, side, value);
}

int WriteParamD(Instrument& gc, DetectorChannel channel, int side, double value) {
    return DetectorWrite(gc, dk::kGdi, ChannelOp::WriteParamD, channel, side, value);
}

// No manifold row is marked for the PDD.
int ReadManifoldTemperature(Instrument& gc, int kind, int side, float& celsius) {
    return DetectorRead(gc, kind, ChannelOp::ReadActual, C::Manifold, side, celsius);
}

int ReadTemperatureParam(Instrument& gc, int side, float& celsius) {
    return DetectorRead(gc, dk::kGdi, ChannelOp::ReadSetpoint, C::TemperatureParam, side, celsius);
}

int WriteTemperatureParam(Instrument& gc, int side, double celsius) {
    return DetectorWrite(gc, dk::kGdi, ChannelOp::WriteSetpoint, C::TemperatureParam, side, celsius);
}

int ReadSignalLevel(Instrument& gc, int kind, int side, float& level) {
    return DetectorRead(gc, kind, ChannelOp::ReadActual, C::SignalLevel, side, level);
}

// The value comes in the kind's row format: times ten for the FID, NPD, GDI, FPD and PDD, long
// hundredths for the ECD, and hundredths for the TCD.
int ReadSignalFrequency(Instrument& gc, int kind, int side, float& reported) {
    return DetectorRead(gc, kind, ChannelOp::ReadActual, C::SignalFrequency, side, reported);
}

int ReadInputRange(Instrument& gc, int side, float& code) {
    return DetectorRead(gc, dk::kGdi, ChannelOp::ReadSetpoint, C::InputRange, side, code);
}

// The code is the range index 0, 1 or 2, as AdMonitor::InputRange passes it.
int WriteInputRange(Instrument& gc, int side, double code) {
    return DetectorWrite(gc, dk::kGdi, ChannelOp::WriteSetpoint, C::InputRange, side, code);
}

int ReadAdScale(Instrument& gc, int side, float& scale) {
    return DetectorRead(gc, dk::kGdi, ChannelOp::ReadActual, C::AdScale, side, scale);
}

int ReadAdOffset(Instrument& gc, int side, float& offset) {
    return DetectorRead(gc, dk::kGdi, ChannelOp::ReadActual, C::AdOffset, side, offset);
}

int ReadAdPolynomial(Instrument& gc, int kind, int side, AdPolynomial& coefficients) {
    const KindCommands* entry = PolynomialKind(kind);
    return entry == nullptr ? -1 : ReadCoefficients(gc, *entry, side, coefficients);
}

int WriteAdPolynomial(Instrument& gc, int kind, int side, const AdPolynomial& coefficients) {
    const KindCommands* entry = PolynomialKind(kind);
    if (entry == nullptr || !AllFinite(coefficients))
        return -1;
    // At least one round, even when the retry count is 0 or negative.
    const int rounds = std::max(1, gc.session().RetryCount);
    for (int round = 1; round <= rounds; ++round) {
        SendCoefficients(gc, *entry, side, coefficients);
        // readBack starts as a copy, but it is compared only when every read succeeded, so every
        // compared value comes from the module.
        AdPolynomial readBack = coefficients;
        // A round counts only when all five reads answer and each value agrees; otherwise all five
        // coefficients are sent again. With a retry count of 3, a module that never agrees gets
        // three full sends.
        if (ReadCoefficients(gc, *entry, side, readBack) == 0 && EachWithin(readBack, coefficients))
            return 0;
    }
    // -1 once the last round has failed.
    return -1;
}

int ReadCellFrequency(Instrument& gc, int side, float& hertz) {
    return DetectorRead(gc, dk::kEcd, ChannelOp::ReadActual, C::CellFrequency, side, hertz);
}

int ReadRefCurr(Instrument& gc, int side, float& nanoamperes) {
    return DetectorRead(gc, dk::kEcd, ChannelOp::ReadSetpoint, C::RefCurr, side, nanoamperes);
}

int WriteRefCurr(Instrument& gc, int side, double nanoamperes) {
    // Uses the RefCurr row, verified with a 200 ms pause.
    return DetectorWrite(gc, dk::kEcd, ChannelOp::WriteSetpoint, C::RefCurr, side, nanoamperes);
}

int WriteRefCurrOnce(Instrument& gc, int side, double nanoamperes) {
    // The same command codes as WriteRefCurr, but verified with a single attempt after a 100 ms
    // pause.
    return DetectorWrite(gc, dk::kEcd, ChannelOp::WriteSetpoint, C::RefCurrOnce, side, nanoamperes);
}

int ReadPulseAmpl(Instrument& gc, int side, float& volts) {
    return DetectorRead(gc, dk::kEcd, ChannelOp::ReadSetpoint, C::PulseAmpl, side, volts);
}

int WritePulseAmpl(Instrument& gc, int side, double volts) {
    return DetectorWrite(gc, dk::kEcd, ChannelOp::WriteSetpoint, C::PulseAmpl, side, volts);
}

int ReadPulseWidth(Instrument& gc, int side, float& microseconds) {
    return DetectorRead(gc, dk::kEcd, ChannelOp::ReadSetpoint, C::PulseWidth, side, microseconds);
}

int WritePulseWidth(Instrument& gc, int side, double microseconds) {
    return DetectorWrite(gc, dk::kEcd, ChannelOp::WriteSetpoint, C::PulseWidth, side, microseconds);
}

// All three settings are written in this order, even when an earlier one fails; any failure makes
// the result -1.
int ExecuteParamSet(Instrument& gc, int side, double refCurr, double pulseAmpl, double pulseWidth) {
    const int refCurrStatus = WriteRefCurr(gc, side, refCurr);
    const int pulseAmplStatus = WritePulseAmpl(gc, side, pulseAmpl);
    const int pulseWidthStatus = WritePulseWidth(gc, side, pulseWidth);
    return refCurrStatus == 0 && pulseAmplStatus == 0 && pulseWidthStatus == 0 ? 0 : -1;
}

int WriteCalibrationCommand(Instrument& gc, int side, int command) {
    // Sent with a status-only check; ReadCalibrationCommandStatus reads the same channel through a
    // different command code.
    return DetectorWrite(gc, dk::kEcd, ChannelOp::WriteSetpoint, C::CalibrationCommand, side, command);
}

int ReadCalibrationCommandStatus(Instrument& gc, int side, float& status) {
    return DetectorRead(gc, dk::kEcd, ChannelOp::ReadActual, C::CalibrationCommand, side, status);
}

}  // namespace benchcal
