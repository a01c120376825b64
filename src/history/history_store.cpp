/*
 * Stores run records and their files in SQLite or PostgreSQL through Qt SQL. Each store owns a
 * uniquely named connection, set up by Embedded or Shared. Open connects lazily and migrates once
 * per opened connection, and Insert, Find and ProcedureOfFile each call Open first. Insert writes
 * a run and its files in one transaction. Find reads runs joined with their files and folds the
 * rows back into records. Failures come back as false, nullopt or an empty string with the reason
 * in error, and a PostgreSQL connection that no longer answers is closed so that the next call
 * reconnects.
 */
#include "history/history_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include "history/record_json.h"

namespace benchcal::history {

namespace {

// A database that does not answer is given up on, never waited for.
constexpr const char* kPostgresOptions =
    "connect_timeout=5;keepalives_idle=10;keepalives_interval=5;keepalives_count=3;"
    "options='-c statement_timeout=30000 -c client_min_messages=warning'";

// This order sets the order of the bind values in InsertRun, the column indexes in RunFromRow and
// the point where the file columns start in Find's joined rows. Changing it means changing all
// three.
constexpr const char* kRunColumns =
    "run_id, station, position, family, kind, serial, instrument_serial, operator, started, ended, procedure, "
    "tasks, status_text, status_code, outcome, verdict, figures";
// The same order sets InsertFile's bind values and FileFromRow's offsets.
constexpr const char* kFileColumns = "role, path, sha256, replaced_sha256, replaced_path, archived_path";

// Tasks and figures are stored as compact JSON text and parsed back in RunFromRow.
QString Json(const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }
QString Json(const QJsonArray& array) { return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)); }

QJsonArray Tasks(const std::vector<std::string>& tasks) {
    QJsonArray array;
    for (const std::string& task : tasks)
        array.append(Text(task));
    return array;
}

// Used for ids, paths, times and hashes, which go in as given; names and free text go through
// Text.
QString Path(const std::string& path) { return QString::fromStdString(path); }
// An empty text is kept as NULL, so that "not archived" reads the same in
// both databases.
QVariant PathOrNull(const std::string& path) {
    // A null string-typed QVariant binds as SQL NULL, so the archived_path IS NULL test in
    // PointAtArchive matches rows that were never archived.
    return path.empty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(Path(path));
}

// simplified() folds line breaks and runs of spaces into single spaces, so the error stays on one
// line.
std::string ErrorOf(const QSqlQuery& query) { return query.lastError().text().simplified().toStdString(); }

bool Run(QSqlQuery& query, std::string& error) {
    if (query.exec())
        return true;
    error = ErrorOf(query);
    return false;
}

bool Exec(const QSqlDatabase& db, const char* statement, std::string& error) {
    QSqlQuery query(db);
    if (query.exec(QString::fromLatin1(statement)))
        return true;
    error = ErrorOf(query);
    return false;
}

// false with the error; true with inserted false when the run was recorded
// before.
bool InsertRun(const QSqlDatabase& db, const RunRecord& r, bool& inserted, std::string& error) {
    QSqlQuery query(db);
    // ON CONFLICT DO NOTHING turns a repeated run_id into a no-op instead of an error, and
    // numRowsAffected then reads 0.
    query.prepare(QStringLiteral("INSERT INTO runs (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                 "ON CONFLICT (run_id) DO NOTHING")
                      .arg(QLatin1String(kRunColumns)));
    for (const QVariant& value :
         {QVariant(Path(r.runId)), QVariant(Text(r.station)), QVariant(Text(r.position)), QVariant(Text(r.family)),
          QVariant(r.kind), QVariant(Text(r.serial)), QVariant(Text(r.instrumentSerial)),
          QVariant(Text(r.operatorName)), QVariant(Path(r.started)), QVariant(Path(r.ended)),
          QVariant(Text(r.procedure)), QVariant(Json(Tasks(r.tasks))), QVariant(Text(r.statusText)),
          QVariant(r.statusCode), QVariant(Text(r.outcome)), QVariant(Text(r.verdict)), QVariant(Json(r.figures))})
        query.addBindValue(value);
    if (!Run(query, error))
        return false;
    // inserted tells InsertAll whether to write the files; a run recorded before keeps its earlier
    // file rows untouched.
    inserted = query.numRowsAffected() > 0;
    return true;
}

bool InsertFile(const QSqlDatabase& db, const std::string& runId, const RecordedFile& f, std::string& error) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO run_files (run_id, %1) VALUES (?, ?, ?, ?, ?, ?, ?)")
                      .arg(QLatin1String(kFileColumns)));
    // Seven values: run_id plus the six file columns. replacedKeptAt goes to replaced_path and
    // keptAt to archived_path, each as NULL when empty.
    for (const QVariant& value : {QVariant(Path(runId)), QVariant(Text(f.role)), QVariant(Path(f.path)),
                                  QVariant(Path(f.sha256)), PathOrNull(f.replacedSha256),
                                  PathOrNull(f.replacedKeptAt), PathOrNull(f.keptAt)})
        query.addBindValue(value);
    return Run(query, error);
}

