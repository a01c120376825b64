/*
 * Runs the A/D procedures point by point. Each point feeds a set value from the bench source,
 * waits for the reading to settle, averages ten readings and switches the output off. The fitting
 * turns the frequencies of points 1 to 7 into a fourth-order polynomial that it writes to the
 * module; the linearity check compares averaged levels with their limits. SourceOutput ties the
 * output to the procedure's scope, and DetectorRun carries the session, ports, profile and record
 * every step shares.
 */
#include "detectors/ad_calibration.h"

#include <cmath>
#include <vector>

#include "bench/current_source.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "detectors/curve_fit.h"
#include "procedures/run_record.h"

namespace benchcal {

namespace {

constexpr double kDesignFrequency = 1'000'000;
constexpr double kHzPerDecade = 500'000;
// A settled frequency farther than this from ExpectedFrequency stops the fitting; at ten times the
// design current the window is 1.5 MHz ± 0.22 MHz.
constexpr double kFrequencyWindow = 220'000;  // Hz a stable point may be off its design
constexpr double kSettleSeconds = 30;
constexpr double kStableSeconds = 90;
constexpr int kStableSamples = 10;
constexpr int kAveraged = 10;
constexpr int kAverageMs = 500;
constexpr int kFitOrder = 4;
// The fitting skips point 0, so points 1 to 7 give seven pairs for the fourth-order fit.
constexpr int kFirstFittedPoint = 1;
constexpr int kPoints = 8;
// A voltage point's set is divided by this before it goes to the source.
constexpr double kMillivoltsPerVolt = 1000;

// The source's output is switched off whatever ends a procedure that
// switched it on.
class SourceOutput {
public:
    explicit SourceOutput(DetectorRun& run) : run_(run) {}
    // Switches off only when Feed ran and no Off followed; a failure here is not reported.
    ~SourceOutput() {
        if (on_) SetSourceOutput(run_.session, run_.ports, false);
    }
    SourceOutput(const SourceOutput&) = delete;
    SourceOutput& operator=(const SourceOutput&) = delete;

