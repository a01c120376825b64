#pragma once
// What the oven procedures work with: the session, the instrument, the
// oven meter's port, where the report goes, and the trace a window plots.
// Time in an oven run is counted from its start and counts on across
// midnight.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "procedures/outcome.h"
#include "procedures/report_sink.h"
#include "procedures/run_record.h"

namespace benchcal {

class Instrument;
class MeterPorts;
struct Session;

// Seconds since a start on the session's clock; a turn of the day counts on.
class Elapsed {
public:
    explicit Elapsed(Session& session);
    double Seconds();

private:
    Session& session_;
    double last_;
    double seconds_ = 0;
};

// The readings of a run against its time, for the plot: the oven as the
// board and as the meter read it, the heater power, the set-point, and the
// marks where each phase began.
struct OvenTrace {
    using Points = std::vector<std::pair<double, double>>;
    Points board, meter, power, setpoint;
    std::vector<std::pair<double, std::string>> marks;

    void Clear() { *this = {}; }
    void Mark(double t, std::string phase) { marks.emplace_back(t, std::move(phase)); }
    // One sample; a set-point line steps where the set-point changed, and
    // the power line has a gap (NaN) where the power was not read.
    void Add(double t, double setpointC, std::optional<double> boardC, std::optional<double> meterC = {},
             std::optional<double> powerPercent = {});
};

struct OvenRun {
    Session& session;
    Instrument& gc;
    MeterPorts& ports;
    ReportSink& report;
    OvenTrace* trace = nullptr;  // null: nobody plots
    RunRecorder* recorder = nullptr;  // the results history; null: nothing recorded
};

// Runs one of the oven's procedures as one entry of the run's recorder at
// the "Oven" position (see RunRecordedAs): serial is the module's, or the
// instrument's when empty; reportName names the files it writes, "" for
// none. body runs with the run whose report sink notes the verdict.
Outcome RunOvenRecorded(OvenRun& run, const std::string& procedure, const std::string& serial,
                        const std::string& reportName, const std::function<Outcome(OvenRun&, RunNotes&)>& body);

// The set-point a run that stops early leaves the oven at.
inline constexpr double kSafeOvenSetpoint = 50;

}  // namespace benchcal
