// The unit's identity: show it, set one value with the serial numbers
// window's checks, reset the total runs.
#include <algorithm>
#include <array>
#include <ostream>

#include "cli/cli_groups.h"
#include "core/numtext.h"
#include "core/session.h"
#include "protocol/unit_data.h"

namespace benchcal::cli {

namespace {

int RunUnit(Context& ctx, const Args& args);
int RunSet(Context& ctx, const Args& args);
int RunResetRuns(Context& ctx, const Args& args);

// One command with sub-commands; RunUnit picks the handler from the first word.
constexpr CliCommand kCommands[] = {
    {"unit", "show | set date|serial|cassette|pressure VALUE | reset-runs",
     "the unit's manufacturing date, serial numbers, barometric pressure, offset and total runs",
     RunUnit},
};

struct Settable {
    const char* key;
    UnitValue which;
};
// The order here is the order show prints the values in, and the keys are the words set accepts.
constexpr std::array<Settable, 4> kSettable = {{
    {"date", UnitValue::ManufacturingDate},
    {"serial", UnitValue::InstrumentSerial},
    {"cassette", UnitValue::CassetteSerial},
    {"pressure", UnitValue::BarometricPressure},
}};

// The program's messages separate lines with carriage returns.
std::string Lines(std::string text) {
    // This version only changes the line breaks and leaves the characters' encoding as it is.
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

// Values the unit did not answer are left out, never shown as 0.
void PrintValue(Context& ctx, const UnitIdentity& id, UnitValue which) {
    switch (which) {
    case UnitValue::ManufacturingDate: ctx.out << "date " << EscapedText(id.manufacturingDate) << "\n"; break;
    case UnitValue::InstrumentSerial: ctx.out << "serial " << EscapedText(id.instrumentSerial) << "\n"; break;
    case UnitValue::CassetteSerial: ctx.out << "cassette " << EscapedText(id.cassetteSerial) << "\n"; break;
    // One key covers two lines: the pressure when it was answered, and the offset only when it was
    // read.
    case UnitValue::BarometricPressure:
        if (!id.barometricPressure.empty())
            ctx.out << "pressure " << id.barometricPressure << "\n";
        if (id.pressureOffsetRead)
            ctx.out << "offset " << OffsetText(id.pressureOffset) << "\n";
        break;
    }
}

int Show(Context& ctx) {
    if (!ctx.OpenSession(false))
        return kExitUsage;
    const UnitIdentity id = ReadUnitIdentity(*ctx.Gc());
    // A failed read stops before anything is printed.
    if (const std::string reason = ctx.NothingRead(); !reason.empty()) {
        ctx.err << reason << "\n";
        return kExitFailed;
    }
    for (const Settable& s : kSettable)
        PrintValue(ctx, id, s.which);
    if (!id.totalRuns.empty())
        ctx.out << "runs " << id.totalRuns << "\n";
    // By the time a missing serial or a missing value turns the result into a failure, the values
    // that were read are already printed.
    if (id.instrumentSerial.empty()) {
        ctx.err << "The Kestrel 46x0 is not responding, please check configuration\n";
        return kExitFailed;
    }
    if (id.barometricPressure.empty() || !id.pressureOffsetRead || id.totalRuns.empty()) {
        ctx.err << "the unit did not answer every value; those are left out\n";
        return kExitFailed;
    }
    return kExitOk;
}

// The text the unit should hold after a send of the trimmed value.
bool TookValue(const UnitIdentity& id, UnitValue which, const std::string& sent) {
    switch (which) {
    case UnitValue::ManufacturingDate: return id.manufacturingDate == sent;
    // Serials are compared on their first 12 characters only: sending a 15-character serial passes
    // when the unit holds its first 12.
    case UnitValue::InstrumentSerial: return id.instrumentSerial == sent.substr(0, 12);
    case UnitValue::CassetteSerial: return id.cassetteSerial == sent.substr(0, 12);
    // The pressure is not compared; its line is printed and accepted.
    case UnitValue::BarometricPressure: return true;
    }
    // Reached only for a value outside the enumeration.
    return true;
}

int RunSet(Context& ctx, const Args& args) {
    const CliCommand& self = kCommands[0];
    const auto setting = std::find_if(kSettable.begin(), kSettable.end(),
                                      [&](const Settable& s) { return args.size() == 3 && args[1] == s.key; });
    if (setting == kSettable.end())
        return UsageError(ctx, self, "set needs date, serial, cassette or pressure and one VALUE");
    // Permission and the value check both come before the session opens, so a refused value never
    // reaches the instrument.
    if (!UnitValueSendAllowed(setting->which, ctx.session.FactoryMode)) {
        ctx.err << Lines(kFactoryOnlyText) << "\n";
        return kExitFailed;
    }
    std::string value = args[2];
    // Only spaces are trimmed from both ends: '  A1  ' becomes 'A1'; a value made only of spaces
    // becomes empty and goes to the check as such.
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    if (const auto refusal = CheckUnitValue(setting->which, value)) {
        ctx.err << Lines(*refusal) << "\n";
        return kExitFailed;
    }
    if (!ctx.OpenSession(false))
        return kExitUsage;
    const UnitSendResult sent = SendUnitValue(*ctx.Gc(), setting->which, value);
    // The unit's message is shown even when the send was accepted.
    if (!sent.message.empty())
        ctx.err << Lines(sent.message) << "\n";
    if (sent.refused)
        return kExitFailed;
    // The identity is read back so the printed line shows what the unit now holds, not what was
    // sent.
    const UnitIdentity id = ReadUnitIdentity(*ctx.Gc());
    PrintValue(ctx, id, setting->which);
    if (!TookValue(id, setting->which, value)) {
        ctx.err << "the unit did not keep the value sent\n";
        return kExitFailed;
    }
    return kExitOk;
}

int RunResetRuns(Context& ctx, const Args& args) {
    // reset-runs must stand alone; 'runs 0' is printed only when the reset returns zero.
    if (args.size() != 1)
        return UsageError(ctx, kCommands[0], "reset-runs takes no arguments");
    if (!ctx.OpenSession(false))
        return kExitUsage;
    if (ResetTotalRuns(*ctx.Gc()) != 0)
        return kExitFailed;
    ctx.out << "runs 0\n";
    return kExitOk;
}

int RunUnit(Context& ctx, const Args& args) {
    // show must stand alone, while set and reset-runs check their own word counts.
    if (args.size() == 1 && args[0] == "show")
        return Show(ctx);
    if (!args.empty() && args[0] == "set")
        return RunSet(ctx, args);
    if (!args.empty() && args[0] == "reset-runs")
        return RunResetRuns(ctx, args);
    return UsageError(ctx, kCommands[0], "needs show, set or reset-runs");
}

}  // namespace

std::span<const CliCommand> UnitCommands() { return kCommands; }

}  // namespace benchcal::cli
