// The same tests against the embedded SQLite file and a real PostgreSQL
// server: the entries of passing, failing and stopped runs, the history of
// one serial number, two stations writing at once, a database that stops
// in the middle of a run and comes back, and the migrations.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <map>
#include <thread>
#include <utility>

#include "history/schema.h"
#include "history_database.h"
#include "scenario_runs.h"

namespace benchcal::testing {
namespace {

using history::ResultsHistory;

// Each test runs once per backend. The fixture's HistoryDatabase is built from the parameter
// before SetUp, which skips the test when that backend has no database here.
class HistoryStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (!db.Unavailable().empty())
            GTEST_SKIP() << db.Unavailable();
    }

    // A failing Find marks the test failed but still returns an empty list, so callers can go on
    // checking sizes.
    std::vector<RunRecord> Find(ResultsHistory& history, const history::HistoryQuery& query) {
        std::string error;
        const auto found = history.Find(query, error);
        EXPECT_TRUE(found) << error;
        return found.value_or(std::vector<RunRecord>{});
    }

    HistoryDatabase db{GetParam()};
    TempFolder station;
};

// Returns the first file with that role, or nullptr when the run recorded none.
const RecordedFile* FileOf(const RunRecord& record, const std::string& role) {
    for (const RecordedFile& file : record.files)
        if (file.role == role)
            return &file;
    return nullptr;
}

TEST_P(HistoryStoreTest, APassingAFailingAndAStoppedRunEachLeaveTheirEntry) {
    ScenarioBench b;
    ResultsHistory history(db.Place("JIG #2 @ bench-a", station.Path()));
    const std::string serial = "US1230010001";
    // Three runs on one serial in the order passing, failing, stopped; each must leave the status
    // text exactly as the run set it.
    for (const int kind : {scenario::kPassing, scenario::kFailing, scenario::kStopped}) {
        const Outcome outcome = b.Run(kind, serial, &history);
        EXPECT_EQ(b.session.StatusText, outcome.text) << "no warning when the entry is kept";
    }
    // An empty start bound and a limit of 0 return every entry of the serial, as the
    // serial-history test shows.
    const std::vector<RunRecord> runs = Find(history, {serial, "", 0});
    ASSERT_EQ(runs.size(), 3u);

    struct Expected {
        const char* outcome;
        int code;
        const char* verdict;
        bool report;
    };
    // Newest first.
    const Expected expected[] = {{"stopped", 0, "", false}, {"failed", 2, "failed", true}, {"finished", 10, "passed", true}};
    // Index 0 is the stopped run: code 0, no verdict and no report. The failed and finished runs
    // each recorded a report.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunRecord& run = runs[i];
        SCOPED_TRACE(run.outcome);
        EXPECT_EQ(run.outcome, expected[i].outcome);
        EXPECT_EQ(run.statusCode, expected[i].code);
        EXPECT_EQ(run.verdict, expected[i].verdict);
        EXPECT_EQ(run.station, "JIG #2 @ bench-a");
        EXPECT_EQ(run.position, "Front Inj");
        EXPECT_EQ(run.procedure, "validate");
        EXPECT_EQ(run.operatorName, "Ann");
        EXPECT_EQ(run.instrumentSerial, "712001234");
        EXPECT_LE(run.started, run.ended);
        EXPECT_DOUBLE_EQ(run.figures["cf"].toObject()["Inlet-P"].toDouble(), kCorrelation);
        EXPECT_EQ(FileOf(run, "report") != nullptr, expected[i].report);
    }
    EXPECT_EQ(runs[0].statusText, "Timeout waiting pressure stability on Front Inj");

    // The failing run replaced the passing run's report: the passed one is
    // in the archive, with the bytes its entry recorded.
    const RecordedFile* failed = FileOf(runs[1], "report");
    // The failed run's report is the live file with no archive copy. The passed run's report has
    // an archive copy whose hash matches its entry, and the failed run's replacedKeptAt points at
    // that same copy.
    const RecordedFile* passed = FileOf(runs[2], "report");
    ASSERT_TRUE(failed && passed);
    EXPECT_EQ(failed->path, b.ReportPath(serial));
    EXPECT_EQ(FileSha256(failed->path), failed->sha256);
    EXPECT_TRUE(failed->keptAt.empty());
    ASSERT_FALSE(passed->keptAt.empty());
    EXPECT_EQ(FileSha256(passed->keptAt), passed->sha256);
    EXPECT_EQ(failed->replacedKeptAt, passed->keptAt);
    // Named with the date and time it was written and what wrote it.
    const QString kept = QFileInfo(QString::fromStdString(passed->keptAt)).fileName();
    // The archive name is the serial, the date, the time with dashes instead of colons, the
    // procedure, and .xls.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^US1230010001 \d{4}-\d\d-\d\d \d\d-\d\d-\d\d validate\.xls$)"))
                    .match(kept)
                    .hasMatch())
        << kept.toStdString();
    // Only that one: a run that writes nothing leaves no copy behind.
    const QDir archive(QFileInfo(QString::fromStdString(passed->keptAt)).dir());
    // Exactly one .xls, because the stopped run wrote no report and so replaced nothing; no
    // *.pending file remains either.
    EXPECT_EQ(archive.entryList({QStringLiteral("*.xls")}, QDir::Files).size(), 1);
    EXPECT_TRUE(archive.entryList({QStringLiteral("*.pending")}, QDir::Files).isEmpty());
}

