/*
 * Provides the run clock, the trace helpers and the recorded wrapper for the oven procedures.
 * Elapsed sums the steps of the session clock, so midnight does not reset it. OvenTrace caps each
 * line by thinning it. RunOvenRecorded builds a RunRecord for the "Oven" position and hands the
 * body to RunRecordedAs, passing it a copy of the run that uses the sink RunRecordedAs supplies.
 */
#include "oven/oven_run.h"

#include "core/session.h"

#include <cmath>

namespace benchcal {

namespace {

// A plot needs no finer detail than this many points a line over a run.
constexpr std::size_t kMaxPoints = 4000;
// Added when a step comes out negative, meaning the clock passed midnight.
constexpr double kSecondsPerDay = 86400;

void Append(OvenTrace::Points& points, double t, double value) {
    // At 4000 points every other point is kept (indices 0, 2, 4 … leaving 2000), and then the new
    // point is added. Memory stays bounded and the whole run stays on the plot, but points added
    // since the last halving are denser than earlier ones.
    if (points.size() >= kMaxPoints) {
        // Every second point goes, so the whole run stays on the plot.
        OvenTrace::Points kept;
        for (std::size_t i = 0; i < points.size(); i += 2)
            kept.push_back(points[i]);
        points.swap(kept);
    }
    points.emplace_back(t, value);
}

}  // namespace

Elapsed::Elapsed(Session& session) : session_(session), last_(session.clock.SecondsOfDay()) {}

double Elapsed::Seconds() {
    const double now = session_.clock.SecondsOfDay();
    double step = now - last_;
    // For example, last_ 86390 and now 5 give −86385, plus 86400 makes 15 s. A gap of a day or
    // more between calls is lost.
    if (step < 0)
        step += kSecondsPerDay;  // the day turned
    // Moved forward on every call so that each interval is counted once.
    last_ = now;
    seconds_ += step;
    return seconds_;
}

void OvenTrace::Add(double t, double setpointC, std::optional<double> boardC, std::optional<double> meterC,
                    std::optional<double> powerPercent) {
    // On a change, the old value is repeated at the new time so the line steps vertically. A
    // switch from 50 to 350 at t=100 adds (100,50) and then (100,350).
    if (!setpoint.empty() && setpoint.back().second != setpointC)
        Append(setpoint, t, setpoint.back().second);
    Append(setpoint, t, setpointC);
    if (boardC)
        Append(board, t, *boardC);
    if (meterC)
        Append(meter, t, *meterC);
    if (powerPercent)
        Append(power, t, *powerPercent);
    else if (!power.empty() && !std::isnan(power.back().second))
        Append(power, t, std::nan(""));  // not read meanwhile: a gap in the line
}

Outcome RunOvenRecorded(OvenRun& run, const std::string& procedure, const std::string& serial,
                        const std::string& reportName, const std::function<Outcome(OvenRun&, RunNotes&)>& body) {
    RunRecord entry;
    entry.position = "Oven";
    entry.family = "Oven";
    // The instrument is asked for its serial only when there is a recorder and the port is open;
    // otherwise the field is "".
    entry.instrumentSerial =
        run.recorder != nullptr && run.session.CommOpen ? run.recorder->InstrumentSerial(run.gc) : "";
    entry.serial = serial.empty() ? entry.instrumentSerial : serial;
    entry.operatorName = run.session.OperatorName;
    entry.procedure = procedure;
    return RunRecordedAs(run.session, run.recorder, std::move(entry), reportName, run.report,
                         [&](ReportSink& report, RunNotes& notes) {
                             // The copy carries the sink that RunRecordedAs hands in and no
                             // recorder; the session, instrument, ports and trace are the outer
                             // run's.
                             OvenRun noted{run.session, run.gc, run.ports, report, run.trace, nullptr};
                             return body(noted, notes);
                         });
}

}  // namespace benchcal
