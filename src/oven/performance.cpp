#include "oven/performance.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "core/settle.h"
#include "core/stability.h"
#include "oven/oven_board.h"
#include "oven/oven_report.h"
#include "oven/result_file.h"

namespace benchcal {

namespace {

constexpr char kDegrees[] = "\xBA" "C";
constexpr char kTimeoutText[] =
    "Timeout waiting temperature stability on Oven Performances (check max oven temp.)";
constexpr char kRegulationText[] =
    "The temperature control of Oven Oven Performances is not regulating or cool down too long.";
constexpr char kSetpointErrorText[] = "Error setting Oven temperature, Check Max Oven Temperature";
constexpr char kWaitingText[] = "Waiting temperature stability of the module.";

constexpr double kWaitSeconds = 600;
constexpr int kSettleSamples = 30;
constexpr double kSettleTolerance = 0.2;
constexpr double kPower50Seconds = 120;
constexpr int kPowerSamples = 20;
constexpr double kPowerTolerance = 3;
constexpr double kObserveSeconds = 180;
constexpr double kSettleBand = 10, kTimedBand = 20;
// A regulated oven approaches its set-point from below and may hold it a
// tenth or two under by its own reading: that counts as there.
constexpr double kAtSetpoint = 0.5;
constexpr double kLowMainsBelow = 160;
constexpr int kSampleMs = 500;

std::string W(double t, int secondsLeft, double sp) {
    return "Act. Oven temp.: " + FormatNumber(t, "##0.00") + " " + kDegrees + " -" + Str(secondsLeft) +
           " sec. Setpoint temp:" + FormatNumber(sp, "##0.00") + " " + kDegrees;
}

std::string WithoutBlank(std::string text) {
    if (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    return text;
}

// Where a reading went across a threshold: between the sample before and the
// one at or past it, in proportion, so that the time is the oven's and not
// the sampling's.
double Crossing(double t0, double v0, double t1, double v1, double threshold) {
    if (v0 == v1)
        return t1;
    return t0 + (t1 - t0) * std::clamp((v0 - threshold) / (v0 - v1), 0.0, 1.0);
}

// Whole seconds of a duration, measured to the clock's millisecond.
float WholeSeconds(double seconds) { return static_cast<float>(Int(std::round(std::fabs(seconds) * 1000) / 1000)); }

class Evaluation {
public:
    Evaluation(OvenRun& run, OvenBoard& board, OvenPerformanceRecord& record)
        : run_(run), s_(run.session), board_(board), r_(record), elapsed_(run.session) {}
    ~Evaluation() {
        if (changed_ && !finished_)
            SafeEnd();
    }
    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;

    bool Run(const OvenResultTarget& target) {
        s_.StatusText = "Starting Oven Performance Report....";
        r_.TLowSet = 50;
        r_.THighSet = 350;
        if (!KnowUnit())
            return false;
        const float low = r_.TLowSet, high = r_.THighSet;
        // Settle at 40 and 50 °C, then the power that holds 50 °C.
        if (!Settle(low - 10, "40 " + std::string(kDegrees)) || !Settle(low, "50 " + std::string(kDegrees)))
            return false;
        double power = 0;
        Mark("Power at 50");
        if (!WatchPower(kPower50Seconds, low, false, power))
            return false;
        r_.Pwl50 = static_cast<float>(power);
        // Above 350 °C, then cooling to 50 °C and heating to 350 °C, timed.
        if (!Command(high + 10, high + 10, "Heat"))
            return false;
        s_.StatusText = kWaitingText;
        if (!Chase(high + 10, [&](double t) { return t >= sp_ - kAtSetpoint; }))
            return false;
        Crossings cooling{high, low, false};
        if (!Command(low - 10, low, "Cooling") || !Chase(low, [&](double t) { return t <= sp_; }, &cooling))
            return false;
        MarkTimed(cooling, "Cooling");
        if (!InBand(kTimedBand) || !Command(low - 10, low, "Settle low") ||
            !Chase(low, [&](double t) { return t <= sp_ - 5; }) || !InBand(kSettleBand))
            return false;
        Crossings heating{low, high, true};
        if (!Command(high + 10, high, "Heating"))
            return false;
        s_.StatusText = kWaitingText;
        if (!Chase(high, [&](double t) { return t >= r_.THighSet; }, &heating))
            return false;
        MarkTimed(heating, "Heating");
        if (!InBand(kTimedBand))
            return false;
        // The power that holds 350 °C: once steady, then observed.
        if (!Command(high, high, "Power at 350") || !WatchPower(kWaitSeconds, high, true, power))
            return false;
        Mark("Observe");
        if (!WatchPower(kObserveSeconds, high, false, power))
            return false;
        r_.Pwl350 = static_cast<float>(power);
        if (!Command(low, low, "Back to 50"))
            return false;
        finished_ = true;
        Fill(heating, cooling);
        return Deliver(target);
    }

private:
    // The two time marks of a heating or a cooling: where the readings
    // crossed its first and its last temperature.
    struct Crossings {
        double from, to;
        bool rising;
        std::optional<double> start = std::nullopt, end = std::nullopt;

        bool Past(double value, double threshold) const { return rising ? value >= threshold : value <= threshold; }
        void Note(double t0, double v0, double t1, double v1) {
            if (!start && Past(v1, from))
                start = Past(v0, from) ? t1 : Crossing(t0, v0, t1, v1, from);
            if (start && !end && Past(v1, to))
                end = Past(v0, to) ? t1 : Crossing(t0, v0, t1, v1, to);
        }
        // The chrono text once the time runs.
        std::optional<std::string> Chrono(double now) const {
            if (!start)
                return std::nullopt;
            return std::string(rising ? "   Heating Chrono time:" : "   Cooling chrono time:") +
                   FormatNumber(end.value_or(now) - *start, "###0.0 s");
        }
        float Seconds() const { return start && end ? WholeSeconds(*end - *start) : 0; }
    };

    // The mains voltage and model read when the window opened; a unit that
    // did not give them is asked again, and without them nothing is judged.
    bool KnowUnit() {
        if (!r_.ACMains)
            r_.ACMains = board_.ReadMainsVoltage();
        if (!r_.EModel)
            r_.EModel = board_.ReadEModelFlag();
        if (r_.ACMains && r_.EModel)
            return true;
        SetErrorStatus(s_, 1);
        return false;
    }

    void Mark(const std::string& phase) {
        if (run_.trace)
            run_.trace->Mark(elapsed_.Seconds(), phase);
    }

    // Where the timing of a heating or cooling began and ended.
    void MarkTimed(const Crossings& timed, const std::string& what) {
        if (!run_.trace || !timed.start || !timed.end)
            return;
        run_.trace->Mark(*timed.start, "timed from");
        run_.trace->Mark(*timed.end, what + Str(timed.Seconds()) + " s");
    }

    // Commands the set-point; sp is the one shown.
    bool Command(double celsius, double shown, const std::string& phase) {
        sp_ = shown;
        Mark(phase);
        changed_ = true;
        if (board_.SetBoardOvenTemperature(celsius) == 0)
            return true;
        s_.StatusText = kSetpointErrorText;
        return false;
    }

    // One sample: events, the half second, the oven temperature. A read
    // that fails is not a temperature: the step ends as a communication
    // failure.
    bool Sample(double& t) {
        s_.clock.ProcessEvents();
        WaitMs(s_, kSampleMs);
        const auto reading = board_.ReadBoardOvenTemperature();
        if (!reading) {
            SetErrorStatus(s_, 1);
            return false;
        }
        t = *reading;
        return true;
    }

    bool ReadPower(double& power) {
        const auto reading = board_.ReadBoardOvenPower();
        if (!reading) {
            SetErrorStatus(s_, 1);
            return false;
        }
        power = *reading;
        return true;
    }

    void Trace(std::optional<double> power = {}) {
        if (run_.trace)
            run_.trace->Add(elapsed_.Seconds(), sp_, t_, std::nullopt, power);
    }

    // The countdown of a wait, kept by the wait too where no window runs.
    struct Countdown {
        Session& s;
        double left;
        double last;
        Countdown(Session& session, double seconds)
            : s(session), left(seconds), last(session.clock.SecondsOfDay()) {
            s.Countdown = seconds;
        }
        void Tick() {
            left -= SecondsSince(s, last);
            s.Countdown = std::max(0.0, std::min(s.Countdown, left));
        }
        bool Over() const { return s.Countdown <= 0; }
        int Whole() const { return static_cast<int>(std::floor(s.Countdown)); }
    };

    bool Settle(double celsius, const std::string& phase) {
        if (!Command(celsius, celsius, phase))
            return false;
        s_.StatusText = kWaitingText;
        SettleSpec spec;
        spec.samples = kSettleSamples;
        spec.tolerance = kSettleTolerance;
        spec.timeoutSeconds = kWaitSeconds;
        spec.timeoutText = kTimeoutText;
        spec.read = [&](double& t) {
            if (!Sample(t))
                return false;
            t_ = t;
            Trace();
            return true;
        };
        spec.progress = [&](double t, int secondsLeft) { return W(t, secondsLeft, sp_); };
        if (!WaitUntilStable(s_, spec).settled())
            return false;
        return InBand(kSettleBand);
    }

    bool InBand(double band) {
        if (t_ >= sp_ - band && t_ <= sp_ + band)
            return true;
        s_.StatusText = kRegulationText;
        return false;
    }

    // Samples until the temperature meets `reached`, within the wait's time,
    // timing the crossings when given.
    bool Chase(double shown, const std::function<bool(double)>& reached, Crossings* crossings = nullptr) {
        sp_ = shown;
        Countdown countdown(s_, kWaitSeconds);
        double previous = t_;
        double previousAt = elapsed_.Seconds();
        for (;;) {
            if (s_.EscPressed)
                return false;
            if (countdown.Over()) {
                s_.StatusText = kTimeoutText;
                return false;
            }
            if (!Sample(t_))
                return false;
            countdown.Tick();
            const double now = elapsed_.Seconds();
            Trace();
            s_.StatusText = W(t_, countdown.Whole(), sp_);
            if (crossings) {
                crossings->Note(previousAt, previous, now, t_);
                s_.StatusText += crossings->Chrono(now).value_or("");
            }
            if (reached(t_))
                return true;
            previous = t_;
            previousAt = now;
        }
    }

    // Samples temperature and power for the whole time; with `steady`, ends
    // once the power is stable. power is the last level read.
    bool WatchPower(double seconds, double shown, bool steady, double& power) {
        sp_ = shown;
        Countdown countdown(s_, seconds);
        StabilityWindow window;
        window.Clear(kPowerSamples);
        for (;;) {
            if (s_.EscPressed)
                return false;
            if (countdown.Over())
                return true;
            if (!Sample(t_) || !ReadPower(power))
                return false;
            countdown.Tick();
            Trace(power);
            s_.StatusText = W(t_, countdown.Whole(), sp_) + "   VPL%: " + WithoutBlank(Str(power));
            if (steady && IsStable(s_, power, window, kPowerSamples, kPowerTolerance))
                s_.Countdown = 0;
        }
    }

    void Fill(const Crossings& heating, const Crossings& cooling) {
        r_.TestDate = FormatDate(QDate::currentDate(), "mmmm dd, yyyy");
        r_.Operator = s_.OperatorName;
        r_.TotalEvalTime = FormatNumber(elapsed_.Seconds() / 60, "###0.0") + " (min.)";
        r_.HeatingTime = heating.Seconds();
        r_.CoolingTime = cooling.Seconds();
        ApplyOvenSpecs(r_);
    }

    // The record in the result file first, the data other stations count
    // on, then the report, which a window may keep open a while.
    bool Deliver(const OvenResultTarget& target) {
        const bool passed = JudgeOvenPerformance(r_).Passed();
        const QDate today = QDate::currentDate();
        const double stamp = DaysSince1899(today.year(), today.month(), today.day(),
                                           QTime::currentTime().msecsSinceStartOfDay() / 1000.0);
        const AppendResult appended =
            AppendOvenRecord(target.path, OvenRecordLines(r_, passed, stamp, target.programVersion));
        if (appended.appended)
            r_.AppendedTo = target.path;
        if (!appended.appended || !appended.backedUp) {
            const std::string what = appended.appended ? "\rError making the database file backup"
                                                       : "\rError saving data to database file";
            s_.op.Ask({what + "\r\nplease check the destination folder is accessible.\r\r" + appended.error,
                       "Oven Performance", Buttons::Ok, Icon::Critical});
        }
        const bool reported = run_.report.Deliver(OvenPerformanceReport(r_, target.programVersion)) == 0;
        if (!appended.appended) {
            s_.StatusText = "Error saving data to database file";
            return false;
        }
        if (!reported)
            return false;
        SetErrorStatus(s_, 10);
        return true;
    }

    // A run that stopped early: the oven goes back to a safe set-point and
    // the operator is told, whatever ended the run.
    void SafeEnd() {
        const std::string text = s_.StatusText;
        const bool safe = board_.SetBoardOvenTemperature(kSafeOvenSetpoint) == 0;
        s_.StatusText = text;
        s_.op.Ask({safe ? "The evaluation stopped: the oven was set to" + Str(kSafeOvenSetpoint) + " " + kDegrees + "."
                        : "The evaluation stopped and the oven could not be set to a safe temperature: it may\r"
                          "still be hot. Please switch the oven off and check the connection.",
                   s_.ModeTitle, Buttons::Ok, Icon::Exclamation});
    }

    OvenRun& run_;
    Session& s_;
    OvenBoard& board_;
    OvenPerformanceRecord& r_;
    Elapsed elapsed_;
    double sp_ = 0;  // the set-point shown
    double t_ = 0;   // the last oven temperature
    bool changed_ = false;
    bool finished_ = false;
};

// What the history keeps of an evaluation: the record's values, and the
// shared result file when the record went there.
void NoteEvaluation(const OvenPerformanceRecord& r, RunNotes& notes) {
    const std::pair<std::string, double> values[] = {
        {"HeatingTime", r.HeatingTime}, {"HeatingSpec", r.HeatingSpec}, {"HeatingMargin", r.HeatingMargin},
        {"CoolingTime", r.CoolingTime}, {"CoolingSpec", r.CoolingSpec}, {"CoolingMargin", r.CoolingMargin},
        {"Pwl50", r.Pwl50},             {"Pwl50Spec", r.Pwl50Spec},     {"Pwl50Tol", r.Pwl50Tol},
        {"Pwl350", r.Pwl350},           {"Pwl350Spec", r.Pwl350Spec},   {"Pwl350Tol", r.Pwl350Tol}};
    notes.figures.Values("oven", values);
    if (!r.AppendedTo.empty())
        notes.files.emplace_back("result file", r.AppendedTo);
}

}  // namespace

void ApplyOvenSpecs(OvenPerformanceRecord& r) {
    const bool eModel = r.EModel.value_or(false);
    r.HeatingSpec = eModel ? 300 : 240;
    r.Pwl350Spec = eModel ? 40 : 37;
    if (r.ACMains.value_or(0) < kLowMainsBelow)
        r.HeatingSpec = eModel ? 350 : 360;
    r.CoolingSpec = 180;
    r.Pwl50Spec = 12;
    r.HeatingMargin = 15;
    r.CoolingMargin = 15;
    r.Pwl50Tol = 2;
    r.Pwl350Tol = 5;
}

void ReadOvenUnit(OvenBoard& board, OvenPerformanceRecord& record) {
    record.SerialNumber = board.ReadGcSerialNumber();
    record.ACMains.reset();
    record.EModel.reset();
    if (const auto mains = board.ReadMainsVoltage())
        record.ACMains = static_cast<float>(*mains);
    record.EModel = board.ReadEModelFlag();
}

Outcome EvaluateOvenPerformance(OvenRun& run, OvenBoard& board, OvenPerformanceRecord& record,
                                const OvenResultTarget& target) {
    const auto evaluate = [&](OvenRun& noted, RunNotes& notes) {
        if (noted.trace)
            noted.trace->Clear();
        record.AppendedTo.clear();
        Outcome outcome;
        {
            Evaluation evaluation(noted, board, record);
            const bool delivered = evaluation.Run(target);
            outcome = OutcomeOf(noted.session);
            if (!delivered && outcome.end == Outcome::End::Finished)
                outcome.end = Outcome::End::Failed;
        }
        NoteEvaluation(record, notes);
        return outcome;
    };
    return RunOvenRecorded(run, "oven performance", record.SerialNumber, OvenPerformanceReportName(record.SerialNumber),
                           evaluate);
}

}  // namespace benchcal
