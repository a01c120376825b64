// The pressure and temperature recorder without its window: the calibrator
// on the oven meter's port, asked as the recorder window asks it. The rows
// are printed as they come (time, temperature, pressure, comma separated)
// and kept as the window keeps them: in "Recording_data" as text while
// recording and as an Excel 97 book at the end. --out saves them elsewhere
// too, as text when the name ends in ".csv".

#include <algorithm>
#include <ostream>

#include "bench/meter_ports.h"
#include "cli/cli_groups.h"
#include "core/numtext.h"
#include "core/services.h"
#include "recorder/pt_recorder.h"

namespace benchcal::cli {

namespace {

int RunRecord(Context& ctx, const Args& args);

constexpr CliCommand kCommands[] = {
    {"record", "--seconds N [--interval MS] [--variable both|pressure|temperature] [--out FILE]",
     "record temperature and pressure from the calibrator on the oven meter's port for N seconds, "
     "every 500, 1000 (the default), 2000, 5000 or 10000 ms",
     RunRecord},
};

constexpr long kMaxSeconds = 7 * 24 * 3600;

struct VariableName {
    std::string_view name;
    RecordedVariable variable;
};
constexpr VariableName kVariables[] = {
    {"both", RecordedVariable::Both},
    {"pressure", RecordedVariable::Pressure},
    {"temperature", RecordedVariable::Temperature},
};

struct RecordOptions {
    long seconds = 0;
    int interval = 1;  // index of the interval choice
    RecordedVariable variable = RecordedVariable::Both;
    std::string out;
};

// False with the reason on bad usage.
bool ParseRecordOptions(const Args& args, RecordOptions& options, std::string& why) {
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (i + 1 >= args.size()) {
            why = option + " needs a value";
            return false;
        }
        const std::string& value = args[i + 1];
        long number = 0;
        if (option == "--seconds") {
            if (!ParseInt(value, 1, kMaxSeconds, number)) {
                why = "--seconds needs a whole number from 1 to " + std::to_string(kMaxSeconds);
                return false;
            }
            options.seconds = number;
        } else if (option == "--interval") {
            const auto found = std::find(kRecorderIntervalsMs.begin(), kRecorderIntervalsMs.end(),
                                         ParseInt(value, 1, kRecorderIntervalsMs.back(), number) ? number : 0);
            if (found == kRecorderIntervalsMs.end()) {
                why = "--interval must be 500, 1000, 2000, 5000 or 10000";
                return false;
            }
            options.interval = static_cast<int>(found - kRecorderIntervalsMs.begin());
        } else if (option == "--variable") {
            const auto found = std::find_if(std::begin(kVariables), std::end(kVariables),
                                            [&](const VariableName& v) { return v.name == value; });
            if (found == std::end(kVariables)) {
                why = "--variable must be both, pressure or temperature";
                return false;
            }
            options.variable = found->variable;
        } else if (option == "--out") {
            options.out = value;
        } else {
            why = "unknown option " + option;
            return false;
        }
    }
    if (options.seconds == 0) {
        why = "needs --seconds N";
        return false;
    }
    return true;
}

// The recorder's texts break their lines with carriage returns.
std::string Lines(std::string text) {
    std::replace(text.begin(), text.end(), '\r', '\n');
    return Latin1ToUtf8(text);
}

// Where a save went, or why it failed; false on failure.
bool Report(Context& ctx, const workbook::SaveOutcome& saved) {
    if (!saved.ok) {
        ctx.err << "Unable to write Report excel file: " << saved.name.toStdString() << ": "
                << saved.error.toStdString() << "\n";
        return false;
    }
    ctx.err << "saved as " << saved.path.toStdString() << "\n";
    return true;
}

int RunRecord(Context& ctx, const Args& args) {
    RecordOptions options;
    std::string why;
    if (!ParseRecordOptions(args, options, why))
        return UsageError(ctx, kCommands[0], why);

    ApplicationScope loop;
    Session& s = ctx.session;
    // The recorder's calibrator sits on the oven meter's port, opened as in
    // oven mode.
    s.ModulesMode = false;
    MeterPorts ports(ctx.SerialPorts());
    if (!OpenMeterPorts(s, ports, OnlyPort(kOvenMeterPort)))
        return kExitUsage;
    // No grid here: the rows go to the output and the file.
    PTRecorder recorder(s, ports, kOvenMeterPort, RecorderLimits{.gridRows = 0});
    recorder.SetInterval(options.interval);
    recorder.SetVariable(options.variable);
    recorder.SetOnRow([&ctx](const RecorderRow& row) { ctx.out << RecordingLine(row) << std::endl; });
    std::string error;
    if (!recorder.Start(error)) {
        ctx.err << "the recording cannot start: " << error << "\n";
        CloseMeterPorts(s, ports);
        return kExitFailed;
    }
    ctx.out << RecordingHeader() << std::endl;
    WaitMs(s, static_cast<int>(options.seconds * 1000));
    const std::string silent = recorder.RowsTaken() == 0 ? recorder.ActualText() : "";
    const workbook::SaveOutcome book = recorder.Stop();
    CloseMeterPorts(s, ports);

    bool ok = true;
    if (recorder.RowsTaken() == 0) {
        ctx.err << "no reading from the meter on COM" << s.TMeterComPort << "\n";
        if (silent.rfind("No reading", 0) == 0)
            ctx.err << Lines(silent) << "\n";
        ok = false;
    }
    if (const std::string notice = recorder.FileNotice(); !notice.empty())
        ctx.err << Lines(notice) << "\n";
    ctx.err << recorder.RowsTaken() << " rows in " << recorder.File().Path() << "\n";
    ok = Report(ctx, book) && ok;
    if (!options.out.empty())
        ok = Report(ctx, recorder.SaveAs(QString::fromStdString(options.out))) && ok;
    return ok ? kExitOk : kExitFailed;
}

}  // namespace

std::span<const CliCommand> RecordCommands() { return kCommands; }

}  // namespace benchcal::cli