TEST_P(HistoryStoreTest, TheHistoryOfOneSerialNumberNewestFirst) {
    ResultsHistory history(db.Place("JIG #1 @ bench-a", station.Path()));
    // Five entries out of date order. Below: US1 gives three dates, newest first; the bound
    // 2025-02-01T00:00 keeps 03-05 and 02-01 (so the bound is inclusive); limit 1 on US2 keeps
    // only 03-06; an empty serial gives all five; US3 gives none.
    const std::pair<const char*, const char*> entries[] = {
        {"US1", "2025-01-10T08:00:00.000Z"}, {"US2", "2025-01-11T08:00:00.000Z"}, {"US1", "2025-02-01T08:00:00.000Z"},
        {"US1", "2025-03-05T08:00:00.000Z"}, {"US2", "2025-03-06T08:00:00.000Z"}};
    for (const auto& [serial, started] : entries)
        ASSERT_EQ(history.Record(MadeUpEntry(serial, history.Station(), started)), "");

    const auto starts = [&](const history::HistoryQuery& query) {
        std::vector<std::string> found;
        for (const RunRecord& run : Find(history, query)) {
            // An empty query serial matches any run, so the check then compares the run's serial
            // with itself.
            EXPECT_EQ(run.serial, query.serial.empty() ? run.serial : query.serial);
            // The first ten characters of the ISO timestamp are the date.
            found.push_back(run.started.substr(0, 10));
        }
        return found;
    };
    using Starts = std::vector<std::string>;
    EXPECT_EQ(starts({"US1", "", 0}), (Starts{"2025-03-05", "2025-02-01", "2025-01-10"}));
    EXPECT_EQ(starts({"US1", "2025-02-01T00:00:00.000Z", 0}), (Starts{"2025-03-05", "2025-02-01"}));
    EXPECT_EQ(starts({"US2", "", 1}), (Starts{"2025-03-06"}));
    EXPECT_EQ(starts({"", "", 0}).size(), 5u);
    EXPECT_TRUE(starts({"US3", "", 0}).empty());

    // What was recorded reads back whole.
    const std::vector<RunRecord> one = Find(history, {"US2", "", 1});
    ASSERT_EQ(one.size(), 1u);
    // The task list and kind come back exactly as MadeUpEntry recorded them.
    EXPECT_EQ(one[0].tasks, (std::vector<std::string>{"Pressure Calibration", "Check linearity and create report"}));
    EXPECT_EQ(one[0].kind, 1);
}

