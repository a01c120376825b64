/*
 * Implements the shared procedure steps on top of the run's command channel, bench meters, relay
 * box, workbook and session. Each step reads or writes through ProcedureRun and, when it fails,
 * leaves its text in StatusText (directly or through SetErrorStatus with a code) and returns
 * false, so a procedure can stop at the first failing step. The reader factories turn a module
 * channel or a meter into a read callback that WaitReading hands to WaitUntilStable and that Watch
 * polls. Both reader lambdas capture the run by reference, so a reader must not outlive the run it
 * was made for.
 */
#include "procedures/steps.h"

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

// Readings below this many degrees fail the manifold check; readings above kManifoldImplausible
// are read again, at most kManifoldRereads more times.
constexpr double kManifoldMin = 10;
constexpr double kManifoldImplausible = 300;
constexpr int kManifoldRereads = 3;
// Watch waits this long between samples, so a 10 s watch takes about 20 readings.
constexpr int kSampleMs = 500;

}  // namespace

// The second field is the code SetErrorStatus gets when the meter's read fails: pressure 2, both
// flow reads 3, temperature 4.
const Meter kPressureMeter{ReadPressure, 2};
const Meter kFlowMeter{ReadFlow, 3};
const Meter kAveragedFlowMeter{ReadFlowAveraged, 3};
const Meter kTemperatureMeter{ReadTemperature, 4};

// Any nonzero return from the module counts as unconfirmed and becomes error 1.
bool Write(ProcedureRun& run, const ModuleWrite& write) {
    if (run.commands.Write(run.gc, write.op, run.side, write.channel.value, write.value) == 0)
        return true;
    SetErrorStatus(run.session, 1);
    return false;
}

bool Apply(ProcedureRun& run, const Writes& writes, double firstSetpoint) {
    // Each write is taken by value, so swapping in the set-point changes only the copy and the
    // shared sequence stays reusable; Set(c, kFirstSetpoint) with firstSetpoint 25 writes 25.
    // Writes made before a failing one stay applied.
    for (ModuleWrite write : writes) {
        if (write.value == kFirstSetpoint)
            write.value = firstSetpoint;
        if (!Write(run, write))
            return false;
    }
    return true;
}

bool SwitchJig(ProcedureRun& run, JigChange change) {
    Session& s = run.session;
    if (!s.UseFactoryMeters)
        return true;
    // Bits in change.on are set first and those in change.off then cleared, so off wins for a bit
    // in both, and the result is kept to 8 outputs; outputs 0x05 with on 0x02 and off 0x04 give
    // 0x03.
    const int wanted = static_cast<int>((static_cast<unsigned>(s.JigOutputs) | change.on) & ~change.off) & 0xFF;
    // The relay box is not written when nothing would change.
    if (wanted == s.JigOutputs)
        return true;
    if (WriteJigOutputs(s, run.ports, wanted))
        return true;
    s.StatusText = kRelayBoxErrorText;
    return false;
}

bool ReadModuleActual(ProcedureRun& run, ChannelId channel, double& value) {
    float reading = 0;
    if (run.commands.Read(run.gc, ChannelOp::ReadActual, run.side, channel.value, reading) != 0) {
        SetErrorStatus(run.session, 1);
        return false;
    }
    value = reading;
    return true;
}

std::function<bool(double&)> ModuleReader(ProcedureRun& run, ChannelId channel) {
    // The channel is copied into the reader; the run is captured by reference.
    return [&run, channel](double& value) { return ReadModuleActual(run, channel, value); };
}

bool ReadMeter(ProcedureRun& run, const Meter& meter, double& value) {
    if (meter.read(run.session, run.ports, value))
        return true;
    SetErrorStatus(run.session, meter.errorCode);
    return false;
}

std::function<bool(double&)> MeterReader(ProcedureRun& run, const Meter& meter) {
    // The meter is captured by reference too; the k*Meter constants outlive any run.
    return [&run, &meter](double& value) { return ReadMeter(run, meter, value); };
}

