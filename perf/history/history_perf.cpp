// The results history's cost beside the time of one report save: recording
// one entry (a calibration's, with its tables and points), and reading the
// history of one serial number out of 100 000 entries, on the embedded
// SQLite file and on PostgreSQL. Without PGHOST the PostgreSQL half runs
// in a throw-away server of pg_virtualenv (postgresql-common), when
// installed.
//
//   perf_history                 everything
//   perf_history --postgres      the PostgreSQL half only, on $PGHOST
#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "history/history_text.h"
#include "history/results_history.h"
#include "workbook/inlet_report.h"
#include "workbook/report_file.h"
#include "workbook/template_loader.h"

namespace {

using namespace benchcal;
using Clock = std::chrono::steady_clock;

// `FindMs` requires each serial to come back with exactly `kEntries` / `kSerials` = 20 entries.
constexpr int kEntries = 100'000;
constexpr int kSerials = 5'000;  // twenty runs a module
constexpr int kRecordRounds = 200;
constexpr int kFindRounds = 100;
constexpr int kSaveRounds = 50;
// Rows per INSERT statement, so the fill takes 100 statements for each of the two tables.
constexpr int kBatch = 1'000;

// The mean per round, that is, the elapsed time divided by `rounds`.
double MsSince(Clock::time_point start, int rounds) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
}

// What a pressure calibration with its report records.
RunRecord CalibrationEntry(const std::string& serial) {
    RunRecord r;
    // A fresh UUID on each call keeps every recorded entry distinct.
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    r.station = "JIG #2 @ perf";
    r.position = "Front Inj";
    r.family = "Inlet";
    r.kind = 1;
    r.serial = serial;
    r.operatorName = "Operator";
    r.started = r.ended = UtcNow();
    r.procedure = "calibrate";
    r.tasks = {"Pressure Calibration", "Check linearity and create report"};
    r.statusText = "Finished.";
    r.statusCode = 10;
    r.outcome = "finished";
    r.verdict = "passed";
    // All three files share one path and a placeholder digest of 64 'a' characters.
    for (const char* role : {"report", "status log", "calibration table"}) {
        RecordedFile& file = r.files.emplace_back();
        file.role = role;
        file.path = "/opt/benchcal/Tested modules/" + serial + ".xls";
        file.sha256 = std::string(64, 'a');
    }
    RunFigures figures;
    std::vector<float> table(256);
    // The values rise in steps of about 39.34, so entry 255 is about 10031.
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<float>(i * 39.2157 * 1.0031);
    figures.Correlation("Inlet-P", 0.99993f);
    figures.Table("Inlet-P", table);
    std::vector<RunFigures::Point> points;
    // Six points, each holding the set value, 0.1 % above it and 0.1 % below it; 100 gives 100,
    // 100.1 and 99.9.
    for (const float set : {20.f, 100.f, 200.f, 300.f, 400.f, 500.f})
        points.push_back({set, set * 1.001f, set * 0.999f});
    figures.Points("pressure", points);
    r.figures = figures.Json();
    return r;
}

// Mean milliseconds per recorded entry; nothing when one is refused.
std::optional<double> RecordMs(history::ResultsHistory& history) {
    // Kept outside the timing so that the connection and the migration are not counted; any
    // warning it returns is ignored.
    history.Record(CalibrationEntry("US0"));  // connects and migrates
    const auto start = Clock::now();
    for (int i = 0; i < kRecordRounds; ++i)
        if (const std::string warning = history.Record(CalibrationEntry("US" + std::to_string(i))); !warning.empty()) {
            std::fprintf(stderr, "%s\n", warning.c_str());
            return std::nullopt;
        }
    return MsSince(start, kRecordRounds);
}