TEST_P(HistoryStoreTest, TwoStationsWritingAtOnceKeepEveryEntry) {
    constexpr int kEach = 15;
    TempFolder other;
    const std::pair<std::string, std::string> stations[] = {{"JIG #2 @ bench-a", station.Path()},
                                                            {"JIG #3 @ bench-b", other.Path()}};
    std::vector<std::string> warnings[2];
    std::vector<std::thread> writers;
    // Two threads, each with its own ResultsHistory, write 15 entries each on the same serial at
    // the same time.
    for (int s = 0; s < 2; ++s)
        writers.emplace_back([&, s] {
            // Each station has its own connections, as on its own machine.
            ResultsHistory history(db.Place(stations[s].first, stations[s].second));
            for (int i = 0; i < kEach; ++i)
                if (std::string warning = history.Record(MadeUpEntry("US7", history.Station(), UtcNow()));
                    !warning.empty())
                    warnings[s].push_back(warning);
        });
    for (std::thread& writer : writers)
        writer.join();
    // gtest builds the streamed message only on failure, so front() is reached only when the list
    // is not empty.
    EXPECT_TRUE(warnings[0].empty()) << warnings[0].front();
    EXPECT_TRUE(warnings[1].empty()) << warnings[1].front();

    // A third station reads back; exactly 15 and 15 per station means no entry was lost or doubled
    // under contention.
    ResultsHistory reader(db.Place("JIG #4 @ bench-c", station.Path()));
    std::map<std::string, int> perStation;
    for (const RunRecord& run : Find(reader, {"US7", "", 0}))
        ++perStation[run.station];
    EXPECT_EQ(perStation, (std::map<std::string, int>{{stations[0].first, kEach}, {stations[1].first, kEach}}));
}

TEST_P(HistoryStoreTest, AnEntryTheStoppedDatabaseMissedIsSentOnceWhenItIsBack) {
    ScenarioBench b;
    history::HistoryPlace place = db.Place("JIG #2 @ bench-a", station.Path());
    // The locked embedded file is given up on soon.
    place.busyTimeoutMs = kTestBusyTimeoutMs;
    // With the embedded file locked by Stop, a write gives up after kTestBusyTimeoutMs instead of
    // stalling the run.
    ResultsHistory history(place);
    ASSERT_EQ(history.Record(MadeUpEntry("US0", history.Station(), UtcNow())), "");
    // The database goes away five seconds into a ten-second run.
    bool stopped = false;
    // The timer runs on the bench's clock; exchange makes Stop run only once even if the timer
    // fires again.
    auto stop = b.clock.StartTimer(5000, [&] {
        if (!std::exchange(stopped, true))
            db.Stop();
    });
    const Outcome outcome = b.Run(scenario::kWaiting, "US1230010001", &history);
    // The timer is dropped so it cannot fire again during Start and the sending below.
    stop.reset();
    ASSERT_TRUE(stopped);

    // The run ended as it would have, its report saved; only the status
    // says that the entry waits on the station.
    EXPECT_TRUE(outcome.Finished());
    // The status begins with the usual finished text and a \r, followed by the note that the entry
    // waits on the station.
    EXPECT_EQ(b.session.StatusText.substr(0, 10), "Finished.\r");
    EXPECT_NE(b.session.StatusText.find("it is kept on this station"), std::string::npos) << b.session.StatusText;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(b.ReportPath("US1230010001"))));
    // The missed entry waits in the station's queue as its only item.
    EXPECT_EQ(history.Queued(), 1);

    // Start must come before SendQueued, or the queued entry cannot be delivered.
    db.Start();
    const ResultsHistory::Delivery delivery = history.SendQueued();
    EXPECT_EQ(delivery.sent, 1) << delivery.error;
    EXPECT_EQ(history.Queued(), 0);
    const std::vector<RunRecord> runs = Find(history, {"US1230010001", "", 0});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].verdict, "passed");
    // Count opens its own store, so the row is checked in the database itself and not through the
    // history.
    EXPECT_EQ(db.Count(runs[0].runId), 1);

    // Sent again (the station failed before it could drop it from its
    // queue): still one entry.
    history::Outbox again(db.Place("", station.Path()).programFolder + history::kQueueFileName, kTestBusyTimeoutMs);
    std::string error;
    ASSERT_TRUE(again.Add(runs[0], error)) << error;
    // The queue file lies in the program folder Place gives, which on SQLite is the shared fixture
    // folder. Sending the same entry again reports 1 sent, yet the count stays 1.
    EXPECT_EQ(history.SendQueued().sent, 1);
    EXPECT_EQ(db.Count(runs[0].runId), 1);
}

