// The oven from the command line: the board calibration against the oven
// meter (oven mode's serial port), the temperature offset against readings
// from the answers file, and the performance evaluation with its record in
// the result file. Progress goes to the error stream; the last lines on
// standard output are the final status and the report (and the record).
#include <ostream>

#include "bench/meter_ports.h"
#include "cli/cli_groups.h"
#include "cli/progress_lines.h"
#include "core/numtext.h"
#include "history/results_history.h"
#include "oven/calibration.h"
#include "oven/oven_board.h"
#include "oven/performance.h"
#include "oven/result_file.h"

namespace benchcal::cli {

namespace {

int RunOven(Context& ctx, const Args& args);

constexpr CliCommand kCommands[] = {
    {"oven", "calibrate SERIAL | offset | performance SERIAL [--database FILE]",
     "calibrate the oven board against the oven meter (SERIAL: the cassette's, for the report); adjust the oven "
     "temperature offset to a typed reading; evaluate the oven's heating, cooling and power and append the record "
     "to the result file (FILE, else the one the program folder names)",
     RunOven},
};

// What a run printed last: its status, and the report when one was saved.
int Finish(Context& ctx, const Outcome& outcome, const ReportFile* report) {
    ctx.out << Lines(outcome.text) << "\n";
    const bool made = report != nullptr && report->Made();
    if (made)
        ctx.out << "report: " << (report->Passed() ? "passed " : "failed ") << report->Path() << "\n";
    return outcome.Finished() && (!made || report->Passed()) ? kExitOk : kExitFailed;
}

// A procedure with the busy flag set and its progress printed.
template <typename Procedure>
Outcome Run(Context& ctx, bool& busy, Procedure procedure) {
    Session& s = ctx.session;
    s.EscPressed = false;
    const double started = s.clock.SecondsOfDay();
    Outcome outcome;
    {
        ProgressLines progress(s, ctx.err);
        busy = true;
        outcome = procedure();
        busy = false;
        progress.Flush();
    }
    ctx.err << "procedure time: " << PlainNumber(s.clock.SecondsOfDay() - started) << " s\n";
    return outcome;
}

int Calibrate(Context& ctx, const std::string& serial) {
    Session& s = ctx.session;
    if (!ctx.OpenSession(false))
        return kExitUsage;
    // The oven meter sits on the first port, as oven mode opens it.
    s.ModulesMode = false;
    MeterPorts ports(ctx.SerialPorts());
    if (!OpenMeterPorts(s, ports, OnlyPort(kOvenMeterPort)))
        return kExitUsage;
    ReportFile report(s);
    OvenCalibrationRecord record;
    OvenRun run{s, *ctx.Gc(), ports, report, nullptr, &ctx.History()};
    const Outcome outcome = Run(ctx, s.CalibrationBusy, [&] { return CalibOven(run, serial, record); });
    CloseMeterPorts(s, ports);
    return Finish(ctx, outcome, &report);
}

int Offset(Context& ctx) {
    Session& s = ctx.session;
    if (!ctx.OpenSession(false))
        return kExitUsage;
    MeterPorts ports(ctx.SerialPorts());
    ReportFile report(s);
    OvenRun run{s, *ctx.Gc(), ports, report, nullptr, &ctx.History()};
    return Finish(ctx, Run(ctx, s.CalibrationBusy, [&] { return AdjustOvenTemperatureOffset(run); }), nullptr);
}

int Performance(Context& ctx, const std::string& serial, const std::string& database) {
    Session& s = ctx.session;
    if (!ctx.OpenSession(false))
        return kExitUsage;
    OvenBoard board(*ctx.Gc());
    OvenPerformanceRecord record;
    ReadOvenUnit(board, record);
    if (record.SerialNumber.empty()) {
        ctx.err << "The Kestrel 46x0 is not responding, please check configuration\n";
        return kExitFailed;
    }
    record.SerialNumber = serial;
    const OvenResultTarget target{database.empty() ? StoredOvenDatabasePath(s) : database};
    MeterPorts ports(ctx.SerialPorts());
    ReportFile report(s);
    OvenRun run{s, *ctx.Gc(), ports, report, nullptr, &ctx.History()};
    const auto keepAlive = s.clock.StartTimer(30000, [&board] { board.KeepAlive(); });
    const Outcome outcome =
        Run(ctx, s.ValidationBusy, [&] { return EvaluateOvenPerformance(run, board, record, target); });
    const int status = Finish(ctx, outcome, &report);
    if (outcome.Finished())
        ctx.out << "record: " << target.path << "\n";
    return status;
}

int RunOven(Context& ctx, const Args& args) {
    const CliCommand& self = kCommands[0];
    ApplicationScope app;
    if (args.size() == 2 && args[0] == "calibrate")
        return Calibrate(ctx, args[1]);
    if (args.size() == 1 && args[0] == "offset")
        return Offset(ctx);
    if (args.size() == 2 && args[0] == "performance")
        return Performance(ctx, args[1], "");
    if (args.size() == 4 && args[0] == "performance" && args[2] == "--database")
        return Performance(ctx, args[1], args[3]);
    return UsageError(ctx, self, "needs calibrate SERIAL, offset, or performance SERIAL [--database FILE]");
}

}  // namespace

std::span<const CliCommand> OvenCommands() { return kCommands; }

}  // namespace benchcal::cli
