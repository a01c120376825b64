// The results history from the command line: the entries of one module (or
// of all) as a table, CSV or JSON, or exported whole to a CSV file. The
// history is the station's: the embedded one, or the shared database the
// configuration names. Entries queued on the station are sent first.
#include <ostream>

#include "cli/cli_groups.h"
#include "core/text_file.h"
#include "history/history_text.h"
#include "history/results_history.h"

namespace benchcal::cli {

namespace {

int RunHistory(Context& ctx, const Args& args);

constexpr CliCommand kCommands[] = {
    {"history", "[SERIAL] [--since DATE] [--format table|csv|json] [--export FILE.csv]",
     "the recorded procedure runs, newest first: of the module SERIAL or of every module, from DATE "
     "(YYYY-MM-DD, local) on; --export writes them to a CSV file",
     RunHistory},
};

// Table output with no export by default. The serial stays empty unless a positional argument sets
// it.
struct HistoryOptions {
    history::HistoryQuery query;
    std::string format = "table";
    std::string exportFile;
};

// Arguments may come in any order, and each option consumes the argument that follows. An option
// given last, with no value, falls through to the unknown-option branch.
bool ParseOptions(const Args& args, HistoryOptions& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--since" && hasValue) {
            const auto since = history::SinceDate(args[++i]);
            if (!since) {
                error = "--since needs a date as YYYY-MM-DD";
                return false;
            }
            options.query.since = *since;
        } else if (args[i] == "--format" && hasValue) {
            options.format = args[++i];
            if (options.format != "table" && options.format != "csv" && options.format != "json") {
                error = "--format is table, csv or json";
                return false;
            }
        } else if (args[i] == "--export" && hasValue) {
            options.exportFile = args[++i];
        } else if (args[i].starts_with("--") || !options.query.serial.empty()) {
            error = "unknown option or missing value: " + args[i];
            return false;
        } else {
            options.query.serial = args[i];
        }
    }
    return true;
}

// Any format other than csv or json gives the table; ParseOptions has already limited the choices.
std::string Formatted(const std::string& format, const std::vector<RunRecord>& records) {
    if (format == "csv")
        return history::HistoryCsv(records);
    if (format == "json")
        return history::HistoryJson(records);
    return history::HistoryTable(records);
}

int RunHistory(Context& ctx, const Args& args) {
    const CliCommand& self = kCommands[0];
    HistoryOptions options;
    std::string error;
    if (!ParseOptions(args, options, error))
        return UsageError(ctx, self, error);

    ApplicationScope app;
    history::ResultsHistory& results = ctx.History();
    // A failure comes back as an empty optional, with error filled in for the message.
    const auto records = results.Find(options.query, error);
    if (!records) {
        ctx.err << "the results history (" << results.Where() << ") cannot be read: " << error << "\n";
        return kExitFailed;
    }
    // A non-zero queued count is only reported; the entries found are still shown, and the exit
    // status is unchanged.
    if (const int queued = results.Queued(); queued > 0)
        ctx.err << queued << " entries are still queued on this station\n";
    if (!options.exportFile.empty()) {
        // --export takes precedence over --format: the file is always CSV, and standard output
        // gets only the count.
        if (!WriteFileWhole(options.exportFile, history::HistoryCsv(*records), &error)) {
            ctx.err << "cannot write " << options.exportFile << ": " << error << "\n";
            return kExitFailed;
        }
        ctx.out << records->size() << " entries written to " << options.exportFile << "\n";
        return kExitOk;
    }
    // Only an empty table gets the note. Empty CSV or JSON is still printed in its own form.
    if (records->empty() && options.format == "table") {
        ctx.err << "no entries\n";
        return kExitOk;
    }
    ctx.out << Formatted(options.format, *records);
    return kExitOk;
}

}  // namespace

std::span<const CliCommand> HistoryCommands() { return kCommands; }

}  // namespace benchcal::cli
