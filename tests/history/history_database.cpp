/*
 * Gives each parameterised history test a database of its own. With SQLite that is an embedded
 * file in a temporary folder. With PostgreSQL it is a uniquely named database, created through a
 * separate admin connection and dropped with force in the destructor. Place and Store hand out the
 * same settings or file path, so the code under test and the test's own checks reach one database.
 * Stop must come before Start: on PostgreSQL they stop and start the whole cluster, and on SQLite
 * Stop holds an exclusive transaction on a kept store that Start rolls back and releases.
 */
#include "history_database.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <cstdlib>

namespace benchcal::testing {

namespace {

// An unset variable and an empty one both give "", so callers cannot tell them apart.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool Exec(const QString& connection, const QString& statement) {
    // The false argument fetches the named connection without opening it, so the caller must have
    // opened it already.
    QSqlQuery query(QSqlDatabase::database(connection, false));
    if (query.exec(statement))
        return true;
    // A failed statement marks the running test failed but lets it go on, and the caller gets
    // false.
    ADD_FAILURE() << statement.toStdString() << ": " << query.lastError().text().toStdString();
    return false;
}

// pg_ctlcluster waits for the server itself, within its own time-out.
void Cluster(const char* action) {
    // $PGVERSION is expanded by the shell that std::system runs, so it must be set, as the
    // constructor checks before any database is made.
    const std::string command = "pg_ctlcluster \"$PGVERSION\" regress " + std::string(action) + " -m fast >/dev/null";
    // An ASSERT in a void helper returns only from the helper; the calling test is still marked
    // failed.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

HistoryDatabase::HistoryDatabase(Backend backend) : backend_(backend) {
    if (backend_ == Backend::Sqlite)
        return;
    // Both are needed: PGHOST to connect, and PGVERSION for pg_ctlcluster in Stop and Start.
    if (Env("PGHOST").empty() || Env("PGVERSION").empty()) {
        unavailable_ = "no PostgreSQL server here: the PostgreSQL half runs under pg_virtualenv (postgresql-common)";
        return;
    }
    settings_.host = Env("PGHOST");
    // An unset PGPORT gives 5432; atoi gives 0 for text that is not a number.
    settings_.port = Env("PGPORT").empty() ? 5432 : std::atoi(Env("PGPORT").c_str());
    settings_.user = Env("PGUSER");
    // Id128 renders the UUID as 32 hex digits without braces or dashes, so the name needs no
    // quoting in CREATE DATABASE and each fixture gets its own database.
    settings_.database = "history_" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    admin_ = "admin-" + settings_.database;
    // Qt connection names are process-wide, so the admin connection is named after its database to
    // keep fixtures that run at once apart.
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QString::fromStdString(admin_));
    admin.setHostName(QString::fromStdString(settings_.host));
    admin.setPort(settings_.port);
    admin.setUserName(QString::fromStdString(settings_.user));
    // The admin connection goes to an existing database, since the new one does not exist yet:
    // PGDATABASE if set, otherwise postgres.
    admin.setDatabaseName(QString::fromStdString(Env("PGDATABASE").empty() ? "postgres" : Env("PGDATABASE")));
    if (!admin.open()) {
        unavailable_ = "the PostgreSQL server does not answer: " + admin.lastError().text().toStdString();
        return;
    }
    // A failed CREATE only records a test failure; unavailable_ stays empty, so the test is not
    // skipped.
    Exec(QString::fromStdString(admin_), QStringLiteral("CREATE DATABASE %1").arg(QString::fromStdString(settings_.database)));
}

HistoryDatabase::~HistoryDatabase() {
    // Dropping the kept store first lets its connection go before the database is dropped below.
    locker_.reset();
    // admin_ is set only on the PostgreSQL path past the environment check, so SQLite fixtures and
    // fixtures without a server stop here.
    if (admin_.empty())
        return;
    const QString name = QString::fromStdString(admin_);
    {
        // The server may have been restarted since: a new connection.
        QSqlDatabase admin = QSqlDatabase::database(name, false);
        admin.close();
        // The connection is closed and reopened because the server may have been restarted. WITH
        // (FORCE) ends sessions still connected to the test database, so the drop does not fail on
        // one a test left open.
        if (admin.open())
            Exec(name, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                           .arg(QString::fromStdString(settings_.database)));
        admin.close();
    }
    // removeDatabase comes after the scope above ends, because Qt warns when a connection is
    // removed while a QSqlDatabase copy of it still lives.
    QSqlDatabase::removeDatabase(name);
}

history::HistoryPlace HistoryDatabase::Place(const std::string& station, const std::string& stationFolder) const {
    history::HistoryPlace place;
    // For SQLite the program folder is always the fixture's folder, so every place shares it and
    // the embedded file in it; for PostgreSQL it is stationFolder.
    place.programFolder = backend_ == Backend::Sqlite ? folder_.Path() : stationFolder;
    if (backend_ == Backend::Postgres)
        place.database = settings_;
    place.station = station;
    return place;
}

std::unique_ptr<history::HistoryStore> HistoryDatabase::Store() const {
    if (backend_ == Backend::Postgres)
        return history::HistoryStore::Shared(settings_);
    // The tests' own embedded connections wait only kTestBusyTimeoutMs on a locked file.
    return history::HistoryStore::Embedded(folder_.Path() + history::kEmbeddedFileName, kTestBusyTimeoutMs);
}

// Opens a fresh store on each call. Returns -1 after marking the test failed when opening or
// querying fails, otherwise the number of runs rows with that id.
int HistoryDatabase::Count(const std::string& runId) const {
    const auto store = Store();
    std::string error;
    if (!store->Open(error)) {
        ADD_FAILURE() << error;
        return -1;
    }
    QSqlQuery query(store->Database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM runs WHERE run_id = ?"));
    query.addBindValue(QString::fromStdString(runId));
    if (!query.exec() || !query.next()) {
        ADD_FAILURE() << query.lastError().text().toStdString();
        return -1;
    }
    return query.value(0).toInt();
}

void HistoryDatabase::Stop() {
    if (backend_ == Backend::Postgres) {
        Cluster("stop");
        return;
    }
    // A second connection, kept in locker_, takes the write lock; BEGIN EXCLUSIVE keeps other
    // writers out until Start rolls it back.
    locker_ = Store();
    std::string error;
    ASSERT_TRUE(locker_->Open(error)) << error;
    QSqlQuery query(locker_->Database());
    ASSERT_TRUE(query.exec(QStringLiteral("BEGIN EXCLUSIVE"))) << query.lastError().text().toStdString();
}

void HistoryDatabase::Start() {
    if (backend_ == Backend::Postgres) {
        Cluster("start");
        return;
    }
    {
        QSqlQuery query(locker_->Database());
        // Needs an earlier Stop on SQLite, since locker_ is dereferenced here; the rollback's
        // result is not checked because the store is released right after.
        query.exec(QStringLiteral("ROLLBACK"));
    }
    locker_.reset();
}

}  // namespace benchcal::testing
