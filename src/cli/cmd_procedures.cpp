// The procedures of the catalogue from the command line: calibrate with the
// task window's boxes as a list, validate, and the heater temperature
// offset, for whatever module answers at the position. Progress goes to
// the error stream as the status text changes; the last lines on standard
// output are the final status and, when a report was saved, whether it
// passed and where it is.

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "bench/meter_ports.h"
#include "cli/cli_groups.h"
#include "cli/modules_run.h"
#include "cli/progress_lines.h"
#include "core/numtext.h"
#include "history/results_history.h"
#include "procedures/catalogue.h"
#include "procedures/run_record.h"
#include "protocol/module_serial.h"

namespace benchcal::cli {

namespace {

// Declared ahead so the command table below can name the handlers defined further down.
int RunCalibrate(Context& ctx, const Args& args);
int RunValidate(Context& ctx, const Args& args);
int RunOffset(Context& ctx, const Args& args);

// Each entry gives the command's name, its usage, its help text and its handler; RunCalibrate,
// RunValidate and RunOffset pass entries by index, so the order here must match theirs.
constexpr CliCommand kCommands[] = {
    {"calibrate", "POSITION [--tasks NAME,...]",
     "calibrate the module at POSITION (front-inlet, back-detector, ...): the chosen tasks (an inlet's are "
     "temperature, leak, ch1, ch2, ch3, ch4, report; a detector's temperature, leak, ch1, ch2, ch3, ad, report; "
     "all the kind offers when none are given), in the program's order",
     RunCalibrate},
    {"validate", "POSITION", "validate the module at POSITION: temperature control, leak check, linearity and report",
     RunValidate},
    {"offset", "POSITION", "calibrate the heater's temperature offset of the module at POSITION against the "
                           "external meter",
     RunOffset},
};

// Ticks from a list of task names; false with the reason for an unknown
// name or a box the kind does not show.
bool TicksFromList(const std::string& list, const CatalogueEntry& entry, const TaskBoxes& boxes, TaskTicks& ticks,
                   std::string& error) {
    // Every box starts unticked, so only the named tasks end up chosen; a repeated name just ticks
    // its box again.
    ticks.fill(false);
    std::stringstream in(list);
    std::string name;
    // Names are split on commas with no trimming: 'leak,report' ticks two boxes, 'leak, report'
    // fails on ' report', and an empty list ticks nothing and still returns true.
    while (std::getline(in, name, ',')) {
        const auto task = std::find_if(entry.taskOptions.begin(), entry.taskOptions.end(),
                                       [&](const TaskOption& option) { return option.name == name; });
        if (task == entry.taskOptions.end()) {
            error = "unknown task " + name;
            return false;
        }
        // A task the catalogue knows is still refused when the module kind hides its box.
        if (!boxes[static_cast<std::size_t>(task->box)].visible) {
            error = "this module kind has no task " + name;
            return false;
        }
        ticks[static_cast<std::size_t>(task->box)] = true;
    }
    return true;
}

// The command's position and its --tasks list; nothing after a usage message.
struct Invocation {
    ModulePosition position;
    std::optional<std::string> tasks;
};

std::optional<Invocation> ParseInvocation(Context& ctx, const CliCommand& self, ModuleTask task,
                                          const Args& args, int& status) {
    std::optional<std::string> tasks;
    Args rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // --tasks is taken only for calibrate and only with a value after it; otherwise the words
        // stay in rest, so 'validate front-inlet --tasks leak' leaves three words and fails the
        // one-position check.
        if (task == ModuleTask::Calibrate && args[i] == "--tasks" && i + 1 < args.size())
            tasks = args[++i];
        else
            rest.push_back(args[i]);
    }
    // Exactly one word must remain and it must name a position; the caller's status is set only on
    // this failure.
    const auto position = rest.size() == 1 ? PositionFromKey(rest[0]) : std::nullopt;
    if (!position) {
        status = UsageError(ctx, self, "needs one position, e.g. front-inlet or back-detector");
        return std::nullopt;
    }
    return Invocation{*position, tasks};
}

int RunTask(Context& ctx, const Args& args, ModuleTask task, const CliCommand& self) {
    // Returned only when parsing fails, by which time ParseInvocation has replaced it with the
    // usage error's status.
    int status = kExitUsage;
    const auto invocation = ParseInvocation(ctx, self, task, args, status);
    if (!invocation)
        return status;
    const ModulePosition position = invocation->position;

    ApplicationScope app;
    Session& s = ctx.session;
    if (!ctx.OpenSession(false))
        return kExitUsage;
    ModulesRun modules(ctx);
    modules.modules.Identify(position);
    const PositionState& found = modules.modules.State(position);
    // When the session can say why nothing was read, that reason replaces the generic message.
    if (!found.present) {
        const std::string reason = ctx.NothingRead();
        ctx.err << (reason.empty() ? "no module answers at " + PositionName(position) : reason) << "\n";
        return kExitFailed;
    }
    // The procedure is chosen by the position's family, the task and the identified kind; a null
    // entry means the catalogue has none for this combination.
    const CatalogueEntry* entry = FindProcedure(FamilyOf(position), task, found.kind);
    if (entry == nullptr) {
        ctx.err << "the " << found.name << " at " << PositionName(position) << " has no " << self.name
                << " procedure\n";
        return kExitFailed;
    }
    // Only calibration with a boxes function touches the task selection; validate and offset leave
    // the session's selection as it was.
    if (task == ModuleTask::Calibrate && entry->boxes != nullptr) {
        const TaskBoxes boxes = entry->boxes(found.kind, s.UseFactoryMeters);
        TaskTicks ticks{};
        std::string error;
        if (invocation->tasks && !TicksFromList(*invocation->tasks, *entry, boxes, ticks, error))
            return UsageError(ctx, self, error);
        // With --tasks the selection is exactly the listed boxes, e.g. 'leak,report' ticks two
        // even where others are visible; without it every box the kind shows is ticked.
        for (int i = 0; i < kTaskBoxes; ++i)
            s.TaskSelection[i] = invocation->tasks ? ticks[i] : boxes[i].visible;
    }

    MeterPorts ports(ctx.SerialPorts());
    // A detector's signal converter is fed from the current source.
    const MeterPortSet wanted = OnlyPort(kRelayBoxPort) | OnlyPort(kPclPort) | OnlyPort(kFlowMeterPort) |
                                (FamilyOf(position) == ModuleFamily::Detector ? OnlyPort(kSourcePort) : 0u);
    // Meter ports are opened only when factory meters are in use; otherwise the run gets the ports
    // object without opening any.
    if (s.UseFactoryMeters && !OpenMeterPorts(s, ports, wanted))
        return kExitUsage;

    const std::string serial = TrimBlanks(found.serial);
    // The session is pointed at this position and any earlier escape request is cleared before the
    // run starts.
    s.CurrentSide = IndexOf(position);
    s.EscPressed = false;
    ReportFile report(s);
    ctx.err << found.name << " " << EscapedText(serial) << "\n";
    history::ResultsHistory& results = ctx.History();
    const double started = s.clock.SecondsOfDay();
    Outcome outcome;
    {
        // The progress printer is scoped to the run, so it is gone before the ports close and the
        // final lines are written.
        ProgressLines progress(s, ctx.err);
        (task == ModuleTask::Validate ? s.ValidationBusy : s.CalibrationBusy) = true;
        outcome = RunRecorded(*entry,
                              {.session = s, .gc = *ctx.Gc(), .ports = ports, .book = modules.book, .report = report,
                               .index = IndexOf(position), .kind = found.kind, .serial = serial, .startTime = started},
                              {PositionName(position), &results});
        s.CalibrationBusy = s.ValidationBusy = false;
        // Prints the status left when the procedure returned, which the pump may not have shown
        // yet.
        progress.Flush();
    }
    CloseMeterPorts(s, ports);
    // The run's length on the session's clock (sped up on a simulated bench).
    ctx.err << "procedure time: " << PlainNumber(s.clock.SecondsOfDay() - started) << " s\n";

    ctx.out << Lines(outcome.text) << "\n";
    if (report.Made())
        ctx.out << "report: " << (report.Passed() ? "passed " : "failed ") << report.Path() << "\n";
    // Success needs a finished outcome and, if a report was made, a passing one; a run without a
    // report is judged by the outcome alone.
    return outcome.Finished() && (!report.Made() || report.Passed()) ? kExitOk : kExitFailed;
}

// Each handler passes the kCommands entry of its own name, so usage messages name the right
// command.
int RunCalibrate(Context& ctx, const Args& args) { return RunTask(ctx, args, ModuleTask::Calibrate, kCommands[0]); }
int RunValidate(Context& ctx, const Args& args) { return RunTask(ctx, args, ModuleTask::Validate, kCommands[1]); }
int RunOffset(Context& ctx, const Args& args) {
    return RunTask(ctx, args, ModuleTask::TemperatureOffset, kCommands[2]);
}

}  // namespace

std::span<const CliCommand> ProceduresCommands() { return kCommands; }

}  // namespace benchcal::cli
