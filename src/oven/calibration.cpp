/*
 * Runs the oven board's two factory procedures: the full calibration, which needs the external
 * calibration meter, and the operator-guided temperature offset adjustment. Each procedure first
 * reads and keeps the board settings it will change in a BoardGuard, then writes its starting
 * values. It then drives set-points and waits for the temperature to settle. Any early return arms
 * the guard's restore, which sets a safe set-point and writes the kept settings back. The
 * calibration steps six set-points, corrects the low point after step 3 and the high point after
 * step 6, and repeats until both points are within tolerance or the pass limit is reached.
 */
#include "oven/calibration.h"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "bench/pcl_meter.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "core/settle.h"
#include "oven/oven_commands.h"
#include "oven/oven_report.h"

namespace benchcal {

namespace {

constexpr char kDegrees[] = "\xBA" "C";
// Largest allowed gap between the board's reading and the meter's at any step, in degrees.
constexpr float kMaxDisagreement = 7;
// One correction count per 0.0125 degree of error, used for the low-point pair.
constexpr double kOffsetStep = 0.0125;
// Correction counts per degree of error, used for the high-point pair.
constexpr double kGainUnits = 12.5;
constexpr double kCalibrationSeconds = 400;
constexpr int kCalibrationSamples = 20;
constexpr double kCalibrationTolerance = 0.3;
constexpr int kOffsetSamples = 30;
constexpr double kOffsetTolerance = 0.2;
constexpr double kOffsetFirstSeconds = 300, kOffsetSecondSeconds = 180;
constexpr double kBand = 10;
constexpr int kStartPauseMs = 500;
// Step indices: 2 is the low point, where the low correction is decided, and 5 is the high point.
// Steps start again at 3 when only the high point needs redoing.
constexpr int kLowDone = 2, kHighFirst = 3, kLast = 5;

// A board setting the procedures change: how to read it and write it.
struct BoardSetting {
    int readCode;  // 0: the control state, 1: the temperature offset, else a parameter
    double value = 0;
};

constexpr int kControlState = 0, kOffset = 1;

// Returns the board's status, with 0 meaning success; the readers below treat any other value as a
// communication failure.
int ReadSetting(Instrument& gc, int readCode, float& value) {
    if (readCode == kControlState)
        return ReadOvenControlState(gc, value);
    if (readCode == kOffset)
        return ReadOvenTOffset(gc, value);
    return ReadOvenParameter(gc, readCode, value);
}

int WriteSetting(Instrument& gc, int readCode, double value) {
    if (readCode == kControlState)
        return SetOvenControlState(gc, value);
    if (readCode == kOffset)
        return SetOvenTOffset(gc, value);
    // A parameter is written at the code one above the one it is read from. For example, 0x1E is
    // read at 0x1E and written at 0x1F, and 0x28 is written at 0x29, the codes the correction
    // pairs use.
    return SetOvenParameter(gc, readCode + 1, value);
}

// The board as a run found it. A run that stops early writes it back and
// sets the oven to a safe set-point, so that no half-corrected board and no
// oven at 300 °C is left behind.
class BoardGuard {
public:
    explicit BoardGuard(OvenRun& run) : run_(run) {}
    ~BoardGuard() {
        if (armed_)
            Restore();
    }
    BoardGuard(const BoardGuard&) = delete;
    BoardGuard& operator=(const BoardGuard&) = delete;