    // The point's current (or voltage) fed in.
    bool Feed(const AdProfile& ad, double set) {
        const bool sent = ad.voltage ? SetSourceVoltage(run_.session, run_.ports, set / kMillivoltsPerVolt)
                                     : SetSourceCurrent(run_.session, run_.ports, set);
        // Marked on even when sending failed, so the destructor still switches the output off.
        on_ = true;
        return sent && SetSourceOutput(run_.session, run_.ports, true);
    }
    // False (error 5) when the source could not be told.
    bool Off() {
        // Cleared before asking, so a failed switch-off is reported here once and not tried again
        // by the destructor.
        on_ = false;
        if (SetSourceOutput(run_.session, run_.ports, false)) return true;
        SetErrorStatus(run_.session, 5);
        return false;
    }

private:
    DetectorRun& run_;
    bool on_ = false;
};

bool SourceAnswers(DetectorRun& run) {
    // A failed reset sets error code 5, the same code Off sets.
    if (ResetSource(run.session, run.ports)) return true;
    SetErrorStatus(run.session, 5);
    return false;
}

std::function<bool(double&)> FrequencyReader(DetectorRun& run) {
    return [&run](double& hertz) {
        float reported = 0;
        if (ReadSignalFrequency(run.gc, run.kind, run.side, reported) != 0) {
            SetErrorStatus(run.session, 1);
            return false;
        }
        // The module's figure is ten times the hertz used here: 10000000 becomes 1 MHz.
        hertz = reported / 10.0;
        return true;
    };
}

std::function<bool(double&)> LevelReader(DetectorRun& run) {
    return [&run](double& level) {
        float reported = 0;
        if (ReadSignalLevel(run.gc, run.kind, run.side, reported) != 0) {
            SetErrorStatus(run.session, 1);
            return false;
        }
        level = reported;
        return true;
    };
}

// A level as the status line shows it: cut, not rounded.
std::string CutText(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // The tiny nudge away from zero keeps a value stored just below its decimal from losing a
    // digit. At two decimals, 2.5679 becomes 256.79 + 1e-7, cut to 256 and shown as 2.56; -2.5679
    // likewise gives -2.56.
    return Str(std::trunc(value * scale + std::copysign(1e-7, value)) / scale);
}

// How one procedure reads and shows its quantity.
struct Reading {
    std::function<bool(double&)> read;
    std::function<std::string(double)> text;  // "FID signal frequency:" + the value
    std::string unit;                         // " Hz  "
    std::string timeoutText;                  // + side
};

// Settles and waits until the reading is stable at a point; the last
// stable reading in `stable`.
bool SettlePoint(DetectorRun& run, const Reading& reading, double tolerance, double& stable) {
    const Progress progress = [&reading](double value, int secondsLeft) {
        return reading.text(value) + reading.unit + Str(secondsLeft) + " sec.";
    };
    double value = 0;
    // Watch runs first for kSettleSeconds; only then does the wait with kStableSamples, the
    // point's tolerance and kStableSeconds begin.
    if (!Watch(run, kSettleSeconds, reading.read, progress, value)) return false;
    const SettleResult settled = WaitReading(run, reading.read, {kStableSamples, tolerance, kStableSeconds}, progress,
                                             reading.timeoutText + DetectorSideText(run.side));
    // stable takes the last reading even when the wait ended without settling.
    stable = settled.value;
    return settled.settled();
}

bool AveragePoint(DetectorRun& run, const Reading& reading, double& mean) {
    Session& s = run.session;
    double sum = 0;
    for (int i = 0; i < kAveraged; ++i) {
        double value = 0;
        // Escape is checked before each reading; a failed read has already set its error text.
        if (s.EscPressed || !reading.read(value)) return false;
        s.StatusText = "Averaging.... " + reading.text(value) + reading.unit + Str(i);
        sum += value;
        WaitMs(s, kAverageMs);
    }
    // Ten readings 500 ms apart take about five seconds.
    mean = sum / kAveraged;
    return true;
}

bool FitAndWrite(DetectorRun& run) {
    const auto& ad = run.record.Ad;
    std::vector<double> x;
    std::vector<double> y;
    for (int p = kFirstFittedPoint; p < kPoints; ++p) {
        const AdFitPoint point = FitPointOf(run.profile.ad, ad.ExpectedFrequency[p], ad.MeasuredFrequency[p]);
        x.push_back(point.x);
        y.push_back(point.ratio);
    }
    // An empty result means no polynomial was found, and the fitting stops with its own status
    // text.
    const auto fitted = FitPolynomial(x, y, kFitOrder);
    if (!fitted) {
        run.session.StatusText = "The A/D points do not determine the polynomial on " + DetectorSideText(run.side);
        return false;
    }
    AdPolynomial coefficients{};
    for (int i = 0; i < kAdCoefficientCount; ++i) coefficients[i] = static_cast<float>((*fitted)[i]);
    // The record keeps the new coefficients even when the module write below fails.
    run.record.Ad.Coefficients = coefficients;
    if (WriteAdPolynomial(run.gc, run.kind, run.side, coefficients) == 0) {
        if (run.figures) run.figures->Polynomial("signal", std::vector<double>(fitted->begin(), fitted->end()));
        return true;
    }
    SetErrorStatus(run.session, 1);
    return false;
}

int FittingSteps(DetectorRun& run, SourceOutput& source) {
    Session& s = run.session;
    const AdProfile& ad = run.profile.ad;
    const std::string& name = run.profile.name;
    const Reading frequency{FrequencyReader(run), [name](double f) { return name + " signal frequency:" + Str(f); },
                            " Hz  ", "Timeout waiting frequency stability on "};
    for (int p = kFirstFittedPoint; p < kPoints; ++p) {
        const AdPoint& point = ad.points[p];
        const double expected = ExpectedFrequency(ad, point.set);
        double stable = 0;
        double mean = 0;
        if (!source.Feed(ad, point.set) || !SettlePoint(run, frequency, point.fitTolerance, stable)) return -1;
        // Judged on the stable reading; the recorded frequency is the average taken afterwards.
        if (std::fabs(stable - expected) > kFrequencyWindow) {
            s.StatusText = "Something wrong on frequency read on " + DetectorSideText(run.side);
            return -1;
        }
        if (!AveragePoint(run, frequency, mean)) return -1;
        auto& record = run.record.Ad;
        record.Set[p] = static_cast<float>(point.set);
        record.ExpectedFrequency[p] = static_cast<float>(expected);
        record.MeasuredFrequency[p] = static_cast<float>(mean);
        // The ratio uses the averaged frequency, the same value FitAndWrite reads back from the
        // record.
        record.Ratio[p] = static_cast<float>(FitPointOf(ad, expected, mean).ratio);
        if (!source.Off()) return -1;
    }
    if (!FitAndWrite(run)) return -1;
    // AdValid is set only once the polynomial is in the module.
    run.record.AdValid = true;
    return 0;
}

// What the module holds for its conversion: the polynomial, or the voltage
// input's offset and scale.
bool ReadConversion(DetectorRun& run) {
    auto& coefficients = run.record.Ad.Coefficients;
    // A voltage input holds an offset and a scale, kept in coefficients 0 and 1; the other
    // coefficients stay as they were.
    if (run.profile.ad.voltage) {
        float offset = 0;
        float scale = 0;
        // The scale is only asked for once the offset was read.
        if (ReadAdOffset(run.gc, run.side, offset) == 0 && ReadAdScale(run.gc, run.side, scale) == 0) {
            coefficients[0] = offset;
            coefficients[1] = scale;
            return true;
        }
    } else {
        AdPolynomial polynomial{};
        if (ReadAdPolynomial(run.gc, run.kind, run.side, polynomial) == 0) {
            coefficients = polynomial;
            return true;
        }
    }
    SetErrorStatus(run.session, 1);
    return false;
}

int LinearitySteps(DetectorRun& run, SourceOutput& source) {
    const AdProfile& ad = run.profile.ad;
    const Reading level{LevelReader(run),
                        [name = run.profile.name, decimals = ad.levelDecimals](double v) {
                            return name + " signal Level:" + CutText(v, decimals);
                        },
                        ad.levelUnit, "Timeout waiting Level stability on "};
    bool passed = true;
    for (int p = 0; p < kPoints; ++p) {
        const AdPoint& point = ad.points[p];
        // A point with set 0 is skipped, and its record cells keep what they held.
        if (point.set == 0) continue;
        double stable = 0;
        double mean = 0;
        if (!source.Feed(ad, point.set) || !SettlePoint(run, level, point.levelTolerance, stable) ||
            !AveragePoint(run, level, mean))
            return -1;
        auto& record = run.record.Ad;
        record.Set[p] = static_cast<float>(point.set);
        record.Limit[p] = static_cast<float>(point.limit);
        record.Level[p] = static_cast<float>(mean);
        // The verdict and the report's marks both judge the averaged level.
        passed = passed && LevelWithinLimit(ad, point, mean);
        if (!source.Off()) return -1;
    }
    // Stored only when every point was measured; an early return leaves the false set at the start
    // of CheckAdLinearity.
    run.record.LinearityPassed = passed;
    run.record.AdValid = true;
    return 0;
}

}  // namespace

double ExpectedFrequency(const AdProfile& ad, double current) {
    // Ten times the design current gives 1,000,000 + 500,000 × 1 = 1.5 MHz, and a tenth of it
    // gives 0.5 MHz.
    return kDesignFrequency + kHzPerDecade * std::log10(current / ad.designCurrent);
}

AdFitPoint FitPointOf(const AdProfile& ad, double expected, double measured) {
    // x is in MHz. Expected 1.5 MHz and measured 1.48 MHz give a ratio of about 1.0135, with x
    // 1.5, or 1.48 when the kind fits on measured.
    return {(ad.fitOnMeasured ? measured : expected) / kDesignFrequency, expected / measured};
}

bool LevelWithinLimit(const AdProfile& ad, const AdPoint& point, double level) {
    // With set 100, levelPerSet 0.5 and limit 1, a level from 49 to 51 passes.
    return std::fabs(level - point.set * ad.levelPerSet) <= point.limit;
}

int CalibrateAdFitting(DetectorRun& run) {
    Session& s = run.session;
    s.StatusText = "Initializing for A/D calibration....";
    if (!SwitchJig(run, jig_route::kDetectorSignal)) return -1;
    s.StatusText = "Waiting signal stability....";
    if (!SourceAnswers(run)) return -1;
    // Built only after the source answered, so every early return from the steps passes through
    // its destructor.
    SourceOutput source(run);
    return FittingSteps(run, source);
}

int CheckAdLinearity(DetectorRun& run) {
    Session& s = run.session;
    // Cleared first so every failure path reports the check as not passed.
    run.record.LinearityPassed = false;
    s.StatusText = "Initializing for A/D Linearity....";
    if (!SwitchJig(run, jig_route::kDetectorSignal)) return -1;
    s.StatusText = "Waiting signal stability....";
    // The module's current conversion goes into the record before any point is fed.
    if (!ReadConversion(run) || !SourceAnswers(run)) return -1;
    SourceOutput source(run);
    return LinearitySteps(run, source);
}

}  // namespace benchcal
