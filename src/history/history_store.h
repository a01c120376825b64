#pragma once
// One connection to a results-history database: the embedded SQLite file
// of a station, or the PostgreSQL database several stations share. The
// same tables and statements serve both; the schema is brought up to date
// on opening. A shared connection that fails is closed, and the next call
// connects again, so a database that comes back is used again.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSqlDatabase>
#include <QString>

#include "core/config.h"
#include "history/schema.h"
#include "procedures/run_record.h"

namespace benchcal::history {

struct HistoryQuery {
    std::string serial;  // "" for every module
    std::string since;   // UTC time as recorded; "" from the first entry
    int limit = 0;       // the newest so many; 0 for all
};

class HistoryStore {
public:
    static std::unique_ptr<HistoryStore> Embedded(const std::string& file, int busyTimeoutMs);
    static std::unique_ptr<HistoryStore> Shared(const HistoryDatabaseSettings& settings);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    Dialect Kind() const { return dialect_; }
    // "SQLite /folder/ResultsHistory.db", "PostgreSQL user@host:5432/benchcal".
    const std::string& Where() const { return where_; }

    // Connects when not connected and brings the schema up to date.
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return Database().isOpen(); }

    // The run and its files in one transaction; the files it replaced now
    // point at their archive copies. A run recorded before is left as it is
    // (true), so an entry sent twice is kept once.
    bool Insert(const RunRecord& record, std::string& error);
    // Newest first.
    std::optional<std::vector<RunRecord>> Find(const HistoryQuery& query, std::string& error);
    // The procedure of the newest run of the station that wrote the file
    // with these bytes; "" when none did.
    std::string ProcedureOfFile(const std::string& station, const std::string& path, const std::string& sha256);

    // The open connection, for maintenance and tests.
    QSqlDatabase Database() const;

private:
    HistoryStore(Dialect dialect, std::string where);
    bool Failed(std::string& error, const std::string& why);

    Dialect dialect_;
    std::string where_;
    QString connection_;
    bool migrated_ = false;
};

}  // namespace benchcal::history
