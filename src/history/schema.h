#pragma once
// The results history's tables, as a list of migrations: each brings the
// database from the version before it to its own. A database records its
// version in schema_version; opening it applies the missing migrations in
// one transaction, under a lock, so two stations starting at once do not
// both migrate.
#include <string>

class QSqlDatabase;

namespace benchcal::history {

enum class Dialect { Sqlite, Postgres };

// The version this program writes.
int CurrentSchemaVersion();

// Brings the open database up to the current version; false with the
// reason when a statement fails or the database is newer than this program.
bool Migrate(QSqlDatabase& db, Dialect dialect, std::string& error);
// The database's version; 0 for an empty database, -1 when unreadable.
int SchemaVersionOf(QSqlDatabase& db);

// The statements that open and end a write transaction: SQLite takes its
// write lock at once, so a second writer waits instead of failing later.
const char* BeginWrite(Dialect dialect);

}  // namespace benchcal::history
