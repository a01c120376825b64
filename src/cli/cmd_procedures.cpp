// The inlet procedures from the command line: calibrate with the task
// window's boxes as a list, validate, and the heater temperature offset.
// Progress goes to the error stream as the status text changes; the last
// lines on standard output are the final status and, when a report was
// made, whether it passed and where it is.

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "bench/meter_ports.h"
#include "cli/cli_groups.h"
#include "core/numtext.h"
#include "core/services.h"
#include "inlets/GCInjGlb.h"
#include "inlets/calibration.h"
#include "inlets/heater_offset.h"
#include "inlets/inlet_report_file.h"
#include "inlets/validation.h"
#include "modules/module_positions.h"
#include "workbook/gas_tables.h"

namespace benchcal::cli {

namespace {

int RunCalibrate(Context& ctx, const Args& args);
int RunValidate(Context& ctx, const Args& args);
int RunOffset(Context& ctx, const Args& args);

constexpr CliCommand kCommands[] = {
    {"calibrate", "front-inlet|back-inlet [--tasks temperature,leak,ch1,ch2,ch3,ch4,report]",
     "calibrate an inlet: the chosen tasks (all the kind offers when none are given), in the program's order",
     RunCalibrate},
    {"validate", "front-inlet|back-inlet", "validate an inlet: temperature control, leak check, linearity and report",
     RunValidate},
    {"offset", "front-inlet|back-inlet", "calibrate an inlet heater's temperature offset against the external meter",
     RunOffset},
};

enum class Task { Calibrate, Validate, Offset };

// Task names and the task window's box each one ticks.
struct TaskName {
    std::string_view name;
    int box;
};
constexpr std::array<TaskName, 7> kTaskNames{{{"leak", inlet_task::kLeakCheck},
                                              {"ch1", inlet_task::kPressure},
                                              {"ch2", inlet_task::kSplit},
                                              {"ch3", inlet_task::kPurge},
                                              {"ch4", inlet_task::kTemperatureCalibration},
                                              {"report", inlet_task::kLinearityReport},
                                              {"temperature", inlet_task::kVerifyTemperature}}};

std::optional<int> SideOf(const std::string& key) {
    const auto position = PositionFromKey(key);
    if (!position || FamilyOf(*position) != ModuleFamily::Inlet)
        return std::nullopt;
    return IndexOf(*position);
}

// Ticks from a list of task names; false with the reason for an unknown
// name or a box the kind does not show.
bool TicksFromList(const std::string& list, const TaskBoxes& boxes, TaskTicks& ticks, std::string& error) {
    ticks.fill(false);
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        const auto task = std::find_if(kTaskNames.begin(), kTaskNames.end(),
                                       [&](const TaskName& t) { return t.name == name; });
        if (task == kTaskNames.end()) {
            error = "unknown task " + name;
            return false;
        }
        if (!boxes[task->box].visible) {
            error = "this inlet kind has no task " + name;
            return false;
        }
        ticks[task->box] = true;
    }
    return true;
}

std::string Lines(std::string text) {
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

// Copies the status text to the error stream whenever it changes.
class ProgressLines {
public:
    ProgressLines(Session& session, std::ostream& err) : session_(session), err_(err) {
        timer_ = session.clock.StartTimer(kIntervalMs, [this] { Show(); });
    }
    void Show() {
        if (session_.StatusText == shown_)
            return;
        shown_ = session_.StatusText;
        err_ << Lines(shown_) << "\n";
    }

private:
    static constexpr int kIntervalMs = 1000;
    Session& session_;
    std::ostream& err_;
    std::string shown_;
    std::unique_ptr<Clock::Timer> timer_;
};

struct Identified {
    int kind = inlet_kind::kNone;
    std::string serial;
};

Identified Identify(Instrument& gc, int side) {
    Identified found;
    found.serial = ReadInletSerialNumber(gc, side, inlet_kind::kSsl);
    found.kind = ReadInletType(gc, side, found.serial);
    if (found.kind == inlet_kind::kPtv)
        found.serial = ReadInletSerialNumber(gc, side, inlet_kind::kPtv);
    return found;
}

int RunTask(Context& ctx, const Args& args, Task task) {
    const CliCommand& self = kCommands[static_cast<int>(task)];
    std::optional<std::string> tasks;
    Args rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (task == Task::Calibrate && args[i] == "--tasks" && i + 1 < args.size())
            tasks = args[++i];
        else
            rest.push_back(args[i]);
    }
    const std::optional<int> side = rest.size() == 1 ? SideOf(rest[0]) : std::nullopt;
    if (!side)
        return UsageError(ctx, self, "needs one position, front-inlet or back-inlet");

    ApplicationScope app;
    Session& s = ctx.session;
    if (!ctx.OpenSession(false))
        return kExitUsage;
    Instrument& gc = *ctx.Gc();
    const Identified inlet = Identify(gc, *side);
    if (inlet.kind == inlet_kind::kNone) {
        ctx.err << "no inlet answers in the " << (*side == 0 ? "front" : "back") << " position\n";
        return kExitFailed;
    }
    if (task == Task::Offset && inlet.kind != inlet_kind::kSsl && inlet.kind != inlet_kind::kPtv) {
        ctx.err << "the " << InletTypeName(inlet.kind) << " has no temperature offset calibration\n";
        return kExitFailed;
    }
    if (task == Task::Calibrate) {
        const TaskBoxes boxes = TaskBoxesForInlet(inlet.kind, s.UseFactoryMeters);
        TaskTicks ticks{};
        std::string error;
        if (tasks && !TicksFromList(*tasks, boxes, ticks, error))
            return UsageError(ctx, self, error);
        for (int i = 0; i < kTaskBoxes; ++i)
            s.TaskSelection[i] = tasks ? ticks[i] : boxes[i].visible;
    }

    MeterPorts ports(ctx.SerialPorts());
    const MeterPortSet wanted = OnlyPort(kRelayBoxPort) | OnlyPort(kPclPort) | OnlyPort(kFlowMeterPort);
    if (s.UseFactoryMeters && !OpenMeterPorts(s, ports, wanted))
        return kExitUsage;

    s.CurrentSide = *side;
    s.SelectedInletKind = inlet.kind;
    s.EscPressed = false;
    workbook::frmExcelGasTables book(s);
    workbook::InletReportRecord record;
    record.SerialNumber = inlet.serial;
    record.Operator = s.OperatorName;
    record.StartTime = static_cast<float>(s.clock.SecondsOfDay());
    InletReportFile report(s);
    InletRun run{s, gc, ports, book, record, report, ProfileOf(inlet.kind), *side, task == Task::Validate};
    ctx.err << InletTypeName(inlet.kind) << " " << inlet.serial << "\n";
    const double started = s.clock.SecondsOfDay();
    {
        ProgressLines progress(s, ctx.err);
        (task == Task::Validate ? s.ValidationBusy : s.CalibrationBusy) = true;
        switch (task) {
        case Task::Calibrate: CalibrateInlet(run); break;
        case Task::Validate: ValidateInlet(run); break;
        case Task::Offset: CalibrateHeaterOffset(run); break;
        }
        s.CalibrationBusy = s.ValidationBusy = false;
        progress.Show();
    }
    CloseMeterPorts(s, ports);
    // The run's length on the session's clock (sped up on a simulated bench).
    ctx.err << "procedure time: " << PlainNumber(s.clock.SecondsOfDay() - started) << " s\n";

    ctx.out << Lines(s.StatusText) << "\n";
    if (report.Made())
        ctx.out << "report: " << (report.Passed() ? "passed " : "failed ") << report.Path() << "\n";
    const bool finished = s.StatusText == ErrorStatusText(10);
    return finished && (!report.Made() || report.Passed()) ? kExitOk : kExitFailed;
}

int RunCalibrate(Context& ctx, const Args& args) { return RunTask(ctx, args, Task::Calibrate); }
int RunValidate(Context& ctx, const Args& args) { return RunTask(ctx, args, Task::Validate); }
int RunOffset(Context& ctx, const Args& args) { return RunTask(ctx, args, Task::Offset); }

}  // namespace

std::span<const CliCommand> ProceduresCommands() { return kCommands; }

}  // namespace benchcal::cli
