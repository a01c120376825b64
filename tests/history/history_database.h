#pragma once
// The history's two kinds of database for the same tests: the embedded
// SQLite file in a temporary program folder, and a database of its own on
// the PostgreSQL server the tests run beside (pg_virtualenv from
// postgresql-common starts one and sets PGHOST, PGPORT, PGUSER, PGPASSWORD
// and PGVERSION). Without a server the PostgreSQL half is skipped.
#include <memory>
#include <ostream>
#include <string>

#include "history/results_history.h"
#include "support/test_session.h"

namespace benchcal::testing {

enum class Backend { Sqlite, Postgres };
inline void PrintTo(Backend backend, std::ostream* os) { *os << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL"); }

class HistoryDatabase {
public:
    explicit HistoryDatabase(Backend backend);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    // Why this database cannot be used here; "" when it can.
    const std::string& Unavailable() const { return unavailable_; }
    Backend Kind() const { return backend_; }

    // A station recording into this database; its queue lies in
    // stationFolder (the embedded file is always the database's own).
    history::HistoryPlace Place(const std::string& station, const std::string& stationFolder) const;
    const HistoryDatabaseSettings& Settings() const { return settings_; }
    // A connection of the test's own, for fixtures and checks.
    std::unique_ptr<history::HistoryStore> Store() const;
    // How many entries the database holds with this run id.
    int Count(const std::string& runId) const;

    // The database stops taking entries (the server stops; the embedded
    // file is locked by another writer), then takes them again.
    void Stop();
    void Start();

private:
    Backend backend_;
    std::string unavailable_;
    TempFolder folder_;
    HistoryDatabaseSettings settings_;
    std::string admin_;  // connection name used to create and drop the database
    std::unique_ptr<history::HistoryStore> locker_;
};

// How long the tests' own connections wait for a locked embedded file.
inline constexpr int kTestBusyTimeoutMs = 100;

}  // namespace benchcal::testing
