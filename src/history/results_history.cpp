/*
 * Joins the database store and the station's queue. Record first sends what is queued, then writes
 * the new entry, and queues it if it is not taken. Find also sends the queue first, so that queued
 * entries appear in a search. The store is the shared database when the settings report Shared();
 * otherwise it is the embedded file in the program folder, beside the queue file.
 */
#include "history/results_history.h"

#include <QDateTime>
#include <QSysInfo>

#include "core/program_folder.h"
#include "core/session.h"

namespace benchcal::history {

std::string StationOf(const Session& session) {
    return "JIG #" + JigNumber(session.ProgramFolder()) + " @ " + QSysInfo::machineHostName().toStdString();
}

HistoryPlace HistoryPlaceOf(const Session& session, std::string* notice) {
    return {session.ProgramFolder(), ReadHistoryDatabaseSettings(session, notice), StationOf(session)};
}

ResultsHistory::ResultsHistory(HistoryPlace place)
    : place_(std::move(place)),
      store_(place_.database.Shared() ? HistoryStore::Shared(place_.database)
                                      : HistoryStore::Embedded(place_.programFolder + kEmbeddedFileName,
                                                               place_.busyTimeoutMs)),
      outbox_(place_.programFolder + kQueueFileName, place_.busyTimeoutMs) {}

ResultsHistory::Delivery ResultsHistory::SendQueued() {
    Delivery delivery;
    const auto pending = outbox_.Pending(delivery.error);
    if (!pending)
        return delivery;
    // left starts at the whole queue and drops by one for each entry taken. With 5 queued and the
    // third refused, the result is sent 2, left 3.
    delivery.left = static_cast<int>(pending->size());
    for (const Outbox::Queued& queued : *pending) {
        // Sending stops at the first refusal so that entries keep their oldest-first order.
        if (!store_->Insert(queued.record, delivery.error))
            return delivery;
        // Taken: were the removal to fail, the database would ignore the
        // entry when it comes again.
        std::string ignored;
        outbox_.Remove(queued.seq, ignored);
        ++delivery.sent;
        --delivery.left;
    }
    return delivery;
}

std::string ResultsHistory::Record(const RunRecord& record) {
    std::string error;
    // An earlier entry the database refuses does not hold this one back;
    // a database that cannot be reached is not tried twice.
    const Delivery earlier = SendQueued();
    // If entries are still queued and the connection is closed, the history was out of reach. The
    // new run then goes straight to the queue with the earlier error. If the connection is open,
    // the refusal concerned that entry, so this run is still tried.
    const bool unreachable = earlier.left > 0 && !store_->IsOpen();
    if (!unreachable && store_->Insert(record, error))
        return "";
    if (unreachable)
        error = earlier.error;
    std::string queueError;
    // Only a run that could neither be written nor queued reports both errors.
    if (outbox_.Add(record, queueError))
        return "The results history (" + Where() + ") did not take this run's entry (" + error +
               "); it is kept on this station and sent when the history can be reached.";
    return "This run could not be recorded in the results history (" + Where() + "): " + error + "; " + queueError;
}

std::string ResultsHistory::ProcedureOfFile(const std::string& path, const std::string& sha256) {
    return store_->ProcedureOfFile(place_.station, path, sha256);
}

std::optional<std::vector<RunRecord>> ResultsHistory::Find(const HistoryQuery& query, std::string& error) {
    // Delivery errors are dropped here; the search reports its own failure.
    SendQueued();
    return store_->Find(query, error);
}

std::string LocalTime(const std::string& utc) {
    const QDateTime time = QDateTime::fromString(QString::fromStdString(utc), Qt::ISODateWithMs);
    // A trailing Z marks the time as UTC, so toLocalTime shifts it to the station's zone.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString() : utc;
}

std::optional<std::string> SinceDate(const std::string& localDate) {
    const QDate date = QDate::fromString(QString::fromStdString(localDate), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // Midnight is taken in local time, then turned to UTC in the millisecond ISO form that
    // recorded times use.
    return date.startOfDay().toUTC().toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace benchcal::history