// The earlier entries of this station whose file was just replaced point
// at the copy kept in the archive.
bool PointAtArchive(const QSqlDatabase& db, const std::string& station, const RecordedFile& f, std::string& error) {
    // With no recorded copy of the replaced file there is nothing to point at.
    if (f.replacedKeptAt.empty())
        return true;
    QSqlQuery query(db);
    // Example: a station rewrote path P, whose old hash was H, and kept the old file at A. Its
    // earlier rows (P, H, NULL) become (P, H, A), while rows of other stations and rows that are
    // already archived stay as they were.
    query.prepare(QStringLiteral(
        "UPDATE run_files SET archived_path = ? WHERE path = ? AND sha256 = ? AND archived_path IS NULL "
        "AND run_id IN (SELECT run_id FROM runs WHERE station = ?)"));
    for (const QVariant& value :
         {QVariant(Path(f.replacedKeptAt)), QVariant(Path(f.path)), QVariant(Path(f.replacedSha256)),
          QVariant(Text(station))})
        query.addBindValue(value);
    return Run(query, error);
}

bool InsertAll(const QSqlDatabase& db, const RunRecord& r, std::string& error) {
    bool inserted = false;
    if (!InsertRun(db, r, inserted, error))
        return false;
    // Retrying an Insert whose run was already committed adds no duplicate file rows.
    if (!inserted)
        return true;
    // Any failure returns false, and Insert then rolls back the run row with the files.
    for (const RecordedFile& file : r.files)
        if (!InsertFile(db, r.runId, file, error) || !PointAtArchive(db, r.station, file, error))
            return false;
    return true;
}

std::string Column(const QSqlQuery& q, int i) { return q.value(i).toString().toStdString(); }
std::string TextColumn(const QSqlQuery& q, int i) { return TextOf(q.value(i).toString()); }

// The indexes follow kRunColumns. Malformed JSON in tasks or figures yields an empty list or
// object rather than an error.
RunRecord RunFromRow(const QSqlQuery& q) {
    RunRecord r;
    r.runId = Column(q, 0);
    r.station = TextColumn(q, 1);
    r.position = TextColumn(q, 2);
    r.family = TextColumn(q, 3);
    r.kind = q.value(4).toInt();
    r.serial = TextColumn(q, 5);
    r.instrumentSerial = TextColumn(q, 6);
    r.operatorName = TextColumn(q, 7);
    r.started = Column(q, 8);
    r.ended = Column(q, 9);
    r.procedure = TextColumn(q, 10);
    for (const QJsonValue& task : QJsonDocument::fromJson(q.value(11).toString().toUtf8()).array())
        r.tasks.push_back(TextOf(task.toString()));
    r.statusText = TextColumn(q, 12);
    r.statusCode = q.value(13).toInt();
    r.outcome = TextColumn(q, 14);
    r.verdict = TextColumn(q, 15);
    r.figures = QJsonDocument::fromJson(q.value(16).toString().toUtf8()).object();
    return r;
}

// first is the index of role in the joined row. NULL columns read back as empty strings, matching
// what PathOrNull wrote for empty ones.
RecordedFile FileFromRow(const QSqlQuery& q, int first) {
    RecordedFile f;
    f.role = TextColumn(q, first);
    f.path = Column(q, first + 1);
    f.sha256 = Column(q, first + 2);
    f.replacedSha256 = Column(q, first + 3);
    f.replacedKeptAt = Column(q, first + 4);
    f.keptAt = Column(q, first + 5);
    return f;
}

