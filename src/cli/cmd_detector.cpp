// A detector's state read once: what its direct-command window shows, for
// a look at a module without the window.
#include <ostream>

#include "cli/cli_groups.h"
#include "cli/modules_run.h"
#include "core/numtext.h"
#include "detectors/detector_readout.h"
#include "protocol/module_serial.h"

namespace benchcal::cli {

namespace {

int RunDetector(Context& ctx, const Args& args);

constexpr CliCommand kCommands[] = {
    {"detector", "POSITION",
     "one read of a detector's heater, manifold, gas channels and signal, a line each: quantity, set-point, "
     "on/off, actual value and unit, tab-separated (\"-\" where there is none, \"no answer\" for a failed "
     "read); POSITION is front-detector or back-detector",
     RunDetector},
};

// An empty optional prints as "-".
std::string Value(const std::optional<float>& value) { return value ? PlainNumber(*value) : "-"; }

void PrintReading(Context& ctx, const DetectorReading& reading) {
    // on has three states: absent prints "-", otherwise on or off.
    const std::string state = reading.on ? (*reading.on ? "on" : "off") : "-";
    // A missing actual value marks a failed read and prints "no answer" rather than "-". The unit
    // is converted from Latin-1.
    ctx.out << reading.quantity << "\t" << Value(reading.setpoint) << "\t" << state << "\t"
            << (reading.actual ? Value(reading.actual) : "no answer") << "\t" << Latin1ToUtf8(reading.unit)
            << "\n";
}

int RunDetector(Context& ctx, const Args& args) {
    const CliCommand& self = kCommands[0];
    if (args.size() != 1)
        return UsageError(ctx, self, "needs POSITION");
    // A position that parses but belongs to another family, such as front-inlet, is refused as
    // well.
    const auto position = PositionFromKey(args[0]);
    if (!position || FamilyOf(*position) != ModuleFamily::Detector)
        return UsageError(ctx, self, "not a detector position: " + args[0]);
    if (!ctx.OpenSession(true)) {
        ctx.err << "cannot open the session with " << ctx.session.InstrumentAddress << ":"
                << ctx.session.InstrumentPort << "\n";
        return kExitUsage;
    }
    // Only this one position is identified, not a full scan.
    ModulesRun run(ctx);
    run.modules.Identify(*position);
    const PositionState& found = run.modules.State(*position);
    if (!found.present) {
        // A non-empty reason means nothing could be read from the instrument. An empty one means
        // the instrument answered and the position holds no module.
        const std::string reason = ctx.NothingRead();
        ctx.err << (reason.empty() ? "no module answers at " + PositionName(*position) : reason) << "\n";
        return kExitFailed;
    }
    // An empty list means the module kind has no command set, not that a read failed.
    const auto readings = ReadDetectorOnce(*ctx.Gc(), found.kind, IndexOf(*position));
    if (readings.empty()) {
        ctx.err << "the " << found.name << " at " << PositionName(*position) << " has no command set\n";
        return kExitFailed;
    }
    // The name and serial go to the error stream, so standard output holds only the tab-separated
    // readings.
    ctx.err << found.name << " " << EscapedText(TrimBlanks(found.serial)) << "\n";
    bool allAnswered = true;
    for (const DetectorReading& reading : readings) {
        PrintReading(ctx, reading);
        allAnswered = allAnswered && reading.actual.has_value();
    }
    // Any reading without an actual value fails the command, though every line is still printed.
    return allAnswered ? kExitOk : kExitFailed;
}

}  // namespace

std::span<const CliCommand> DetectorCommands() { return kCommands; }

}  // namespace benchcal::cli
