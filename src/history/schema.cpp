/*
 * Brings a history database up to the newest schema in one transaction. Migrate begins a write
 * transaction. ApplyMissing takes the PostgreSQL advisory lock, reads or creates the version row,
 * runs each migration newer than it in kMigrations order, and stores the new version. Any failure
 * rolls all of it back. The version table holds one row, created as 0 on first use.
 */
#include "history/schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <span>

namespace benchcal::history {

namespace {

// Every run and the files it wrote.
constexpr const char* kVersion1[] = {
    "CREATE TABLE runs ("
    " run_id TEXT PRIMARY KEY,"
    " station TEXT NOT NULL,"
    " position TEXT NOT NULL,"
    " family TEXT NOT NULL,"
    " kind INTEGER NOT NULL,"
    " serial TEXT NOT NULL,"
    " instrument_serial TEXT NOT NULL,"
    " operator TEXT NOT NULL,"
    " started TEXT NOT NULL,"
    " ended TEXT NOT NULL,"
    " procedure TEXT NOT NULL,"
    " tasks TEXT NOT NULL,"
    " status_text TEXT NOT NULL,"
    " status_code INTEGER NOT NULL,"
    " outcome TEXT NOT NULL,"
    " verdict TEXT NOT NULL,"
    " figures {json} NOT NULL)",
    "CREATE TABLE run_files ("
    " run_id TEXT NOT NULL REFERENCES runs (run_id),"
    " role TEXT NOT NULL,"
    " path TEXT NOT NULL,"
    " sha256 TEXT NOT NULL,"
    " PRIMARY KEY (run_id, role))",
};

// Replaced files are kept in an archive and the entries point there; the
// history of one module is read by its serial number.
constexpr const char* kVersion2[] = {
    "ALTER TABLE run_files ADD COLUMN archived_path TEXT",
    "ALTER TABLE run_files ADD COLUMN replaced_sha256 TEXT",
    "ALTER TABLE run_files ADD COLUMN replaced_path TEXT",
    "CREATE INDEX runs_by_serial ON runs (serial, started)",
    "CREATE INDEX runs_by_start ON runs (started)",
    "CREATE INDEX run_files_by_path ON run_files (path)",
};

// Versions in kMigrations rise from 1, and the last one is CurrentSchemaVersion.
struct Migration {
    int version;
    // Statements in order; "{json}" stands for the dialect's JSON type.
    std::span<const char* const> statements;
};

// A database at version 1 runs only the version 2 statements; new steps go at the end.
constexpr Migration kMigrations[] = {
    {1, kVersion1},
    {2, kVersion2},
};

// Any number will do, as long as every station takes the same lock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(4600123)";

// {json} becomes JSONB on PostgreSQL and TEXT on SQLite, so figures is JSONB in one and plain text
// in the other.
QString Statement(const char* text, Dialect dialect) {
    QString statement = QString::fromLatin1(text);
    statement.replace(QStringLiteral("{json}"), dialect == Dialect::Postgres ? QStringLiteral("JSONB")
                                                                             : QStringLiteral("TEXT"));
    return statement;
}

bool Exec(QSqlDatabase& db, const QString& statement, std::string& error) {
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    // The first 60 characters of the statement show which one failed without putting the whole
    // text in the message.
    error = statement.left(60).toStdString() + ": " + query.lastError().text().toStdString();
    return false;
}

// The version inside the migration's transaction; the table is made first.
bool ReadVersion(QSqlDatabase& db, int& version, std::string& error) {
    if (!Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"), error))
        return false;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT version FROM schema_version"))) {
        error = query.lastError().text().toStdString();
        return false;
    }
    // Only the first row is read. This function inserts a row only when there is none.
    if (query.next()) {
        version = query.value(0).toInt();
        return true;
    }
    version = 0;
    return Exec(db, QStringLiteral("INSERT INTO schema_version (version) VALUES (0)"), error);
}

bool ApplyMissing(QSqlDatabase& db, Dialect dialect, std::string& error) {
    // The transaction-scoped lock makes a second station wait until the first has committed. It
    // then reads the new version and has nothing left to run. On SQLite, BEGIN IMMEDIATE has the
    // same effect.
    if (dialect == Dialect::Postgres && !Exec(db, QString::fromLatin1(kMigrationLock), error))
        return false;
    int version = 0;
    if (!ReadVersion(db, version, error))
        return false;
    // A database that a newer program migrated is refused, and nothing in it is changed.
    if (version > CurrentSchemaVersion()) {
        error = "the results history has schema version " + std::to_string(version) + "; this program knows " +
                std::to_string(CurrentSchemaVersion()) + " at most and must be updated first";
        return false;
    }
    for (const Migration& migration : kMigrations) {
        if (migration.version <= version)
            continue;
        for (const char* statement : migration.statements)
            if (!Exec(db, Statement(statement, dialect), error))
                return false;
        // The version advances step by step but is written once, inside the same transaction.
        version = migration.version;
    }
    return Exec(db, QStringLiteral("UPDATE schema_version SET version = %1").arg(version), error);
}

}  // namespace

int CurrentSchemaVersion() { return kMigrations[std::size(kMigrations) - 1].version; }

// BEGIN IMMEDIATE takes SQLite's write lock at once, so two stations cannot both read the old
// version and both start migrating.
const char* BeginWrite(Dialect dialect) { return dialect == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN"; }

bool Migrate(QSqlDatabase& db, Dialect dialect, std::string& error) {
    if (!Exec(db, QString::fromLatin1(BeginWrite(dialect)), error))
        return false;
    if (ApplyMissing(db, dialect, error))
        return Exec(db, QStringLiteral("COMMIT"), error);
    std::string ignored;
    // The rollback's own error is dropped, so the caller sees the first failure.
    Exec(db, QStringLiteral("ROLLBACK"), ignored);
    return false;
}

int SchemaVersionOf(QSqlDatabase& db) {
    // Returns 0 for a database never migrated and -1 when the table exists but cannot be read. It
    // reads without a transaction and creates nothing.
    if (!db.tables().contains(QStringLiteral("schema_version")))
        return 0;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT version FROM schema_version")))
        return -1;
    return query.next() ? query.value(0).toInt() : 0;
}

}  // namespace benchcal::history