// The filter of a query on the runs table, with its values in order.
QString Conditions(const HistoryQuery& query, const QString& table, QVariantList& values) {
    QStringList conditions;
    if (!query.serial.empty()) {
        conditions << table + QStringLiteral("serial = ?");
        values << Text(query.serial);
    }
    if (!query.since.empty()) {
        conditions << table + QStringLiteral("started >= ?");
        values << Path(query.since);
    }
    return conditions.isEmpty() ? QStringLiteral("1 = 1") : conditions.join(QStringLiteral(" AND "));
}

QString FindStatement(const HistoryQuery& query, QVariantList& values) {
    QStringList runColumns;
    for (const QString& column : QString::fromLatin1(kRunColumns).split(QStringLiteral(", ")))
        runColumns << QStringLiteral("r.") + column;
    QStringList fileColumns;
    for (const QString& column : QString::fromLatin1(kFileColumns).split(QStringLiteral(", ")))
        fileColumns << QStringLiteral("f.") + column;
    // With a limit, a subquery first picks the newest runs so that LIMIT counts runs, not joined
    // file rows. run_id breaks ties between equal start times. The limit is put into the text as a
    // number, while serial and since stay bound.
    const QString chosen =
        query.limit > 0
            ? QStringLiteral("r.run_id IN (SELECT run_id FROM runs WHERE %1 ORDER BY started DESC, run_id LIMIT %2)")
                  .arg(Conditions(query, QString(), values))
                  .arg(query.limit)
            : Conditions(query, QStringLiteral("r."), values);
    // Ordering by start time and then run_id keeps all rows of one run adjacent, which Find needs
    // to group them. The LEFT JOIN keeps runs that have no files.
    return QStringLiteral("SELECT %1, %2 FROM runs r LEFT JOIN run_files f ON f.run_id = r.run_id WHERE %3 "
                          "ORDER BY r.started DESC, r.run_id, f.role")
        .arg(runColumns.join(QStringLiteral(", ")), fileColumns.join(QStringLiteral(", ")), chosen);
}

}  // namespace

HistoryStore::HistoryStore(Dialect dialect, std::string where)
    : dialect_(dialect),
      where_(std::move(where)),
      connection_(QStringLiteral("history-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

std::unique_ptr<HistoryStore> HistoryStore::Embedded(const std::string& file, int busyTimeoutMs) {
    std::unique_ptr<HistoryStore> store(new HistoryStore(Dialect::Sqlite, "SQLite " + file));
    // Only configured here; the file is opened at the first Open.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), store->connection_);
    db.setDatabaseName(QString::fromStdString(file));
    // An SQLite call waits up to busyTimeoutMs for a lock held by another connection before it
    // fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    return store;
}

std::unique_ptr<HistoryStore> HistoryStore::Shared(const HistoryDatabaseSettings& settings) {
    // Example: user u, host h, port 5432 and database d give "PostgreSQL u@h:5432/d"; an empty
    // user drops the "u@" part. The text is only used in messages.
    const std::string where = "PostgreSQL " + (settings.user.empty() ? "" : settings.user + "@") + settings.host +
                              ":" + std::to_string(settings.port) + "/" + settings.database;
    std::unique_ptr<HistoryStore> store(new HistoryStore(Dialect::Postgres, where));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), store->connection_);
    db.setHostName(QString::fromStdString(settings.host));
    db.setPort(settings.port);
    db.setDatabaseName(QString::fromStdString(settings.database));
    db.setUserName(QString::fromStdString(settings.user));
    db.setConnectOptions(QString::fromLatin1(kPostgresOptions));
    return store;
}

HistoryStore::~HistoryStore() {
    Close();
    // The handle taken in Close is gone by now, so no QSqlDatabase of this connection is alive
    // when it is removed.
    QSqlDatabase::removeDatabase(connection_);
}

// false looks the connection up without opening it; opening is left to Open.
QSqlDatabase HistoryStore::Database() const { return QSqlDatabase::database(connection_, false); }

void HistoryStore::Close() {
    QSqlDatabase db = Database();
    if (db.isOpen())
        db.close();
    // Clearing the flag makes the next Open migrate again on the new connection.
    migrated_ = false;
}