TEST_P(HistoryStoreTest, AnEntryTheDatabaseRefusesDoesNotHoldBackTheNext) {
    ResultsHistory history(db.Place("JIG #2 @ bench-a", station.Path()));
    // Two files in one role: the database can never take it.
    RunRecord refused = MadeUpEntry("US8", history.Station(), UtcNow());
    refused.files.resize(2);
    refused.files[0].role = refused.files[1].role = "report";
    history::Outbox queue(db.Place("", station.Path()).programFolder + history::kQueueFileName, kTestBusyTimeoutMs);
    std::string error;
    ASSERT_TRUE(queue.Add(refused, error)) << error;

    const RunRecord next = MadeUpEntry("US8", history.Station(), UtcNow());
    // The next entry is stored although the refused one is still ahead of it; the refused one
    // stays queued and has no row at all.
    EXPECT_EQ(history.Record(next), "");
    EXPECT_EQ(db.Count(next.runId), 1);
    EXPECT_EQ(db.Count(refused.runId), 0) << "nothing of it is kept half";
    EXPECT_EQ(history.Queued(), 1);
}

// The tables as the first version of the history made them.
void MakeVersion1(QSqlDatabase db, Backend backend) {
    // The figures column is JSONB on PostgreSQL and TEXT on SQLite.
    const QString json = backend == Backend::Postgres ? QStringLiteral("JSONB") : QStringLiteral("TEXT");
    // Version 1 has one version row, runs, and run_files keyed on run id and role, with no column
    // for an archive copy. One old run with one report file is inserted.
    const QString statements[] = {
        QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO schema_version (version) VALUES (1)"),
        QStringLiteral("CREATE TABLE runs (run_id TEXT PRIMARY KEY, station TEXT NOT NULL, position TEXT NOT NULL, "
                       "family TEXT NOT NULL, kind INTEGER NOT NULL, serial TEXT NOT NULL, instrument_serial TEXT NOT "
                       "NULL, operator TEXT NOT NULL, started TEXT NOT NULL, ended TEXT NOT NULL, procedure TEXT NOT "
                       "NULL, tasks TEXT NOT NULL, status_text TEXT NOT NULL, status_code INTEGER NOT NULL, outcome "
                       "TEXT NOT NULL, verdict TEXT NOT NULL, figures %1 NOT NULL)")
            .arg(json),
        QStringLiteral("CREATE TABLE run_files (run_id TEXT NOT NULL REFERENCES runs (run_id), role TEXT NOT NULL, "
                       "path TEXT NOT NULL, sha256 TEXT NOT NULL, PRIMARY KEY (run_id, role))"),
        QStringLiteral("INSERT INTO runs VALUES ('old-run', 'JIG #2 @ bench-a', 'Front Inj', 'Inlet', 1, 'US5', '', "
                       "'Bob', '2024-06-01T10:00:00.000Z', '2024-06-01T10:20:00.000Z', 'validate', '[]', 'Finished.', "
                       "10, 'finished', 'passed', '{\"cf\": {\"Inlet-P\": 0.9999}}')"),
        QStringLiteral("INSERT INTO run_files VALUES ('old-run', 'report', '/station/Tested modules/US5.xls', 'aaaa')"),
    };
    // An ASSERT here returns from this helper only; the calling test still sees the failure.
    for (const QString& statement : statements) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }
}