    // Reads the settings the run will change; false (communication error)
    // when the board does not answer, before anything was changed.
    bool Keep(std::initializer_list<int> readCodes) {
        for (const int code : readCodes) {
            float value = 0;
            if (ReadSetting(run_.gc, code, value) != 0) {
                SetErrorStatus(run_.session, 1);
                return false;
            }
            kept_.push_back({code, value});
        }
        armed_ = true;
        return true;
    }
    void Release() { armed_ = false; }

private:
    void Restore() {
        Session& s = run_.session;
        const std::string text = s.StatusText;
        std::string told;
        // When the safe set-point cannot be written, no kept setting is written back either, and
        // the operator is told to switch the oven off.
        if (SetOvenSetPointT(run_.gc, kSafeOvenSetpoint) != 0) {
            told = "The oven could not be set to a safe temperature: it may still be hot and its board\r"
                   "half calibrated. Please switch the oven off and check the connection.";
        } else {
            bool restored = true;
            for (const BoardSetting& setting : kept_)
                restored = WriteSetting(run_.gc, setting.readCode, setting.value) == 0 && restored;
            told = "The procedure stopped: the oven was set to" + Str(kSafeOvenSetpoint) + " " + kDegrees +
                   (restored ? " and its board settings were put back as they were."
                             : ",\rbut some of its board settings could not be put back.");
        }
        // Puts back the status text the run left, since the writes above may have changed it, so
        // the stopping reason stays shown after the message.
        s.StatusText = text;
        s.op.Ask({told, s.ModeTitle, Buttons::Ok, Icon::Exclamation});
    }

    OvenRun& run_;
    std::vector<BoardSetting> kept_;
    bool armed_ = false;
};

// The writes before a run, in order; the first the board does not confirm
// ends it with the communication error.
struct SettingWrite {
    int readCode;
    double value;
};
// Writes in the given order and stops at the first failure, leaving later settings unwritten. The
// guard restores the settings that were written.
bool WriteSettings(OvenRun& run, std::initializer_list<SettingWrite> writes) {
    for (const SettingWrite& w : writes)
        if (WriteSetting(run.gc, w.readCode, w.value) != 0) {
            SetErrorStatus(run.session, 1);
            return false;
        }
    return true;
}

// The set-point approached from a tenth below, as the board wants it.
bool SetSetpoint(OvenRun& run, double celsius) {
    // For example, 300 is written as 299.9 and then 300. If the first write fails, the second is
    // not attempted.
    if (SetOvenSetPointT(run.gc, celsius - 0.1) == 0 && SetOvenSetPointT(run.gc, celsius) == 0)
        return true;
    SetErrorStatus(run.session, 1);
    return false;
}

bool ReadBoard(OvenRun& run, float& celsius) {
    if (ReadOvenActualT(run.gc, celsius) == 0)
        return true;
    SetErrorStatus(run.session, 1);
    return false;
}

bool ReadMeter(OvenRun& run, double& celsius) {
    if (ReadOvenCalibrationMeter(run.session, run.ports, celsius))
        return true;
    SetErrorStatus(run.session, 6);
    return false;
}

// A run that returned false must not be reported as finished, so a Finished outcome read from the
// session becomes Failed.
Outcome Stopped(const Session& s) {
    Outcome outcome = OutcomeOf(s);
    if (outcome.end == Outcome::End::Finished)
        outcome.end = Outcome::End::Failed;
    return outcome;
}

// For example, 1530 seconds gives "25.5 (min.)".
std::string Minutes(double seconds) { return FormatNumber(seconds / 60, "###0.0") + " (min.)"; }

class Calibration {
public:
    Calibration(OvenRun& run, OvenCalibrationRecord& record) : run_(run), r_(record), elapsed_(run.session) {}

