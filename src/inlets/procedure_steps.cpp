/*
 * Implements the shared inlet steps on top of an InletRun. Module writes and reads go through
 * InletWrite and InletRead for the run's family and side, meter reads go through a Meter's
 * function pointer, and jig changes go through the session's relay outputs. The reader closures
 * built here are handed to Settle or Watch, which read repeatedly until the value is stable or the
 * time is up. TableSwap holds one channel's module table between Begin and either
 * UploadCalibration or Restore. A failing step records its reason in the session status before it
 * returns false.
 */
#include "inlets/procedure_steps.h"

#include <algorithm>
#include <cmath>

#include "bench/flow_meter.h"
#include "bench/pcl_meter.h"
#include "bench/relay_box.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "protocol/instrument.h"
#include "workbook/gas_tables.h"

namespace benchcal {

namespace {

// Lower bound of the accepted manifold range, inclusive; the upper bound is the caller's maxC.
constexpr double kManifoldMin = 10;
// Readings above this are read again when rereadHot is set; a reading exactly equal to it is kept.
constexpr double kManifoldImplausible = 300;
// Extra reads after the first one, so there are up to four reads in all.
constexpr int kManifoldRereads = 3;
// Pause between Watch readings.
constexpr int kSampleMs = 500;

}  // namespace

// Error codes passed to SetErrorStatus when a read fails; the plain and averaged flow meters share
// code 3.
const Meter kPressureMeter{ReadPressure, 2};
const Meter kFlowMeter{ReadFlow, 3};
const Meter kAveragedFlowMeter{ReadFlowAveraged, 3};
const Meter kTemperatureMeter{ReadTemperature, 4};

std::string PositionText(int side) { return side == 0 ? "Front Inj" : "Back Inj"; }

// Any nonzero reply from the module is reported as communication error 1.
bool Write(InletRun& run, const ModuleWrite& write) {
    if (InletWrite(run.gc, run.profile.family, write.op, write.channel, run.side, write.value) == 0)
        return true;
    SetErrorStatus(run.session, 1);
    return false;
}

bool Apply(InletRun& run, const Writes& writes, double firstSetpoint) {
    // Each write is taken by value, so replacing the kFirstSetpoint marker never changes the
    // caller's list. The marker is matched exactly: Set(C::Pressure, kFirstSetpoint) with
    // firstSetpoint 150 writes 150.
    for (ModuleWrite write : writes) {
        if (write.value == kFirstSetpoint)
            write.value = firstSetpoint;
        if (!Write(run, write))
            return false;
    }
    return true;
}

bool SwitchJig(InletRun& run, JigChange change) {
    Session& s = run.session;
    // Without factory meters there is no jig, so every change succeeds and JigOutputs is left as
    // it is.
    if (!s.UseFactoryMeters)
        return true;
    // Bits in off win over bits in on, and the result is kept to eight outputs. For example,
    // outputs 0b0011 with on 0b0100 and off 0b0001 give 0b0110.
    const int wanted = static_cast<int>((static_cast<unsigned>(s.JigOutputs) | change.on) & ~change.off) & 0xFF;
    // An unchanged state skips the relay write, so an empty JigChange writes nothing.
    if (wanted == s.JigOutputs)
        return true;
    if (WriteJigOutputs(s, run.ports, wanted))
        return true;
    s.StatusText = kRelayBoxErrorText;
    return false;
}

bool ReadModuleActual(InletRun& run, InletChannel channel, double& value) {
    float reading = 0;
    // The module returns a float, which is widened; the caller's value is written only on success.
    if (InletRead(run.gc, run.profile.family, ChannelOp::ReadActual, channel, run.side, reading) != 0) {
        SetErrorStatus(run.session, 1);
        return false;
    }
    value = reading;
    return true;
}

std::function<bool(double&)> ModuleReader(InletRun& run, InletChannel channel) {
    // The closure keeps a reference to run, so it must not be called after the run is gone;
    // MeterReader likewise keeps a reference to its meter.
    return [&run, channel](double& value) { return ReadModuleActual(run, channel, value); };
}

bool ReadMeter(InletRun& run, const Meter& meter, double& value) {
    if (meter.read(run.session, run.ports, value))
        return true;
    SetErrorStatus(run.session, meter.errorCode);
    return false;
}

std::function<bool(double&)> MeterReader(InletRun& run, const Meter& meter) {
    return [&run, &meter](double& value) { return ReadMeter(run, meter, value); };
}

namespace {

// Maps Stability onto a SettleSpec field by field, with seconds becoming the timeout, and hands
// the wait to WaitUntilStable.
SettleResult Settle(InletRun& run, std::function<bool(double&)> read, Stability stability, Progress progress,
                    std::string timeoutText) {
    SettleSpec spec;
    spec.samples = stability.samples;
    spec.tolerance = stability.tolerance;
    spec.timeoutSeconds = stability.seconds;
    spec.read = std::move(read);
    spec.progress = std::move(progress);
    spec.timeoutText = std::move(timeoutText);
    return WaitUntilStable(run.session, spec);
}

}  // namespace

SettleResult WaitModule(InletRun& run, InletChannel channel, Stability stability, Progress progress,
                        std::string timeoutText) {
    return Settle(run, ModuleReader(run, channel), stability, std::move(progress), std::move(timeoutText));
}

SettleResult WaitMeter(InletRun& run, const Meter& meter, Stability stability, Progress progress,
                       std::string timeoutText) {
    return Settle(run, MeterReader(run, meter), stability, std::move(progress), std::move(timeoutText));
}

// Runs for seconds of session-clock time, not for a fixed count of reads; each pass takes at least
// 500 ms plus the read itself. Escape is checked before every pass, a failed read ends the watch
// at once, and Countdown never goes below zero.
bool Watch(InletRun& run, double seconds, const std::function<bool(double&)>& read, const Progress& progress,
           double& value) {
    Session& s = run.session;
    double last = s.clock.SecondsOfDay();
    double left = seconds;
    s.Countdown = seconds;
    for (;;) {
        if (s.EscPressed)
            return false;
        s.clock.ProcessEvents();
        WaitMs(s, kSampleMs);
        if (!read(value))
            return false;
        // A turn of midnight counts as no time, so the watch still ends.
        const double now = s.clock.SecondsOfDay();
        left -= std::max(0.0, now - last);
        last = now;
        s.Countdown = std::max(0.0, left);
        if (left <= 0)
            return true;
        // Only whole seconds are shown, rounded down: 12.7 seconds left shows as 12.
        if (progress)
            s.StatusText = progress(value, static_cast<int>(std::floor(left)));
    }
}

Progress ProgressText(std::string before, std::string between, std::string after) {
    // The three parts are moved into the closure, so the returned Progress owns its text.
    return [before = std::move(before), between = std::move(between), after = std::move(after)](
               double value, int secondsLeft) { return before + Str(value) + between + Str(secondsLeft) + after; };
}

bool CheckManifold(InletRun& run, double maxC, bool rereadHot, double& celsius) {
    float reading = 0;
    // attempt counts the rereads. A reading of 350 with rereadHot set is taken again at attempts
    // 1, 2 and 3, and the fourth reading is kept whatever its value.
    for (int attempt = 0;; ++attempt) {
        if (ReadManifoldTemperature(run.gc, run.profile.family, run.side, reading) != 0) {
            SetErrorStatus(run.session, 1);
            return false;
        }
        if (!rereadHot || reading <= kManifoldImplausible || attempt >= kManifoldRereads)
            break;
    }
    celsius = reading;
    // A hot reading that was kept still fails here whenever it is above maxC.
    if (celsius >= kManifoldMin && celsius <= maxC)
        return true;
    run.session.StatusText =
        "Manifold temperature out of range (min 10C max " + PlainNumber(maxC) + "C : " + Str(celsius);
    return false;
}

bool TableSwap::Begin() {
    // A failed read returns before anything is written, so there is nothing to restore.
    if (ReadInletCalTable(run_.gc, run_.profile.family, channel_, run_.side, saved_) != 0) {
        SetErrorStatus(run_.session, 1);
        return false;
    }
    // Measured values are zeroed before the sheet's tab is read.
    run_.book.MeasuredValues.fill(0);
    run_.book.ReadTab(sheet_);
    CalibrationTable linear{};
    // The zero-initialised table receives the workbook's linear table; any positions past the end
    // of the copied range stay zero.
    std::copy(run_.book.LinearTable.begin(), run_.book.LinearTable.end(), linear.begin());
    if (!run_.book.TablesRead) {
        // An unreadable workbook must not put a table of zeros into a module.
        run_.session.StatusText = "Cannot read the default calibration tables.";
        return false;
    }
    if (WriteInletCalTable(run_.gc, run_.profile.family, channel_, run_.side, linear) == 0)
        return true;
    SetErrorStatus(run_.session, 1);
    Restore();
    return false;
}

int TableSwap::Restore() {
    // The status text of the failure that led here is saved and shown again after a successful
    // restore; a restore that fails replaces it with error 1.
    const std::string text = run_.session.StatusText;
    if (WriteInletCalTable(run_.gc, run_.profile.family, channel_, run_.side, saved_) != 0) {
        SetErrorStatus(run_.session, 1);
        return -1;
    }
    run_.session.StatusText = text;
    // Returns -1 in both cases, so a caller can return it directly as the step's failure.
    return -1;
}

bool TableSwap::UploadCalibration() {
    CalibrationTable fitted{};
    // Uploads the workbook's fitted table in place of the linear one; if the module refuses it,
    // the saved table is put back.
    std::copy(run_.book.CalibrationTable.begin(), run_.book.CalibrationTable.end(), fitted.begin());
    if (WriteInletCalTable(run_.gc, run_.profile.family, channel_, run_.side, fitted) == 0)
        return true;
    SetErrorStatus(run_.session, 1);
    Restore();
    return false;
}

}  // namespace benchcal
