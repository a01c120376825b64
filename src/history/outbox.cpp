/*
 * Keeps the queue in its own SQLite connection, named with a fresh UUID so that two Outbox objects
 * never share a name in Qt's connection registry. The constructor only registers the connection.
 * Add, Pending and Remove each start with Open, which opens the file and creates the table; once
 * that succeeds, ready_ skips both steps. Entries are stored as compact JSON made by RecordToJson
 * and read back with RecordFromJson, and seq identifies a row for Remove.
 */
#include "history/outbox.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include "history/record_json.h"

namespace benchcal::history {

namespace {

std::string ErrorOf(const QSqlQuery& query) { return query.lastError().text().simplified().toStdString(); }

}  // namespace

Outbox::Outbox(const std::string& file, int busyTimeoutMs)
    : file_(file), connection_(QStringLiteral("outbox-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(QString::fromStdString(file));
    // A write that finds the file locked by another connection waits up to busyTimeoutMs before it
    // fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
}

Outbox::~Outbox() {
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool Outbox::Open(std::string& error) {
    if (ready_)
        return true;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.isOpen() && !db.open()) {
        error = db.lastError().text().simplified().toStdString();
        return false;
    }
    QSqlQuery query(db);
    // run_id UNIQUE lets Add ignore a run queued twice. AUTOINCREMENT never reuses a deleted seq,
    // so ordering by seq keeps the order of adding.
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                   " run_id TEXT NOT NULL UNIQUE, record TEXT NOT NULL)"))) {
        error = ErrorOf(query);
        return false;
    }
    ready_ = true;
    return true;
}

bool Outbox::Add(const RunRecord& record, std::string& error) {
    if (!Open(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    // A run that is already queued keeps its first row and its place, and the call still returns
    // true.
    query.prepare(QStringLiteral("INSERT INTO outbox (run_id, record) VALUES (?, ?) ON CONFLICT (run_id) DO NOTHING"));
    query.addBindValue(QString::fromStdString(record.runId));
    query.addBindValue(QString::fromUtf8(QJsonDocument(RecordToJson(record)).toJson(QJsonDocument::Compact)));
    if (query.exec())
        return true;
    error = ErrorOf(query);
    return false;
}

std::optional<std::vector<Outbox::Queued>> Outbox::Pending(std::string& error) {
    // A station that never queued anything has no queue file to read.
    if (!ready_ && !QFileInfo::exists(QString::fromStdString(file_)))
        return std::vector<Queued>{};
    if (!Open(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    if (!query.exec(QStringLiteral("SELECT seq, record FROM outbox ORDER BY seq"))) {
        error = ErrorOf(query);
        return std::nullopt;
    }
    std::vector<Queued> queued;
    // A row whose JSON has no run_id gives no record and is skipped. It stays in the table, since
    // only Remove deletes rows.
    while (query.next()) {
        const auto record = RecordFromJson(QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object());
        if (record)
            queued.push_back({query.value(0).toLongLong(), *record});
    }
    return queued;
}

bool Outbox::Remove(long long seq, std::string& error) {
    if (!Open(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(QStringLiteral("DELETE FROM outbox WHERE seq = ?"));
    query.addBindValue(seq);
    if (query.exec())
        return true;
    error = ErrorOf(query);
    return false;
}

// The error is dropped. A queue that cannot be read counts as 0, and so does a station with no
// queue file.
int Outbox::Count() {
    std::string error;
    const auto pending = Pending(error);
    return pending ? static_cast<int>(pending->size()) : 0;
}

}  // namespace benchcal::history