    bool Run(const std::string& serial) {
        Session& s = run_.session;
        s.StatusText = "Setting initial parameters....";
        WaitMs(s, kStartPauseMs);
        // Cleared so that the meter check below shows only this attempt's error.
        s.MeterErrorText.clear();
        // The meter is checked before the guard is created, so a run without the meter changes
        // nothing on the board.
        if (!MeterPresent())
            return false;
        BoardGuard guard(run_);
        // Keeps the control state, the offset and eight parameters, among them the read codes of
        // both correction pairs, so Restore also undoes any correction.
        if (!guard.Keep({kControlState, kOffset, 0x2C, 0x14, 0x20, 0x28, 0x1E, 0x26, 0x2A, 0x24}))
            return false;
        // The control state is written twice: first and again after the offset and 0x2C. The
        // correction pairs start at 0 (low) and 10000 (high).
        if (!WriteSettings(run_, {{kControlState, 1}, {kOffset, 0}, {0x2C, 0}, {kControlState, 1}, {0x14, 0},
                                  {0x20, 0}, {0x28, 10000}, {0x1E, 0}, {0x26, 10000}, {0x2A, 10000}, {0x24, 0}}))
            return false;
        s.StatusText = "Waiting temperature stability of the module.";
        if (!Passes() || !Finish())
            return false;
        // Released only after Finish, so a failed report delivery leaves the corrected board in
        // place.
        guard.Release();
        return Report(serial);
    }

private:
    bool MeterPresent() {
        double unused = 0;
        if (ReadOvenCalibrationMeter(run_.session, run_.ports, unused))
            return true;
        Session& s = run_.session;
        // MeterErrorText holds the error from the failed meter read just before.
        s.op.Ask({"The full 'Oven calibration' is provided only as Factory function\r\n"
                  "It requires a special Temperature meter directly connected to\r\n"
                  "the PC as test fixture. This function can't be used without.\r\r" +
                      s.MeterErrorText,
                  s.ModeTitle, Buttons::Ok, Icon::Critical});
        SetErrorStatus(s, 6);
        return false;
    }

    // Both comparisons are strict, so a difference exactly equal to the tolerance is neither
    // within nor beyond.
    static bool Within(float set, float read) { return std::fabs(set - read) < kOvenTolerance; }
    static bool Beyond(float set, float read) { return std::fabs(set - read) > kOvenTolerance; }
    bool LowWithin() const { return Within(r_.TSet[2], r_.TAct[2]) && Within(r_.TSet[2], r_.TExtAct[2]); }
    bool LowBeyond() const { return Beyond(r_.TSet[2], r_.TAct[2]) || Beyond(r_.TSet[2], r_.TExtAct[2]); }
    bool HighWithin() const { return Within(r_.TSet[5], r_.TAct[5]) && Within(r_.TSet[5], r_.TExtAct[5]); }
    bool HighBeyond() const { return Beyond(r_.TSet[5], r_.TAct[5]) || Beyond(r_.TSet[5], r_.TExtAct[5]); }

    // The steps until the board is within tolerance at both points; a board
    // that gets there within kMaxOvenPasses evaluations at 300 °C.
    bool Passes() {
        int i = 0;
        bool lowRedone = false;
        int evaluations = 0;
        for (;;) {
            // Each step's readings must agree before the step is accepted. Verify's re-measurement
            // skips this check.
            if (!Measure(i) || !Agree(i))
                return false;
            if (i == kLowDone && !LowWithin()) {
                CorrectLowPoint(c_, r_);
                if (!WritePair(0x1F, c_.c1F, c_.c21))
                    return false;
                // The low point is corrected and re-stepped from step 1 at most once per pass. On
                // a second failure the new correction is kept and the steps go on to the high
                // point.
                if (!lowRedone) {
                    lowRedone = true;
                    i = 0;
                    continue;
                }
            }
            if (i < kLast) {
                ++i;
                continue;
            }
            bool redoHigh = false;
            // When both points are within tolerance, steps 1 to 3 are measured again. The pass
            // succeeds only if the low and high points are then not beyond tolerance.
            if (HighWithin() && LowWithin()) {
                if (!Verify())
                    return false;
                if (!HighBeyond() && !LowBeyond())
                    return true;
            } else {
                CorrectHighPoint(c_, r_);
                if (!WritePair(0x27, c_.c27, c_.c29))
                    return false;
                // When the low point still holds, only steps 4 to 6 are redone, and lowRedone is
                // set so no low correction runs. Otherwise the next pass starts at step 1 with a
                // low redo allowed.
                redoHigh = !LowBeyond();
            }
            // Counts passes that reach step 6, including a failed verification. Only reaching the
            // limit sets the status text; no error status is set.
            if (++evaluations >= kMaxOvenPasses) {
                run_.session.StatusText = "Error, the Oven board does not converge: not within" +
                                          Str(kOvenTolerance) + " " + kDegrees + " after" +
                                          Str(kMaxOvenPasses) + " passes.";
                return false;
            }
            i = redoHigh ? kHighFirst : 0;
            lowRedone = redoHigh;
        }
    }

