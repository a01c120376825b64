#pragma once
// The command sets of the seven detector modules (FID, ECD, TCD, NPD, FPD,
// PDD, GDI): one list of channel-command rows marked where the kinds
// differ, each kind served at its own address, the back position one
// higher. Every operation takes the position (0 front, 1 back) and returns
// 0, or nonzero when the module did not answer or did not confirm; a failed
// read leaves the caller's value as it was.
#include <string>

#include "detectors/curve_fit.h"
#include "protocol/channel_command.h"

namespace benchcal {

class Instrument;

// Detector kind codes, as module identification reports them.
namespace detector_kind {
inline constexpr int kFid = 1;
inline constexpr int kEcd = 2;
inline constexpr int kTcd = 3;
inline constexpr int kNpd = 4;
inline constexpr int kFpd = 5;
inline constexpr int kPdd = 7;
inline constexpr int kGdi = 8;
}  // namespace detector_kind

// The channels of a detector module. Gas channels 1 to 3 are the "2x" slot
// (ECD and TCD have channel 1, the FPD 1 and 2, the PDD none); the others
// are single quantities of the heater and signal groups, kept apart so that
// a read of one never falls back on another's command.
enum class DetectorChannel {
    Gas1 = 1,
    Gas2 = 2,
    Gas3 = 3,
    Heater = 4,              // the heater; the FPD's zone 1
    HeaterZone2 = 5,         // FPD; its offset reads back through the signal group
    Manifold = 6,            // ReadActual: manifold temperature, °C
    TemperatureParam = 7,    // GDI ReadSetpoint / WriteSetpoint, °C
    SignalLevel = 8,         // ReadActual: pA, mV, kHz or nA by kind
    SignalFrequency = 9,     // ReadActual: as the module reports it (see ReadSignalFrequency)
    InputRange = 10,         // GDI ReadSetpoint / WriteSetpoint: 0 = 10 V, 1 = 5 V, 2 = 1 V
    AdScale = 11,            // GDI ReadActual
    AdOffset = 12,           // GDI ReadActual
    CellFrequency = 13,      // ECD ReadActual: cell pulse frequency, Hz
    RefCurr = 14,            // ECD ReadSetpoint / WriteSetpoint (write and verify), nA
    RefCurrOnce = 15,        // ECD the same quantity, written in one attempt
    PulseAmpl = 16,          // ECD ReadSetpoint / WriteSetpoint (one attempt), V
    PulseWidth = 17,         // ECD ReadSetpoint / WriteSetpoint (one attempt), µs
    CalibrationCommand = 18  // ECD WriteSetpoint: command number; ReadActual: its status
};

// The rows and address of a kind; nullptr for a code that is no detector
// with a command set (0, 6 and unknown codes).
const ChannelCommandSet* DetectorCommandSet(int kind);

// A channel operation (ChannelOp) on a channel; -1 without a transaction
// for a kind or an operation the kind does not have on that channel.
int DetectorRead(Instrument& gc, int kind, ChannelOp op, DetectorChannel channel, int side, float& value);
int DetectorWrite(Instrument& gc, int kind, ChannelOp op, DetectorChannel channel, int side, double value);

// Calibration tables of the gas channels: 256 entries of 2 bytes, moved in
// 16 blocks; the status text tells which block while a table moves.
int ReadDetectorCalTable(Instrument& gc, int kind, DetectorChannel channel, int side, CalibrationTable& values);
int WriteDetectorCalTable(Instrument& gc, int kind, DetectorChannel channel, int side,
                          const CalibrationTable& values);

// Gas-channel parameters: PID proportional (FID, NPD; the GDI reads it),
// C and D (GDI).
int ReadPidProportional(Instrument& gc, int kind, DetectorChannel channel, int side, float& value);
int WritePidProportional(Instrument& gc, int kind, DetectorChannel channel, int side, double value);
int ReadParamC(Instrument& gc, DetectorChannel channel, int side, float& value);
int WriteParamC(Instrument& gc, DetectorChannel channel, int side, double value);
int ReadParamD(Instrument& gc, DetectorChannel channel, int side, float& value);
int WriteParamD(Instrument& gc, DetectorChannel channel, int side, double value);

// Heater group.
int ReadManifoldTemperature(Instrument& gc, int kind, int side, float& celsius);
int ReadTemperatureParam(Instrument& gc, int side, float& celsius);
int WriteTemperatureParam(Instrument& gc, int side, double celsius);

// Signal group.
int ReadSignalLevel(Instrument& gc, int kind, int side, float& level);
// The converter frequency as the module reports it; callers divide it by 10
// to have hertz.
int ReadSignalFrequency(Instrument& gc, int kind, int side, float& reported);
int ReadInputRange(Instrument& gc, int side, float& code);
int WriteInputRange(Instrument& gc, int side, double code);
int ReadAdScale(Instrument& gc, int side, float& scale);
int ReadAdOffset(Instrument& gc, int side, float& offset);

// The converter polynomial (FID, NPD, FPD, PDD). The read fills c0 … c4
// (coefficient indices 04 … 00) up to the first failed transaction, whose
// status it returns. The write sends each coefficient as the single of its
// seven-digit text, 100 ms apart, reads all five back and repeats for up to
// RetryCount rounds until each read-back is within 1e-6 of its coefficient;
// coefficients that are not finite numbers are refused without a frame.
int ReadAdPolynomial(Instrument& gc, int kind, int side, AdPolynomial& coefficients);
int WriteAdPolynomial(Instrument& gc, int kind, int side, const AdPolynomial& coefficients);

// ECD cell electronics.
int ReadCellFrequency(Instrument& gc, int side, float& hertz);
int ReadRefCurr(Instrument& gc, int side, float& nanoamperes);
int WriteRefCurr(Instrument& gc, int side, double nanoamperes);
int WriteRefCurrOnce(Instrument& gc, int side, double nanoamperes);
int ReadPulseAmpl(Instrument& gc, int side, float& volts);
int WritePulseAmpl(Instrument& gc, int side, double volts);
int ReadPulseWidth(Instrument& gc, int side, float& microseconds);
int WritePulseWidth(Instrument& gc, int side, double microseconds);
// The reference current, pulse amplitude and pulse width in this order,
// each whatever the one before gave; 0 when the module confirmed all three.
int ExecuteParamSet(Instrument& gc, int side, double refCurr, double pulseAmpl, double pulseWidth);
// Starts one of the module's internal calibration commands; the
// transaction's result.
int WriteCalibrationCommand(Instrument& gc, int side, int command);
// 100 × command number + state.
int ReadCalibrationCommandStatus(Instrument& gc, int side, float& status);

}  // namespace benchcal