// 100 000 entries with a report each, written in large batches.
bool Fill(history::HistoryStore& store) {
    // Writes straight SQL into the store's tables, bypassing `Record`, inside a single
    // transaction.
    const QSqlDatabase db = store.Database();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN")))
        return false;
    for (int first = 0; first < kEntries; first += kBatch) {
        QStringList runs;
        QStringList files;
        for (int i = first; i < first + kBatch; ++i) {
            const QString id = QStringLiteral("bulk-%1").arg(i);
            // Six-digit serials such as "US000007" for i = 5007. The unpadded "US0" to "US199"
            // that `RecordMs` records never match them, so the count of 20 per serial holds.
            const QString serial = QStringLiteral("US%1").arg(i % kSerials, 6, 10, QLatin1Char('0'));
            // Month, day, hour and minute cycle with i, so the timestamps vary across the rows.
            const QString when = QStringLiteral("2024-%1-%2T%3:%4:00.000Z")
                                     .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                     .arg(i % 24, 2, 10, QLatin1Char('0'))
                                     .arg(i % 60, 2, 10, QLatin1Char('0'));
            // A positional insert that relies on the column order of `runs`; the started and ended
            // times both take the same timestamp.
            runs << QStringLiteral("('%1', 'JIG #2 @ perf', 'Front Inj', 'Inlet', 1, '%2', '', 'Operator', '%3', '%3', "
                                   "'calibrate', '[]', 'Finished.', 10, 'finished', 'passed', "
                                   "'{\"cf\": {\"Inlet-P\": 0.9999}}')")
                        .arg(id, serial, when);
            files << QStringLiteral("('%1', 'report', '/opt/benchcal/Tested modules/%2.xls', '%3')")
                         .arg(id, serial, QString(64, QLatin1Char('b')));
        }
        if (!query.exec(QStringLiteral("INSERT INTO runs VALUES ") + runs.join(QStringLiteral(", "))) ||
            !query.exec(QStringLiteral("INSERT INTO run_files (run_id, role, path, sha256) VALUES ") +
                        files.join(QStringLiteral(", "))))
            return false;
    }
    // The statistics a database in use has gathered by then.
    return query.exec(QStringLiteral("COMMIT")) && query.exec(QStringLiteral("ANALYZE"));
}

// Mean milliseconds of `history SERIAL`: the entries read and laid out as
// the table the command prints.
std::optional<double> FindMs(history::ResultsHistory& history) {
    // The measured lookups run over the bulk rows plus the 201 entries recorded before.
    if (!Fill(history.Store())) {
        std::fprintf(stderr, "cannot fill the history\n");
        return std::nullopt;
    }
    std::size_t shown = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kFindRounds; ++i) {
        std::string error;
        // `i` * 37 stays below 3700 for the 100 rounds, so every round asks for a different
        // serial; round 3 asks for "US000111".
        const std::string serial = QStringLiteral("US%1").arg(i * 37 % kSerials, 6, 10, QLatin1Char('0')).toStdString();
        const auto found = history.Find({serial, "", 0}, error);
        // Anything other than exactly 20 entries counts as a failure.
        if (!found || found->size() != kEntries / kSerials) {
            std::fprintf(stderr, "history %s: %s\n", serial.c_str(), error.c_str());
            return std::nullopt;
        }
        // Summing the table sizes keeps the layout work in use; a total of zero yields no result.
        shown += history::HistoryTable(*found).size();
    }
    const double ms = MsSince(start, kFindRounds);
    return shown > 0 ? std::optional(ms) : std::nullopt;
}

struct Results {
    std::optional<double> record;
    std::optional<double> find;
};

Results Measure(const history::HistoryPlace& place) {
    Results results;
    history::ResultsHistory history(place);
    results.record = RecordMs(history);
    // The lookup is measured only when recording succeeded, on the same history object.
    if (results.record)
        results.find = FindMs(history);
    return results;
}

// The PostgreSQL half on $PGHOST, in a database of its own.
Results MeasurePostgres(const std::string& folder) {
    HistoryDatabaseSettings settings;
    settings.host = std::getenv("PGHOST");
    // Falls back to port 5432, an empty user and the "postgres" database when the variables are
    // unset.
    settings.port = std::getenv("PGPORT") ? std::atoi(std::getenv("PGPORT")) : 5432;
    settings.user = std::getenv("PGUSER") ? std::getenv("PGUSER") : "";
    settings.database = std::getenv("PGDATABASE") ? std::getenv("PGDATABASE") : "postgres";
    return Measure({folder, settings, "JIG #2 @ perf"});
}