    // A correction pair: 1F and 21, or 27 and 29.
    bool WritePair(int firstCode, int first, int second) {
        // The second code of the pair is always the first plus 2.
        if (SetOvenParameter(run_.gc, firstCode, first) == 0 && SetOvenParameter(run_.gc, firstCode + 2, second) == 0)
            return true;
        SetErrorStatus(run_.session, 1);
        return false;
    }

    // Steps 1 to 3 again, measured only.
    bool Verify() {
        for (int i = 0; i <= kLowDone; ++i)
            if (!Measure(i))
                return false;
        return true;
    }

    bool Agree(int i) {
        if (std::fabs(r_.TAct[i] - r_.TExtAct[i]) <= kMaxDisagreement)
            return true;
        run_.session.StatusText =
            "Error, the External T temperature differes too much from internal Oven T read. Max allowed:" +
            Str(kMaxDisagreement) + " " + kDegrees + "\r\nOven PCBA h/w error or external T sensor misspositioned.";
        return false;
    }

    // One step: the set-point, the wait until the meter is stable, and the
    // step's readings.
    bool Measure(int i) {
        Session& s = run_.session;
        const float set = r_.TSet[i];
        if (!SetSetpoint(run_, set))
            return false;
        if (run_.trace)
            run_.trace->Mark(elapsed_.Seconds(), "Step " + std::to_string(i + 1));
        float board = 0;
        SettleSpec spec;
        spec.samples = kCalibrationSamples;
        spec.tolerance = kCalibrationTolerance;
        spec.timeoutSeconds = kCalibrationSeconds;
        spec.timeoutText = "Timeout waiting temperature stability on Oven temperature";
        // The meter value is the settle sample. board is kept only for the progress text and the
        // trace.
        spec.read = [&](double& meter) {
            if (!ReadBoard(run_, board) || !ReadMeter(run_, meter))
                return false;
            if (run_.trace)
                run_.trace->Add(elapsed_.Seconds(), set, board, meter);
            return true;
        };
        spec.progress = [&](double meter, int secondsLeft) {
            return "Step:" + Str(i + 1) + "  " + Str(secondsLeft) + " sec. - Act. Ext. Oven temp.: " +
                   FormatNumber(meter, "##0.00") + " " + kDegrees + " - Setpoint temp.: " +
                   FormatNumber(set, "##0.00") + " " + kDegrees + " - Act. Int. Oven temp.: " +
                   FormatNumber(board, "###0.00") + " " + kDegrees;
        };
        // Counts settle waits over the whole run, across repeated passes.
        ++r_.waits;
        if (!WaitUntilStable(s, spec).settled())
            return false;
        double meter = 0;
        // The step's readings are taken once more after settling, rather than taken from the last
        // settle sample.
        if (!ReadBoard(run_, r_.TAct[i]) || !ReadMeter(run_, meter))
            return false;
        r_.TExtAct[i] = static_cast<float>(meter);
        // Raw parameters 0x18 and 0x19 are kept per step for the report.
        if (ReadOvenParameter(run_.gc, 0x18, r_.raw18[i]) != 0 || ReadOvenParameter(run_.gc, 0x19, r_.raw19[i]) != 0) {
            SetErrorStatus(s, 1);
            return false;
        }
        return true;
    }

