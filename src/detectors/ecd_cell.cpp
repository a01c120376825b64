#include "detectors/ecd_cell.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bench/current_source.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/settle.h"
#include "core/session.h"
#include "detectors/detector_commands.h"
#include "procedures/steps.h"

namespace benchcal {

namespace {

// The module's reference current while the cell is worked on, nA.
constexpr double kReferenceCurrent = 0.5;
// A search starts here unless it continues from a current found earlier, pA.
constexpr double kStartCurrent = 500;
constexpr double kNarrowestWindow = 600;  // Hz
constexpr int kSearchReadings = 21;
constexpr int kSettleMs = 1000;  // after each new current
constexpr Stability kCellStability{.samples = 10, .tolerance = 500, .seconds = 120};
// A stable frequency this far (Hz) above the window's middle raises the
// current by 1 pA; a small raise gets half a picoampere more.
constexpr double kHertzPerPicoampere = 10'000;
constexpr double kSmallRaise = 0.1;
constexpr double kExtraRaise = 0.5;
constexpr double kLowering = 1;
constexpr double kCommandSeconds = 120;
constexpr int kCommandPollMs = 250;
constexpr int kLastCommand = 7;
constexpr int kAttempts = 4;

// Module command states: running, and the errors of commands 1 to 6.
constexpr int kRunning = 1;
constexpr int kFirstErrorState = 3;
constexpr int kLastErrorState = 5;
constexpr int kLastCheckedCommand = 6;

// The validation's points: the current a search starts from, the cell
// frequency it looks for (within ± the half window) and the difference
// allowed between the frequency and the signal.
struct CellPoint {
    double startCurrent;  // pA
    double target;        // Hz
    double halfWindow;    // Hz
    double limit;         // Hz
};
constexpr CellPoint kCellPoints[] = {
    {500, 3'000, 1'000, 500},         {496, 40'000, 2'000, 2'000},   {490, 100'000, 2'000, 3'000},
    {475, 250'000, 2'000, 4'000},     {450, 500'000, 2'000, 5'000},  {425, 750'000, 2'000, 10'000},
    {400, 1'000'000, 2'000, 15'000},
};

// The calibration's steps. A search starts from the fixed current or from
// one an earlier step found and kept; then the step runs an internal
// command, or measures and compares the frequency (kHz) with the signal.
enum Current { kFixed, kFirstFound, kSecondFound, kCurrents };
constexpr int kMeasure = -1;
struct CalibrationStep {
    double lowHz;
    double highHz;
    Current startFrom;
    Current keepAs;  // kFixed: not kept
    int command;     // kMeasure: compare instead
    double agreement;
    const char* disagreement;
};
constexpr CalibrationStep kCalibrationSteps[] = {
    {1'500, 4'000, kFixed, kFirstFound, 6, 0, nullptr},
    {0, 10'000'000, kFixed, kFixed, 7, 0, nullptr},
    {1'500, 4'000, kFirstFound, kSecondFound, 1, 0, nullptr},
    {26'000, 29'000, kFixed, kFixed, 3, 0, nullptr},
    {1'500, 4'000, kSecondFound, kFixed, kMeasure, 0.5, "Cell frequency and Signal differs more than 0.5Kz Cell F:"},
    {40'000, 45'000, kFixed, kFixed, kMeasure, 1, "Cell frequency and Signal differs more than 1 Kz Cell F:"},
};

// The source sinks its current into the cell's input only while the cell
// is worked on: its output is switched off however the procedure ends.
class SourceOffAtEnd {
public:
    explicit SourceOffAtEnd(ProcedureRun& run) : run_(run) {}
    ~SourceOffAtEnd() { SetSourceOutput(run_.session, run_.ports, false); }
    SourceOffAtEnd(const SourceOffAtEnd&) = delete;
    SourceOffAtEnd& operator=(const SourceOffAtEnd&) = delete;

private:
    ProcedureRun& run_;
};

bool ReadCell(ProcedureRun& run, double& hertz) {
    float value = 0;
    if (ReadCellFrequency(run.gc, run.side, value) != 0) {
        SetErrorStatus(run.session, 1);
        return false;
    }
    hertz = value;
    return true;
}

SettleResult WaitForStableCell(ProcedureRun& run, Progress progress, std::string timeoutText) {
    SettleSpec spec;
    spec.samples = kCellStability.samples;
    spec.tolerance = kCellStability.tolerance;
    spec.timeoutSeconds = kCellStability.seconds;
    spec.read = [&run](double& hertz) { return ReadCell(run, hertz); };
    spec.progress = std::move(progress);
    spec.timeoutText = std::move(timeoutText);
    return WaitUntilStable(run.session, spec);
}

// The source's output off, the current set and the output on again.
bool FeedCurrent(ProcedureRun& run, double picoamperes) {
    return SetSourceOutput(run.session, run.ports, false) &&
           SetSourceCurrent(run.session, run.ports, picoamperes) && SetSourceOutput(run.session, run.ports, true);
}

// The next current of a search from the last step (Hz above the window's
// middle; not positive below it).
double NextCurrent(double current, double step) {
    if (step <= 0)
        return current - kLowering;
    double raise = step / kHertzPerPicoampere;
    if (raise < kSmallRaise)
        raise += kExtraRaise;
    return current + raise;
}

// The source answers and the module takes its reference current.
bool PrepareCell(ProcedureRun& run) {
    if (!ResetSource(run.session, run.ports)) {
        SetErrorStatus(run.session, 5);
        return false;
    }
    if (WriteRefCurrOnce(run.gc, run.side, kReferenceCurrent) != 0) {
        SetErrorStatus(run.session, 1);
        return false;
    }
    return true;
}

enum class Attempt { Done, CommandFailed, Failed };

// One pass of the calibration sequence.
Attempt CalibrationPass(ProcedureRun& run) {
    double currents[kCurrents] = {kStartCurrent, kStartCurrent, kStartCurrent};
    for (const CalibrationStep& step : kCalibrationSteps) {
        double current = currents[step.startFrom];
        if (SearchCellCurrent(run, step.lowHz, step.highHz, current) != 0)
            return Attempt::Failed;
        if (step.keepAs != kFixed)
            currents[step.keepAs] = current;
        if (step.command != kMeasure) {
            int state = 0;
            if (RunCalibrationCommand(run, step.command, state) != 0)
                return run.session.EscPressed ? Attempt::Failed : Attempt::CommandFailed;
            continue;
        }
        double hertz = 0;
        double kilohertz = 0;
        if (MeasureCellSignal(run, hertz, kilohertz) != 0)
            return Attempt::Failed;
        if (std::fabs(hertz / 1000 - kilohertz) > step.agreement) {
            run.session.StatusText = step.disagreement + Str(hertz / 1000) + " Sig.:" + Str(kilohertz);
            return Attempt::Failed;
        }
    }
    return Attempt::Done;
}

}  // namespace

int SearchCellCurrent(ProcedureRun& run, double lowHz, double highHz, double& picoamperes) {
    Session& s = run.session;
    if (highHz - lowHz < kNarrowestWindow)
        highHz = lowHz + kNarrowestWindow;
    const std::string range = StrTrimmed(lowHz) + "-" + StrTrimmed(highHz) + " ";
    const double middle = lowHz + (highHz - lowHz) / 2;
    double step = 0;
    for (int reading = 0; reading < kSearchReadings; ++reading) {
        if (!FeedCurrent(run, picoamperes)) {
            SetErrorStatus(s, 5);
            return -1;
        }
        s.clock.ProcessEvents();
        WaitMs(s, kSettleMs);
        const SettleResult cell =
            WaitForStableCell(run, ProgressText("Waiting Cell frequency to be in range (" + range + "):", " -"),
                              "Timeout waiting ECD Cell Frequency stability");
        if (!cell.settled())
            return -1;
        if (cell.value > lowHz && cell.value < highHz)
            return 0;
        // On a window's edge the previous step is taken again.
        if (cell.value > highHz || cell.value < lowHz)
            step = cell.value - middle;
        picoamperes = NextCurrent(picoamperes, step);
    }
    SetErrorStatus(s, 7);
    return -1;
}

int MeasureCellSignal(ProcedureRun& run, double& hertz, double& kilohertz) {
    const SettleResult cell =
        WaitForStableCell(run, ProgressText("Waiting Cell frequency to be stable:", " -"),
                          "Timeout waiting ECD Cell Frequency stability on " + DetectorSideText(run.side));
    if (!cell.settled())
        return -1;
    float signal = 0;
    if (ReadSignalLevel(run.gc, detector_kind::kEcd, run.side, signal) != 0) {
        SetErrorStatus(run.session, 1);
        return -1;
    }
    hertz = cell.value;
    kilohertz = signal;
    return 0;
}

int RunCalibrationCommand(ProcedureRun& run, int command, int& state) {
    Session& s = run.session;
    command = std::clamp(command, 0, kLastCommand);
    if (WriteCalibrationCommand(run.gc, run.side, command) != 0) {
        SetErrorStatus(s, 8);
        return -1;
    }
    double left = kCommandSeconds;
    double last = s.clock.SecondsOfDay();
    s.Countdown = kCommandSeconds;
    float status = 0;
    for (;;) {
        if (s.EscPressed)
            return -1;
        if (s.Countdown <= 0) {
            s.StatusText =
                "Timeout waiting ECD calibration command, command can't be completed Returned:" + Str(status);
            return -1;
        }
        s.clock.ProcessEvents();
        WaitMs(s, kCommandPollMs);
        left -= SecondsSince(s, last);
        s.Countdown = std::max(0.0, std::min(s.Countdown, left));
        if (ReadCalibrationCommandStatus(run.gc, run.side, status) != 0) {
            SetErrorStatus(s, 1);
            return -1;
        }
        // A status of another command is the one before's, left over: this
        // command has not started yet.
        const bool ours = std::lround(std::floor(status / 100.0)) == command;
        state = ours ? static_cast<int>(std::lround(status - 100.0 * command)) : kRunning;
        if (state == kRunning) {
            s.StatusText = "Waiting ECD calibration command to complete....." +
                           Str(std::floor(s.Countdown)) + " sec.";
            continue;
        }
        if (state >= kFirstErrorState && state <= kLastErrorState && command >= 1 &&
            command <= kLastCheckedCommand) {
            s.StatusText = "Error executing ECD calibration command:" + Str(command) + " returned error code" +
                           Str(state);
            return -1;
        }
        return 0;
    }
}

int CalibrateEcdCell(ProcedureRun& run, workbook::DetectorReportRecord& record) {
    if (!run.session.UseFactoryMeters)
        return 0;
    const SourceOffAtEnd sourceOff(run);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (!PrepareCell(run))
            return -1;
        switch (CalibrationPass(run)) {
        case Attempt::Done:
            record.AdValid = true;
            return 0;
        case Attempt::Failed:
            return -1;
        case Attempt::CommandFailed:
            break;
        }
    }
    return -1;
}

int ValidateEcdCell(ProcedureRun& run, workbook::DetectorReportRecord& record) {
    if (!run.session.UseFactoryMeters)
        return 0;
    const SourceOffAtEnd sourceOff(run);
    if (!PrepareCell(run))
        return -1;
    auto& ad = record.Ad;
    record.AdValid = false;
    for (int p = 1; p <= static_cast<int>(std::size(kCellPoints)); ++p) {
        const CellPoint& point = kCellPoints[p - 1];
        ad.Set[p] = static_cast<float>(point.startCurrent);
        ad.ExpectedFrequency[p] = static_cast<float>(point.target);
        ad.Limit[p] = static_cast<float>(point.limit);
    }
    for (int p = 1; p <= static_cast<int>(std::size(kCellPoints)); ++p) {
        const CellPoint& point = kCellPoints[p - 1];
        double current = point.startCurrent;
        double hertz = 0;
        double kilohertz = 0;
        if (SearchCellCurrent(run, point.target - point.halfWindow, point.target + point.halfWindow, current) != 0 ||
            MeasureCellSignal(run, hertz, kilohertz) != 0)
            return -1;
        ad.ExpectedFrequency[p] = static_cast<float>(hertz);
        ad.Level[p] = static_cast<float>(kilohertz);
        ad.Set[p] = static_cast<float>(current);
    }
    record.AdValid = true;
    return 0;
}

}  // namespace benchcal