// The PostgreSQL half in a server of its own, through pg_virtualenv.
Results MeasurePostgresAside() {
    Results results;
    const QString virtualenv = QStandardPaths::findExecutable(QStringLiteral("pg_virtualenv"));
    if (virtualenv.isEmpty())
        return results;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same program in its --postgres mode under pg_virtualenv and parses the "record"
    // and "find" lines it prints.
    child.start(virtualenv, {QStringLiteral("-t"), QCoreApplication::applicationFilePath(), QStringLiteral("--postgres")});
    // Gives up after 600 000 ms, that is, ten minutes, and leaves both results empty.
    if (!child.waitForFinished(600'000))
        return results;
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const auto value = [&out](const char* name) -> std::optional<double> {
        // A child that failed prints -1, which the pattern cannot match because it allows no minus
        // sign, so the value becomes no result.
        const auto match = QRegularExpression(QString::fromLatin1(name) + QStringLiteral(" ([0-9.]+)")).match(out);
        return match.hasMatch() ? std::optional(match.captured(1).toDouble()) : std::nullopt;
    };
    return {value("record"), value("find")};
}

// Mean milliseconds of filling an SSL report and saving it whole.
double ReportSaveMs(const std::string& folder) {
    const auto start = Clock::now();
    // Each round loads the template again, so the mean covers loading, filling and saving.
    for (int i = 0; i < kSaveRounds; ++i) {
        workbook::TemplateLoad load =
            workbook::loadNamedTemplate(workbook::InletReportTemplate(workbook::InletReportKind::Ssl));
        workbook::InletReportRecord record;
        record.SerialNumber = "US0";
        workbook::FillInletReport(*load.workbook, workbook::InletReportKind::Ssl, record, {});
        workbook::SaveBookUnderSerial(*load.workbook, folder, QStringLiteral("Tested modules"), QStringLiteral("US0"));
    }
    return MsSince(start, kSaveRounds);
}

std::string Ms(const std::optional<double>& ms) {
    // The dash is padded to the same 11 characters that "%8.2f ms" produces for values below 100
    // 000.
    if (!ms)
        return "     -     ";
    char text[32];
    std::snprintf(text, sizeof text, "%8.2f ms", *ms);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // One temporary folder serves both back ends and the report saves.
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/";
    // The child mode: plain lines for `MeasurePostgresAside` to parse, with exit 0 only when both
    // values were measured.
    if (argc > 1 && std::string(argv[1]) == "--postgres") {
        const Results pg = MeasurePostgres(path);
        std::printf("record %f\nfind %f\n", pg.record.value_or(-1), pg.find.value_or(-1));
        return pg.record && pg.find ? 0 : 1;
    }
    const Results sqlite = Measure({path, {}, "JIG #2 @ perf"});
    // With PGHOST set, measures directly on that server; otherwise a server of its own is started
    // through pg_virtualenv.
    const Results pg = std::getenv("PGHOST") ? MeasurePostgres(path) : MeasurePostgresAside();
    const double save = ReportSaveMs(path);
    std::printf("%-46s %12s %12s   %s\n", "", "SQLite", "PostgreSQL", "one report save");
    std::printf("%-46s %12s %12s   %8.2f ms\n", "record one calibration's entry", Ms(sqlite.record).c_str(),
                Ms(pg.record).c_str(), save);
    std::printf("%-46s %12s %12s   %8.2f ms\n", "history SERIAL among 100000 entries (20 shown)",
                Ms(sqlite.find).c_str(), Ms(pg.find).c_str(), save);
    if (!pg.record)
        std::printf("PostgreSQL: not measured (no PGHOST, and pg_virtualenv is not installed or failed)\n");
    // Only the SQLite half decides the exit status; PostgreSQL not being measured is not a
    // failure.
    return sqlite.record && sqlite.find ? 0 : 1;
}
