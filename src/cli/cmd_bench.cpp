// The bench instruments: meter readings, the jig's relay outputs and the
// current/voltage source, on the ports and with the factory-meter setting of
// the configuration (the global --port N=DEVICE points COM N at another
// device for the run).

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>

#include "bench/current_source.h"
#include "bench/flow_meter.h"
#include "bench/manual_entry.h"
#include "bench/meter_ports.h"
#include "bench/pcl_meter.h"
#include "bench/relay_box.h"
#include "cli/cli_groups.h"
#include "core/numtext.h"
#include "core/services.h"

namespace benchcal::cli {

namespace {

// Declared ahead so that kCommands can point at them.
int RunMeter(Context& ctx, const Args& args);
int RunJig(Context& ctx, const Args& args);
int RunSource(Context& ctx, const Args& args);

constexpr CliCommand kCommands[] = {
    {"meter", "pressure|temperature|voltage|flow|flow-averaged|oven",
     "one reading of a bench meter (typed by the operator when factory meters are off)",
     RunMeter},
    {"jig", "OUTPUT on|off | show",
     "switch one relay output (0 to 7) of the jig, or show the eight outputs", RunJig},
    {"source", "current PA | voltage V | off | check",
     "drive the current/voltage source: set and switch on, switch off, or check that it answers",
     RunSource},
};

// Falls back to the first entry for an unknown name; every caller here passes a name listed in
// kCommands.
const CliCommand& Command(std::string_view name) {
    for (const CliCommand& command : kCommands)
        if (command.name == name)
            return command;
    return kCommands[0];
}

// The same carriage-return rule as the operator's messages, but without the Latin-1 conversion.
std::string Lines(std::string text) {
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

// The ports of the working mode, opened for one command.
class BenchPorts {
public:
    // The destructor closes the ports, so every early return after construction still closes
    // whatever Open opened.
    BenchPorts(Session& session, SerialChannelFactory& factory) : session_(session), ports_(factory) {}
    ~BenchPorts() { CloseMeterPorts(session_, ports_); }
    // Only the port of the instrument the command drives.
    bool Open(int port) { return OpenMeterPorts(session_, ports_, OnlyPort(port)); }
    MeterPorts& Ports() { return ports_; }

private:
    Session& session_;
    MeterPorts ports_;
};

struct MeterKind {
    std::string_view name;
    std::string_view unit;
    // Fills the reading and returns false on failure; RunMeter then prints Session::MeterErrorText
    // as the reason.
    bool (*read)(Session&, MeterPorts&, double&);
    int port;
    bool ovenPort;  // read on the oven meter's own port, always from the meter
};

// Names are matched exactly against the argument. Pressure, temperature and voltage share
// kPclPort; both flow kinds share the flow meter's port.
constexpr MeterKind kMeters[] = {
    {"pressure", "kPa", ReadPressure, kPclPort, false},
    {"temperature", "C", ReadTemperature, kPclPort, false},
    {"voltage", "V", ReadVoltage, kPclPort, false},
    {"flow", "ml/min", ReadFlow, kFlowMeterPort, false},
    {"flow-averaged", "ml/min", ReadFlowAveraged, kFlowMeterPort, false},
    {"oven", "C", ReadOvenCalibrationMeter, kOvenMeterPort, true},
};

int RunMeter(Context& ctx, const Args& args) {
    const CliCommand& self = Command("meter");
    if (args.size() != 1)
        return UsageError(ctx, self, "needs one meter");
    const auto kind = std::find_if(std::begin(kMeters), std::end(kMeters),
                                   [&](const MeterKind& m) { return m.name == args[0]; });
    if (kind == std::end(kMeters))
        return UsageError(ctx, self, "unknown meter " + args[0]);

    ApplicationScope loop;
    Session& s = ctx.session;
    // The oven's meter sits on a port of its own, opened as in oven mode.
    if (kind->ovenPort)
        s.ModulesMode = false;
    BenchPorts ports(s, ctx.SerialPorts());
    // With factory meters off, no port is opened and the read function still runs (the operator
    // types the value). The oven meter is the exception: its port is always opened.
    if ((kind->ovenPort || s.UseFactoryMeters) && !ports.Open(kind->port))
        return kExitUsage;
    double value = 0;
    if (!kind->read(s, ports.Ports(), value)) {
        ctx.err << Lines(s.MeterErrorText) << "\n";
        return kExitFailed;
    }
    // Prints the number, a space and the unit from kMeters.
    ctx.out << PlainNumber(value) << " " << kind->unit << "\n";
    return kExitOk;
}

// Needs factory meters: without them the procedures drive no instrument.
bool FactoryMetersOn(Context& ctx) {
    if (ctx.session.UseFactoryMeters)
        return true;
    ctx.err << "factory meters are off in the configuration: nothing is sent\n";
    return false;
}

void PrintOutputs(Context& ctx, int outputs) {
    char hex[3];
    // Two hex digits plus the terminator fill hex[3], and masking to 8 bits keeps snprintf from
    // truncating. For example, 5 prints 05, then "0 on", "1 off", "2 on", and the rest off.
    std::snprintf(hex, sizeof hex, "%02X", outputs & 0xFF);
    ctx.out << hex << "\n";
    for (int n = 0; n < 8; ++n)
        ctx.out << n << ((outputs >> n) & 1 ? " on" : " off") << "\n";
}

int RunJig(Context& ctx, const Args& args) {
    const CliCommand& self = Command("jig");
    long output = 0;
    // show must be the only argument. Anything else needs exactly OUTPUT and on or off, with
    // ParseInt limiting OUTPUT to 0..7.
    const bool show = args.size() == 1 && args[0] == "show";
    if (!show && (args.size() != 2 || !ParseInt(args[0], 0, 7, output) ||
                  (args[1] != "on" && args[1] != "off")))
        return UsageError(ctx, self, "needs OUTPUT (0 to 7) and on or off, or show");
    if (!FactoryMetersOn(ctx))
        return kExitFailed;

    ApplicationScope loop;
    Session& s = ctx.session;
    // The relay box and the source are opened in modules mode, unlike the oven meter.
    s.ModulesMode = true;
    BenchPorts ports(s, ctx.SerialPorts());
    if (!ports.Open(kRelayBoxPort))
        return kExitUsage;
    // The box keeps its outputs between runs: start from what it reports,
    // so switching one output leaves the others as they are.
    std::string answer;
    const bool answered = ReadJigOutputs(s, ports.Ports(), answer);
    // Parsed even when the box gave no answer. A missing or unreadable reply leaves JigOutputs as
    // the session had it, and show then fails with a message chosen by answered.
    const std::optional<int> current = ParseJigAnswer(answer);
    if (current)
        s.JigOutputs = *current;
    if (show) {
        if (!current) {
            ctx.err << (answered ? "the relay box gave no readable answer\n"
                                 : "the relay box does not answer\n");
            return kExitFailed;
        }
        PrintOutputs(ctx, *current);
        return kExitOk;
    }
    if (!SetJigOutput(s, ports.Ports(), static_cast<int>(output), args[1] == "on")) {
        ctx.err << kRelayBoxErrorText << "\n";
        return kExitFailed;
    }
    // Prints s.JigOutputs as SetJigOutput left it, so the hex line and all eight outputs reflect
    // the switch.
    PrintOutputs(ctx, s.JigOutputs);
    return kExitOk;
}

int RunSource(Context& ctx, const Args& args) {
    const CliCommand& self = Command("source");
    const std::string what = args.empty() ? "" : args[0];
    double value = 0;
    const bool setting = what == "current" || what == "voltage";
    // The conditional picks which form to check. current and voltage need exactly one parsed
    // number; off and check take nothing more. For example, "source current 0.5" sets value to
    // 0.5, and "source off x" is refused.
    if (setting ? args.size() != 2 || !ParseReading(args[1], value)
                : args.size() != 1 || (what != "off" && what != "check"))
        return UsageError(ctx, self, "needs current PA, voltage V, off or check");
    if (!FactoryMetersOn(ctx))
        return kExitFailed;

    ApplicationScope loop;
    Session& s = ctx.session;
    s.ModulesMode = true;
    BenchPorts ports(s, ctx.SerialPorts());
    if (!ports.Open(kSourcePort))
        return kExitUsage;
    MeterPorts& p = ports.Ports();
    // check only resets the source to see whether it answers; no output is switched.
    if (what == "check") {
        if (!ResetSource(s, p)) {
            ctx.err << ErrorStatusText(5) << "\n";
            return kExitFailed;
        }
        ctx.out << "source answers\n";
        return kExitOk;
    }
    bool sent = false;
    std::string done;
    if (what == "current") {
        // The && means the output is switched on only if the set-point command went through. The
        // text is built either way but printed only on success.
        sent = SetSourceCurrent(s, p, value) && SetSourceOutput(s, p, true);
        done = "current " + SourceCurrentText(value) + " A on";
    } else if (what == "voltage") {
        sent = SetSourceVoltage(s, p, value) && SetSourceOutput(s, p, true);
        done = "voltage " + SourceVoltageText(value) + " V on";
    } else {
        sent = SetSourceOutput(s, p, false);
        done = "off";
    }
    if (!sent) {
        ctx.err << "the source's port took no command\n";
        return kExitFailed;
    }
    ctx.out << done << "\n";
    return kExitOk;
}

}  // namespace

// The span refers to the static table, so it stays valid for the life of the program.
std::span<const CliCommand> BenchCommands() { return kCommands; }

}  // namespace benchcal::cli