    bool Finish() {
        Session& s = run_.session;
        // Returns the oven to step 1's set-point. The time is measured after that, and the
        // set-point is then written once more, without the tenth below.
        if (!SetSetpoint(run_, r_.TSet[0]))
            return false;
        totTime_ = Minutes(elapsed_.Seconds());
        s.StatusText = "Finished.  Time for calibration: " + totTime_;
        if (SetOvenSetPointT(run_.gc, r_.TSet[0]) != 0) {
            SetErrorStatus(s, 1);
            return false;
        }
        return true;
    }

    bool Report(const std::string& serial) {
        return run_.report.Deliver(OvenCalibrationReport(run_.session, totTime_, serial, r_, kOvenTolerance)) == 0;
    }

    OvenRun& run_;
    OvenCalibrationRecord& r_;
    OvenCorrections c_;
    Elapsed elapsed_;
    std::string totTime_;
};

// The operator's entries of the offset adjustment; false on Cancel.
bool AskValue(Session& s, ValueRequest request, double& value) {
    // Every entry is unitless and at most 8 characters long. The caller's range and labels are
    // used as given.
    request.unit = "";
    request.maxLength = 8;
    const ValueReply reply = s.op.EnterValue(request);
    if (!reply.accepted)
        return false;
    value = reply.value;
    return true;
}

class OffsetAdjustment {
public:
    explicit OffsetAdjustment(OvenRun& run) : run_(run), elapsed_(run.session) {}

    Outcome Run() {
        Session& s = run_.session;
        double T = 0;
        // Cancelling here happens before any board setting is read or written, so the outcome is
        // built directly instead of from the session.
        if (!AskValue(s, {.initial = "70", .caption = "Temperature to calibrate",
                          .generalLabel = "Please enter the temperature you want to calibrate",
                          .inputLabel = std::string("Temperature (") + kDegrees + "):", .min = 40, .max = 350},
                      T))
            return {Outcome::End::Stopped, 0, "Cancelled by the user"};
        BoardGuard guard(run_);
        if (!guard.Keep({kControlState, kOffset, 0x2C, 0x14}) ||
            !WriteSettings(run_, {{kControlState, 1}, {kOffset, 0}, {0x2C, 0}, {0x14, 0}}) ||
            !SetSetpoint(run_, T))
            return Stopped(s);
        s.StatusText = "Waiting temperature stability of the module.";
        double reading = 0;
        if (!Settle(T, kOffsetFirstSeconds, reading))
            return Stopped(s);
        // For example, T 70 accepts a settled reading from 60 to 80. The operator's entry below is
        // limited to the same band.
        if (reading < T - kBand || reading > T + kBand) {
            s.StatusText = "The temperature control of Oven Oven is not regulating or cool down too long.";
            return Stopped(s);
        }
        double M = 0;
        if (!AskValue(s, {.initial = PlainNumber(T), .caption = "Actual Temperature Read",
                          .generalLabel = "Please enter the temperature you measure with external T meter.",
                          .inputLabel = std::string("Temperature (") + kDegrees + "):", .min = T - kBand,
                          .max = T + kBand},
                      M)) {
            s.StatusText = "Cancelled by the user";
            return Stopped(s);
        }
        const double offset = OvenOffsetFor(T, M);
        s.StatusText = "T Offset value = " + Str(offset) + " " + kDegrees;
        // The set-point moves by the offset just computed, and the board then settles again at it
        // with the offset written.
        T += offset;
        if (!WriteSettings(run_, {{kOffset, offset}}) || !SetSetpoint(run_, T) ||
            !Settle(T, kOffsetSecondSeconds, reading))
            return Stopped(s);
        // Status 10 is the same code a finished calibration reports.
        guard.Release();
        SetErrorStatus(s, 10);
        return OutcomeOf(s);
    }

private:
    bool Settle(double setpoint, double seconds, double& reading) {
        SettleSpec spec;
        spec.samples = kOffsetSamples;
        spec.tolerance = kOffsetTolerance;
        spec.timeoutSeconds = seconds;
        spec.timeoutText = "Timeout waiting temperature stability on Oven modules";
        spec.read = [&](double& value) {
            float board = 0;
            if (!ReadBoard(run_, board))
                return false;
            value = board;
            if (run_.trace)
                run_.trace->Add(elapsed_.Seconds(), setpoint, value);
            return true;
        };
        spec.progress = [setpoint](double value, int secondsLeft) {
            return "Act. Oven temp.: " + FormatNumber(value, "##0.00") + " " + kDegrees + " -" + Str(secondsLeft) +
                   " sec. Setpoint temp:" + FormatNumber(setpoint, "##0.00") + " " + kDegrees;
        };
        const SettleResult result = WaitUntilStable(run_.session, spec);
        // The last reading is passed back even on timeout, but callers use it only after settling.
        reading = result.value;
        return result.settled();
    }

