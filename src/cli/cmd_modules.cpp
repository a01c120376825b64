// The modules window without a window: the scan of every position and the
// serial-number edit with its checks.
#include <ostream>

#include "cli/cli_groups.h"
#include "cli/modules_run.h"
#include "core/numtext.h"
#include "protocol/module_serial.h"

namespace benchcal::cli {

namespace {

int RunScan(Context& ctx, const Args& args);
int RunSerial(Context& ctx, const Args& args);

constexpr CliCommand kCommands[] = {
    {"scan", "",
     "every position: name, module kind and serial number, tab-separated; with factory meters a missing "
     "serial number is asked (an answers-file value, or skipped)",
     RunScan},
    {"serial", "POSITION VALUE",
     "write a module's serial number with the checks of \"Edit S/N\"; POSITION is front-detector, "
     "back-detector, front-inlet, back-inlet, aux-pressure-1, aux-pressure-2, aux-temperature-1, "
     "aux-temperature-2 or aoi (or front-det, back-det, front-inj, back-inj, auxp1, auxp2, auxt1, auxt2)",
     RunSerial},
};

// Falls back to the first entry for an unknown name; every caller here passes a name listed in
// kCommands.
const CliCommand& Command(std::string_view name) {
    for (const CliCommand& command : kCommands)
        if (command.name == name)
            return command;
    return kCommands[0];
}

void PrintPosition(Context& ctx, const ModulesAvailable& modules, ModulePosition position) {
    const PositionState& state = modules.State(position);
    // One tab-separated line per position; the serial is trimmed of blanks and passed through
    // EscapedText before printing.
    ctx.out << PositionName(position) << "\t" << state.name << "\t" << EscapedText(TrimBlanks(state.serial)) << "\n";
}

// Opens with the handshake. A failure is reported here, and both callers then return kExitUsage.
bool Open(Context& ctx) {
    if (ctx.OpenSession(true))
        return true;
    ctx.err << "cannot open the session with " << ctx.session.InstrumentAddress << ":"
            << ctx.session.InstrumentPort << "\n";
    return false;
}

int RunScan(Context& ctx, const Args& args) {
    if (!args.empty())
        return UsageError(ctx, Command("scan"), "takes no arguments");
    if (!Open(ctx))
        return kExitUsage;
    ModulesRun run(ctx);
    // Nothing is printed until NothingRead confirms the instrument answered, so a dead link never
    // shows every position as empty.
    run.modules.Scan();
    // Positions the instrument never answered for are not "empty".
    if (const std::string reason = ctx.NothingRead(); !reason.empty()) {
        ctx.err << reason << "\n";
        return kExitFailed;
    }
    // Each position in kAllPositions gets a line, empty ones included.
    for (ModulePosition position : kAllPositions)
        PrintPosition(ctx, run.modules, position);
    return kExitOk;
}

int RunSerial(Context& ctx, const Args& args) {
    const CliCommand& self = Command("serial");
    if (args.size() != 2)
        return UsageError(ctx, self, "needs POSITION and VALUE");
    const auto position = PositionFromKey(args[0]);
    if (!position)
        return UsageError(ctx, self, "unknown position " + args[0]);
    // The value is checked against the position's family before any connection is made, so a
    // refused number needs no instrument. The check uses the trimmed text.
    if (const auto refusal = CheckSerialNumber(FamilyOf(*position), TrimBlanks(args[1]))) {
        ctx.err << *refusal << "\n";
        return kExitUsage;
    }
    if (!Open(ctx))
        return kExitUsage;
    ModulesRun run(ctx);
    // Only the target position is identified, which is enough to learn whether a module is there.
    run.modules.Identify(*position);
    // Without a module there is nothing to write to; the command sets
    // would report success for an empty position.
    if (!run.modules.State(*position).present) {
        const std::string reason = ctx.NothingRead();
        ctx.err << (reason.empty() ? "no module answers at " + PositionName(*position) : reason) << "\n";
        return kExitFailed;
    }
    // ApplySerial receives the argument as typed. Any outcome other than Written is reported with
    // its message and fails the command.
    const auto result = run.modules.ApplySerial(*position, args[1]);
    if (result.outcome != ModulesAvailable::SerialResult::Written) {
        ctx.err << result.message << "\n";
        return kExitFailed;
    }
    // Printed after the write, showing the serial as the modules state now holds it.
    PrintPosition(ctx, run.modules, *position);
    return kExitOk;
}

}  // namespace

std::span<const CliCommand> ModulesCommands() { return kCommands; }

}  // namespace benchcal::cli
