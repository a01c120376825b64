#pragma once
// The station's queue of entries the history database has not taken yet
// (it could not be reached, or the write failed): a small SQLite file in
// the program folder, one row per run, oldest first. An entry leaves the
// queue only after the database has committed it; the database ignores a
// run it already has, so an entry is recorded once even when it is sent
// again after a failure between the two.
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "procedures/run_record.h"

namespace benchcal::history {

class Outbox {
public:
    Outbox(const std::string& file, int busyTimeoutMs);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    bool Add(const RunRecord& record, std::string& error);
    struct Queued {
        long long seq;
        RunRecord record;
    };
    // Oldest first; nothing when the queue cannot be read.
    std::optional<std::vector<Queued>> Pending(std::string& error);
    bool Remove(long long seq, std::string& error);
    // Entries waiting; 0 also when the queue cannot be read.
    int Count();

private:
    bool Open(std::string& error);

    std::string file_;
    QString connection_;
    bool ready_ = false;
};

}  // namespace benchcal::history