    OvenRun& run_;
    Elapsed elapsed_;
};

// What the history keeps of a calibration: each step's set-point and what
// the board and the meter read.
void NoteSteps(const OvenCalibrationRecord& r, RunNotes& notes) {
    std::vector<RunFigures::Point> points;
    // One point per set-point, written even when the run stopped, so unmeasured steps carry
    // whatever the record held.
    for (std::size_t i = 0; i < r.TSet.size(); ++i)
        points.push_back({r.TSet[i], r.TAct[i], r.TExtAct[i]});
    notes.figures.Points("oven", points);
}

}  // namespace

void CorrectLowPoint(OvenCorrections& c, const OvenCalibrationRecord& r) {
    // Compares step 3's meter reading with step 1's set-point. For example, a meter reading 0.05
    // above lowers c1F by 4 counts. c21 moves by the board-minus-meter gap at step 3, in the same
    // units.
    c.c1F = static_cast<int>(c.c1F - Int((r.TExtAct[2] - r.TSet[0]) / kOffsetStep));
    c.c21 = static_cast<int>(c.c21 - Int((r.TAct[2] - r.TExtAct[2]) / kOffsetStep));
}

void CorrectHighPoint(OvenCorrections& c, const OvenCalibrationRecord& r) {
    const float set = r.TSet[5];
    // For example, set-point 300 with the meter at 299.2 gives 0.8 × 12.5 = 10, so c27 rises by
    // 10. c29 falls by those 10 and rises by the board's own error times 12.5.
    c.c27 = static_cast<int>(Int(c.c27 + (set - r.TExtAct[5]) * kGainUnits));
    c.c29 = static_cast<int>(Int(c.c29 - (set - r.TExtAct[5]) * kGainUnits + (set - r.TAct[5]) * kGainUnits));
}

Outcome CalibOven(OvenRun& run, const std::string& serial, OvenCalibrationRecord& record) {
    return RunOvenRecorded(run, "oven calibration", serial, OvenCalibrationReportName(serial),
                           [&](OvenRun& noted, RunNotes& notes) {
                               Outcome outcome;
                               {
                                   Calibration calibration(noted, record);
                                   outcome = calibration.Run(serial)
                                                 ? Outcome{Outcome::End::Finished, 10, noted.session.StatusText}
                                                 : Stopped(noted.session);
                               }
                               NoteSteps(record, notes);
                               return outcome;
                           });
}

double OvenOffsetFor(double T, double M) {
    // Single precision, as the entry arrives.
    const float difference = static_cast<float>(T) - static_cast<float>(M);
    // Rounds the difference to tenths and negates it. For example, T 70 and M 68.7 give 13.5,
    // which becomes 13 tenths, so the offset is -1.3.
    return Int(difference * 10.0 + 0.5) / -10;
}

Outcome AdjustOvenTemperatureOffset(OvenRun& run) {
    // The offset run has no serial number and no report name.
    return RunOvenRecorded(run, "oven offset", "", "",
                           [](OvenRun& noted, RunNotes&) { return OffsetAdjustment(noted).Run(); });
}

}  // namespace benchcal