// Always returns false, so callers can return its result directly.
bool HistoryStore::Failed(std::string& error, const std::string& why) {
    error = why;
    // A shared database may have gone away: when the connection no longer
    // answers, the next call connects anew.
    if (dialect_ == Dialect::Postgres && IsOpen()) {
        QSqlQuery ping(Database());
        // A failed ping means the connection is dead, and closing it makes the next Open reconnect
        // and migrate.
        if (!ping.exec(QStringLiteral("SELECT 1")))
            Close();
    }
    return false;
}

bool HistoryStore::Open(std::string& error) {
    QSqlDatabase db = Database();
    if (!db.isValid())
        return Failed(error, "no database driver for " + where_ + " (" + db.driverName().toStdString() + ")");
    // An open connection is reused; only a closed one is opened here.
    if (!db.isOpen() && !db.open())
        return Failed(error, db.lastError().text().simplified().toStdString());
    if (migrated_)
        return true;
    std::string why;
    // WAL journaling is set on each newly opened SQLite connection, before Migrate runs.
    if (dialect_ == Dialect::Sqlite && !Exec(db, "PRAGMA journal_mode=WAL", why))
        return Failed(error, why);
    if (!Migrate(db, dialect_, why))
        return Failed(error, why);
    migrated_ = true;
    return true;
}

bool HistoryStore::Insert(const RunRecord& record, std::string& error) {
    if (!Open(error))
        return false;
    const QSqlDatabase db = Database();
    std::string why;
    // If the transaction cannot begin, nothing has been written, so there is nothing to roll back.
    if (!Exec(db, BeginWrite(dialect_), why))
        return Failed(error, why);
    if (InsertAll(db, record, why) && Exec(db, "COMMIT", why))
        return true;
    // The rollback's own error is dropped, so error reports the first failure.
    std::string ignored;
    Exec(db, "ROLLBACK", ignored);
    return Failed(error, why);
}

std::optional<std::vector<RunRecord>> HistoryStore::Find(const HistoryQuery& query, std::string& error) {
    if (!Open(error))
        return std::nullopt;
    QVariantList values;
    QSqlQuery q(Database());
    // The rows are read once in order, so the driver need not keep earlier ones.
    q.setForwardOnly(true);
    q.prepare(FindStatement(query, values));
    for (const QVariant& value : values)
        q.addBindValue(value);
    std::string why;
    if (!Run(q, why)) {
        Failed(error, why);
        return std::nullopt;
    }
    std::vector<RunRecord> runs;
    // kRunColumns has 16 commas, so 17 run columns, and f.role sits at index 17.
    const int fileColumn = static_cast<int>(QString::fromLatin1(kRunColumns).count(QLatin1Char(',')) + 1);
    while (q.next()) {
        // A new record starts whenever run_id changes, which relies on the statement's ordering
        // keeping each run's rows together.
        if (runs.empty() || runs.back().runId != Column(q, 0))
            runs.push_back(RunFromRow(q));
        // A run without files has a NULL role from the LEFT JOIN and gets no file entry.
        if (!q.isNull(fileColumn))
            runs.back().files.push_back(FileFromRow(q, fileColumn));
    }
    return runs;
}

// An empty result means either that no run matches or that an error occurred; the error is not
// passed out.
std::string HistoryStore::ProcedureOfFile(const std::string& station, const std::string& path,
                                          const std::string& sha256) {
    std::string error;
    if (!Open(error))
        return "";
    QSqlQuery q(Database());
    q.prepare(QStringLiteral("SELECT r.procedure FROM run_files f JOIN runs r ON r.run_id = f.run_id "
                             "WHERE f.path = ? AND f.sha256 = ? AND r.station = ? ORDER BY r.ended DESC LIMIT 1"));
    q.addBindValue(Path(path));
    q.addBindValue(Path(sha256));
    q.addBindValue(Text(station));
    if (!Run(q, error)) {
        // Failed is called for its reconnect check, with the error passed as its own reason.
        Failed(error, error);
        return "";
    }
    // The procedure comes from the most recently ended run of this station that recorded this
    // exact path and hash.
    return q.next() ? TextColumn(q, 0) : "";
}

}  // namespace benchcal::history
