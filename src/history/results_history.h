#pragma once
// The station's results history: every procedure run leaves one entry,
// kept in the embedded SQLite file of the program folder or, when the
// configuration names a host, in the PostgreSQL database the stations
// share. An entry the database does not take is queued on the station and
// sent, oldest first, before the next one (or on SendQueued).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "history/history_store.h"
#include "history/outbox.h"
#include "procedures/run_record.h"

namespace benchcal {
struct Session;
}

namespace benchcal::history {

inline constexpr char kEmbeddedFileName[] = "ResultsHistory.db";
inline constexpr char kQueueFileName[] = "ResultsHistoryQueue.db";

struct HistoryPlace {
    std::string programFolder;  // ends in "/"
    HistoryDatabaseSettings database;
    std::string station;
    // How long a write waits for another station's write on the embedded
    // file before it gives up (the entry is then queued).
    int busyTimeoutMs = 5000;
};

// The station is its jig number and host name ("JIG #2 @ bench-04").
std::string StationOf(const Session& session);
// Where the session's station records; a notice about the database
// settings file in notice.
HistoryPlace HistoryPlaceOf(const Session& session, std::string* notice = nullptr);

class ResultsHistory : public RunRecorder {
public:
    explicit ResultsHistory(HistoryPlace place);

    std::string Station() const override { return place_.station; }
    std::string Record(const RunRecord& record) override;
    std::string ProcedureOfFile(const std::string& path, const std::string& sha256) override;

    struct Delivery {
        int sent = 0;
        int left = 0;
        std::string error;  // why the rest stayed queued
    };
    // Sends the queued entries, oldest first, until one is not taken.
    Delivery SendQueued();
    int Queued() { return outbox_.Count(); }

    // Newest first; nothing (with the reason) when the history cannot be read.
    std::optional<std::vector<RunRecord>> Find(const HistoryQuery& query, std::string& error);
    // Where the entries go, for messages: never a password.
    const std::string& Where() const { return store_->Where(); }
    HistoryStore& Store() { return *store_; }

private:
    HistoryPlace place_;
    std::unique_ptr<HistoryStore> store_;
    Outbox outbox_;
};

// "2025-01-31T13:05:09.123Z" as local "2025-01-31 14:05:09"; the text as
// given when it is no such time.
std::string LocalTime(const std::string& utc);
// The UTC time of a local date's midnight ("2025-01-31"), as the entries
// record times; nothing when the text is no date.
std::optional<std::string> SinceDate(const std::string& localDate);

}  // namespace benchcal::history