TEST_P(HistoryStoreTest, MigratesAnEmptyDatabaseAndOneOfTheFirstVersion) {
    {
        // Opening the fixture's empty database through the store brings it to the current version.
        const auto store = db.Store();
        std::string error;
        ASSERT_TRUE(store->Open(error)) << error;
        QSqlDatabase raw = store->Database();
        EXPECT_EQ(history::SchemaVersionOf(raw), history::CurrentSchemaVersion());
    }
    // A fresh database of the first version, with an entry in it.
    HistoryDatabase old(GetParam());
    {
        // A second HistoryDatabase of the same backend gives an untouched database. Database() is
        // taken without Open, so the tables are laid out as version 1 before any migration sees
        // them.
        auto store = old.Kind() == Backend::Sqlite ? history::HistoryStore::Embedded(
                                                         old.Place("", "").programFolder + history::kEmbeddedFileName, 100)
                                                   : old.Store();
        // Opened raw, without the migration the store would apply.
        QSqlDatabase raw = store->Database();
        ASSERT_TRUE(raw.open());
        MakeVersion1(raw, GetParam());
        EXPECT_EQ(history::SchemaVersionOf(raw), 1);
        raw.close();
    }
    // Opening the old database through ResultsHistory migrates it. The old entry must read back
    // unchanged, with no archive copy yet.
    ResultsHistory history(old.Place("JIG #2 @ bench-a", station.Path()));
    const std::vector<RunRecord> before = Find(history, {"US5", "", 0});
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].operatorName, "Bob");
    EXPECT_DOUBLE_EQ(before[0].figures["cf"].toObject()["Inlet-P"].toDouble(), 0.9999);
    ASSERT_EQ(before[0].files.size(), 1u);
    EXPECT_TRUE(before[0].files[0].keptAt.empty());

    // The migrated entry takes part like a new one: a run that replaces its
    // report points it at the archive copy.
    RunRecord next = MadeUpEntry("US5", "JIG #2 @ bench-a", UtcNow());
    RecordedFile report;
    report.role = "report";
    report.path = "/station/Tested modules/US5.xls";
    report.sha256 = "bbbb";
    report.replacedSha256 = "aaaa";
    // The new run names the old report's hash as replaced and gives an archive path, so recording
    // it must set keptAt on the migrated entry's report.
    report.replacedKeptAt = "/station/Tested modules/Archive/US5 2024-06-01 12-20-00 validate.xls";
    next.files.push_back(report);
    ASSERT_EQ(history.Record(next), "");
    const std::vector<RunRecord> after = Find(history, {"US5", "", 0});
    ASSERT_EQ(after.size(), 2u);
    // Newest first, so the 2024 run comes second.
    EXPECT_EQ(after[1].runId, "old-run");
    EXPECT_EQ(after[1].files[0].keptAt, report.replacedKeptAt);
    const auto store = old.Store();
    std::string error;
    ASSERT_TRUE(store->Open(error)) << error;
    QSqlDatabase raw = store->Database();
    // A fresh store afterwards finds the current version recorded.
    EXPECT_EQ(history::SchemaVersionOf(raw), history::CurrentSchemaVersion());
}

TEST_P(HistoryStoreTest, ADatabaseNewerThanTheProgramIsNotWritten) {
    {
        const auto store = db.Store();
        std::string error;
        ASSERT_TRUE(store->Open(error)) << error;
        QSqlQuery query(store->Database());
        // A version above CurrentSchemaVersion: the program must not write into this database.
        ASSERT_TRUE(query.exec(QStringLiteral("UPDATE schema_version SET version = 99")));
    }
    ResultsHistory history(db.Place("JIG #2 @ bench-a", station.Path()));
    const std::string warning = history.Record(MadeUpEntry("US1", history.Station(), UtcNow()));
    // The warning asks for an update, and the entry is kept in the queue rather than lost.
    EXPECT_NE(warning.find("must be updated first"), std::string::npos) << warning;
    EXPECT_EQ(history.Queued(), 1);
}

// Names the test suffix, giving names such as Sqlite/HistoryStoreTest.X/Sqlite.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// Two instantiations give each backend its own prefix, so a test filter can run one without the
// other.
INSTANTIATE_TEST_SUITE_P(Sqlite, HistoryStoreTest, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, HistoryStoreTest, ::testing::Values(Backend::Postgres), BackendName);

}  // namespace
}  // namespace benchcal::testing