SettleResult WaitReading(ProcedureRun& run, std::function<bool(double&)> read, Stability stability,
                         Progress progress, std::string timeoutText) {
    // The stability's seconds become the settle timeout; minimumSeconds passes through unchanged.
    SettleSpec spec;
    spec.samples = stability.samples;
    spec.tolerance = stability.tolerance;
    spec.timeoutSeconds = stability.seconds;
    spec.minimumSeconds = stability.minimumSeconds;
    spec.read = std::move(read);
    spec.progress = std::move(progress);
    spec.timeoutText = std::move(timeoutText);
    return WaitUntilStable(run.session, spec);
}

SettleResult WaitModule(ProcedureRun& run, ChannelId channel, Stability stability, Progress progress,
                        std::string timeoutText) {
    return WaitReading(run, ModuleReader(run, channel), stability, std::move(progress), std::move(timeoutText));
}

SettleResult WaitMeter(ProcedureRun& run, const Meter& meter, Stability stability, Progress progress,
                       std::string timeoutText) {
    return WaitReading(run, MeterReader(run, meter), stability, std::move(progress), std::move(timeoutText));
}

bool Watch(ProcedureRun& run, double seconds, const std::function<bool(double&)>& read, const Progress& progress,
           double& value) {
    Session& s = run.session;
    double last = s.clock.SecondsOfDay();
    double left = seconds;
    // Countdown starts at the full time so the display shows it before the first sample.
    s.Countdown = seconds;
    for (;;) {
        // Escape is checked before each sample, and a failed read also ends the watch; value then
        // holds the last good reading or the failed read's output.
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
        if (progress)
            s.StatusText = progress(value, static_cast<int>(std::floor(left)));
    }
}

Progress ProgressText(std::string before, std::string between, std::string after) {
    return [before = std::move(before), between = std::move(between), after = std::move(after)](
               double value, int secondsLeft) { return before + Str(value) + between + Str(secondsLeft) + after; };
}

bool AskPrompts(Session& session, const std::vector<PromptText>& prompts) {
    for (const PromptText& prompt : prompts) {
        std::string text;
        // Lines are joined with a carriage return between them, none before the first.
        for (std::size_t i = 0; i < prompt.lines.size(); ++i) text += (i ? "\r" : "") + std::string(prompt.lines[i]);
        // Any reply other than OK counts as cancelling, and the remaining prompts are not shown.
        if (session.op.Ask({text, prompt.title, Buttons::OkCancel, Icon::Information}) != Reply::Ok) {
            session.StatusText = "Cancell pressed by the user.";
            return false;
        }
    }
    return true;
}

bool SaveCalibrationFile(ProcedureRun& run, int tblType, const std::string& serial) {
    // The serial names all three parts of the file; the workbook is unloaded whether or not the
    // save worked.
    const int saved = run.book.SaveCalibrationTableFile(tblType, {serial, serial, serial});
    run.book.Unload();
    if (saved == 0) return true;
    run.session.StatusText = "Unable to write calibration excel file: " + serial + ".xls";
    return false;
}

bool CheckManifold(ProcedureRun& run, ChannelId channel, double maxC, bool rereadHot, double& celsius) {
    float reading = 0;
    for (int attempt = 0;; ++attempt) {
        if (run.commands.Read(run.gc, ChannelOp::ReadActual, run.side, channel.value, reading) != 0) {
            SetErrorStatus(run.session, 1);
            return false;
        }
        // Attempt 0 is the first read, so a hot reading is taken up to four times in all; the last
        // reading is kept even if it is still above 300 and is then checked against maxC like any
        // other.
        if (!rereadHot || reading <= kManifoldImplausible || attempt >= kManifoldRereads)
            break;
    }
    celsius = reading;
    // Both limits are inclusive.
    if (celsius >= kManifoldMin && celsius <= maxC)
        return true;
    run.session.StatusText =
        "Manifold temperature out of range (min 10C max " + PlainNumber(maxC) + "C : " + Str(celsius);
    return false;
}

}  // namespace benchcal
