// The end of every run: a history that fails never changes how the run
// ended nor loses its report; a report that cannot be kept aside is said;
// the oven's results go in as well; the settings and the texts the history
// is read in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <filesystem>
#include <fstream>

#include "core/config.h"
#include "core/services.h"
#include "history/history_text.h"
#include "history/record_json.h"
#include "history/results_history.h"
#include "history_database.h"
#include "scenario_runs.h"
#include "workbook/inlet_report.h"

namespace benchcal::testing {
namespace {

// A recorder that keeps every record it gets and always answers with a warning, as a history that
// cannot be reached.
struct AwayRecorder : RunRecorder {
    std::string Station() const override { return "JIG #1 @ here"; }
    std::string Record(const RunRecord& record) override {
        records.push_back(record);
        return "The results history is away.";
    }
    std::string ProcedureOfFile(const std::string&, const std::string&) override { return ""; }
    std::vector<RunRecord> records;
};

// Passing and failing runs still end as Finished and Failed. The warning is added to the status
// after a \r, logged as the last status entry and written to Debug.$$$, and the report stays.
TEST(RunRecorded, AHistoryThatFailsLeavesTheRunAndItsReportAsTheyWere) {
    ScenarioBench b;
    AwayRecorder away;
    for (const int kind : {scenario::kPassing, scenario::kFailing}) {
        const Outcome outcome = b.Run(kind, "US1230010001", &away);
        EXPECT_EQ(outcome.end, kind == scenario::kPassing ? Outcome::End::Finished : Outcome::End::Failed);
        EXPECT_EQ(b.session.StatusText, outcome.text + "\rThe results history is away.");
        EXPECT_EQ(b.session.StatusLog.back().text, "The results history is away.");
        EXPECT_TRUE(std::filesystem::exists(b.ReportPath("US1230010001")));
    }
    ASSERT_EQ(away.records.size(), 2u);
    // The second record names the report by the hash of the file now on disk.
    EXPECT_EQ(away.records[1].files.front().sha256, FileSha256(b.ReportPath("US1230010001")));
    EXPECT_NE(b.folder.Read("Debug.$$$").find("The results history is away."), std::string::npos);
}

// With a null recorder the status is exactly ErrorStatusText(2), and no archive folder is made,
// even though the failing run overwrites the passing run's report.
TEST(RunRecorded, WithoutARecorderNothingIsKeptAside) {
    ScenarioBench b;
    EXPECT_TRUE(b.Run(scenario::kPassing, "US1230010001", nullptr).Finished());
    EXPECT_TRUE(b.Run(scenario::kFailing, "US1230010001", nullptr).end == Outcome::End::Failed);
    EXPECT_EQ(b.session.StatusText, ErrorStatusText(2));
    EXPECT_FALSE(std::filesystem::exists(b.folder.Path() + kTestedModulesFolder + "/" + kArchiveFolder));
}

TEST(RunRecorded, AnEarlierReportThatCannotBeKeptAsideIsSaid) {
    ScenarioBench b;
    history::ResultsHistory results(history::HistoryPlace{b.folder.Path(), {}, "JIG #1 @ here", kTestBusyTimeoutMs});
    ASSERT_TRUE(b.Run(scenario::kPassing, "US1230010001", &results).Finished());
    // A file where the archive folder should be.
    b.folder.Write(std::string(kTestedModulesFolder) + "/" + kArchiveFolder, "in the way");
    // A plain file at the archive path makes keeping the earlier report fail when this run
    // replaces it.
    const Outcome outcome = b.Run(scenario::kFailing, "US1230010001", &results);
    // The run still ends with code 2; only the status text names the report that could not be
    // kept.
    EXPECT_EQ(outcome.code, 2);
    EXPECT_NE(b.session.StatusText.find("The earlier report " + b.ReportPath("US1230010001") +
                                        " could not be kept in the archive folder."),
              std::string::npos)
        << b.session.StatusText;
}

// A run outside the catalogue (the oven's): one entry, the report it
// replaces kept aside, its verdict from the report's checks, the files it
// names and its values.
TEST(RunRecordedAs, ARunOutsideTheCatalogueIsOneEntryKeepingTheReportItReplaces) {
    ScenarioBench b;
    b.session.OperatorName = "Ann";
    // Program folder, default database settings, station, busy wait.
    history::ResultsHistory results(history::HistoryPlace{b.folder.Path(), {}, "JIG #1 @ here", kTestBusyTimeoutMs});
    const std::string report = b.ReportPath("GcSN-US99");
    std::filesystem::create_directories(std::filesystem::path(report).parent_path());
    // An earlier report sits where the run will write, so the run replaces one.
    b.folder.Write(std::string(kTestedModulesFolder) + "/GcSN-US99.xls", "an earlier report");
    RunRecord entry;
    entry.position = "Oven";
    entry.serial = "US99";
    entry.procedure = "oven performance";
    // Delivers a report whose check callback returns false, writes a result file and adds it to
    // notes, and records one figure; RunRecordedAs builds the entry from these.
    const auto evaluate = [&](ReportSink& sink, RunNotes& notes) {
        sink.Deliver({"frmReportSSL", workbook::InletReportTemplate(workbook::InletReportKind::Ssl).toStdString(),
                      "GcSN-US99", [](workbook::Workbook&) { return false; }});
        b.folder.Write("OvenResults.txt", "the record");
        notes.files.emplace_back("result file", b.folder.File("OvenResults.txt"));
        const std::pair<std::string, double> values[] = {{"HeatingTime", 256}};
        notes.figures.Values("oven", values);
        return Outcome{Outcome::End::Finished, 10, "Finished."};
    };
    EXPECT_TRUE(RunRecordedAs(b.session, &results, entry, "GcSN-US99", *b.report, evaluate).Finished());
    // A finished run whose entry was recorded leaves the status empty.
    EXPECT_EQ(b.session.StatusText, "");

    std::string error;
    const auto runs = results.Find({"US99", "", 0}, error);
    ASSERT_TRUE(runs && runs->size() == 1) << error;
    const RunRecord& run = runs->front();
    EXPECT_EQ(run.position, "Oven");
    EXPECT_EQ(run.procedure, "oven performance");
    // The failed verdict comes from the report's check returning false, although the outcome is
    // Finished.
    EXPECT_EQ(run.verdict, "failed") << "the report's checks";
    EXPECT_EQ(run.figures["oven"].toObject()["HeatingTime"].toDouble(), 256);
    // Three files, in order: report, result file, status log.
    ASSERT_EQ(run.files.size(), 3u) << "the report, its status log and the result file";
    EXPECT_EQ(run.files[0].role, "report");
    EXPECT_EQ(run.files[0].sha256, FileSha256(report));
    ASSERT_FALSE(run.files[0].replacedKeptAt.empty()) << "the earlier report is kept";
    // The replaced copy holds the earlier bytes.
    std::ifstream kept(run.files[0].replacedKeptAt, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier report");
    EXPECT_EQ(run.files[1].role, "result file");
    EXPECT_EQ(run.files[2].role, "status log");
}

TEST(RunRecordedAs, ARunStoppedEarlyIsAnEntryWithoutAVerdict) {
    ScenarioBench b;
    history::ResultsHistory results(history::HistoryPlace{b.folder.Path(), {}, "JIG #1 @ here", kTestBusyTimeoutMs});
    RunRecord entry;
    entry.serial = "US99";
    // Stopped with code 3: the entry is stopped, has no verdict, and has no files, since nothing
    // was delivered.
    const auto stopped = [](ReportSink&, RunNotes&) { return Outcome{Outcome::End::Stopped, 3, "Cancelled"}; };
    EXPECT_EQ(RunRecordedAs(b.session, &results, entry, "GcSN-US99", *b.report, stopped).end,
              Outcome::End::Stopped);
    std::string error;
    const auto runs = results.Find({"US99", "", 0}, error);
    ASSERT_TRUE(runs && runs->size() == 1) << error;
    EXPECT_EQ(runs->front().outcome, "stopped");
    EXPECT_EQ(runs->front().verdict, "");
    EXPECT_TRUE(runs->front().files.empty());
}

TEST(HistoryDatabaseSettings, ReadFromTheirFileAndNeverAPassword) {
    testing::TestSession t;
    std::string notice;
    // Without a settings file the history is not shared and there is no notice.
    EXPECT_FALSE(ReadHistoryDatabaseSettings(t.session, &notice).Shared());
    EXPECT_EQ(notice, "");

    // CRLF line ends, a # comment line, spaces around one =, and a line without =.
    t.folder.Write(kHistoryDatabaseFileName,
                   "# the factory's history\r\nhost = db.factory\r\nport=6543\r\ndatabase=results\r\nuser=station\r\n"
                   "password=hunter2\r\nhunter3\r\n");
    const HistoryDatabaseSettings settings = ReadHistoryDatabaseSettings(t.session, &notice);
    EXPECT_TRUE(settings.Shared());
    EXPECT_EQ(settings.host, "db.factory");
    EXPECT_EQ(settings.port, 6543);
    EXPECT_EQ(settings.database, "results");
    EXPECT_EQ(settings.user, "station");
    // The notice mentions 2 line(s) and contains none of the password text.
    EXPECT_NE(notice.find("2 line(s)"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("hunter"), std::string::npos) << notice;

    t.folder.Write(kHistoryDatabaseFileName, "host=db\r\nport=99999\r\n");
    // A port above 65535 is refused, and the default 5432 is kept.
    EXPECT_EQ(ReadHistoryDatabaseSettings(t.session).port, 5432);
}

TEST(HistoryText, TableCsvAndJsonOfTheSameEntries) {
    // first has quotes and a comma in its status text, no verdict, and a report with an archive
    // copy. The entries are passed newest first: second, then first.
    RunRecord first = MadeUpEntry("US1", "JIG #2 @ bench-a", "2025-01-10T08:00:00.000Z");
    first.statusText = "Leak found on \"SSL\", front";
    first.verdict = "";
    RecordedFile report;
    report.role = "report";
    report.path = "/p/Tested modules/US1.xls";
    report.sha256 = "ab12";
    report.keptAt = "/p/Tested modules/Archive/US1 2025-01-10 09-00-00 calibrate.xls";
    first.files.push_back(report);
    const RunRecord second = MadeUpEntry("US2", "JIG #3 @ bench-b", "2025-01-11T08:00:00.000Z");
    const std::vector<RunRecord> entries{second, first};

    const std::string table = history::HistoryTable(entries);
    // A heading line and one line per entry.
    const auto lines = QString::fromStdString(table).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Ended")));
    // Columns line up under their headings.
    EXPECT_EQ(lines[1].indexOf(QStringLiteral("JIG #3")), lines[0].indexOf(QStringLiteral("Station")));
    // For a report with an archive copy, the last column shows keptAt rather than the live path.
    EXPECT_TRUE(lines[2].endsWith(QString::fromStdString(report.keptAt))) << "a replaced report is read from the archive";

    const std::string csv = history::HistoryCsv(entries);
    // The CSV field is quoted, and its inner quotes are doubled.
    EXPECT_NE(csv.find(",\"Leak found on \"\"SSL\"\", front\","), std::string::npos) << csv;
    // Three CRLF in all: the heading and both rows each end with one.
    EXPECT_EQ(QString::fromStdString(csv).count(QStringLiteral("\r\n")), 3);

    const QJsonArray json = QJsonDocument::fromJson(QByteArray::fromStdString(history::HistoryJson(entries))).array();
    ASSERT_EQ(json.size(), 2);
    // json[1] is first, since the order follows the input.
    const auto back = history::RecordFromJson(json[1].toObject());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->statusText, first.statusText);
    EXPECT_EQ(back->files[0].keptAt, report.keptAt);
    EXPECT_EQ(back->figures, first.figures);
}

}  // namespace
}  // namespace benchcal::testing
