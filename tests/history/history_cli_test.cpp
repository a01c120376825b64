// benchcal-cli on the virtual bench in process: each calibration leaves its
// entry with the key figures and files, a replaced report is kept in the
// archive, and `history` shows it as a table, CSV or JSON. Against the
// PostgreSQL server, the password is nowhere the program writes.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <fstream>

#include "history_database.h"
#include "support/cli_on_bench.h"

namespace benchcal::testing {
namespace {

// An SSL in the back position with the unit's own gas lines; no jig.
constexpr char kFieldBench[] = R"({"name": "field", "seed": 7,
  "jig": {"connectedInlet": "front inlet"},
  "modules": [{"position": "front inlet", "kind": "SSL", "serial": "US1230010009"},
              {"position": "back inlet", "kind": "SSL", "serial": "US1230010001"}]})";
constexpr char kSerial[] = "US1230010001";

class HistoryCli : public CliOnBench {
protected:
    HistoryCli() {
        EXPECT_TRUE(UseBench(BenchChoice::Text(kFieldBench)));
        AnswerFromFile();
        // Factory meters off: the references come from the answers file.
        folder.Write("InjdetJigConfig.cfg",
                     "127.0.0.1\r\n2551\r\n 5\r\n0\r\nAnn\r\n 20 \r\n0\r\n 2 \r\n1\r\n 1\r\n>0-00\r\n");
    }

    // A pressure calibration and its report with typed references, the
    // meter reading `offset` above the set-points.
    int Calibrate(double offset) {
        const std::vector<std::vector<double>> readings{{10, 50, 100, 150, 200, 250},
                                                        {20, 100, 200, 300, 400, 500},
                                                        {10, 20, 50, 100, 150, 200, 300},
                                                        {2, 3, 5, 8, 10}};
        std::string text = "ok\n";
        for (const auto& values : readings)
            for (const double v : values)
                text += "value " + std::to_string(v + offset) + "\n";
        folder.Write("answers.txt", text);
        return Run({"calibrate", "back-inlet", "--tasks", "ch1,report"});
    }

    QJsonArray JsonHistory() {
        EXPECT_EQ(Run({"history", kSerial, "--format", "json"}), 0) << err.str();
        return QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).array();
    }
};

QJsonObject FileOf(const QJsonObject& entry, const QString& role) {
    for (const QJsonValue& file : entry["files"].toArray())
        if (file.toObject()["role"].toString() == role)
            return file.toObject();
    return {};
}

TEST_F(HistoryCli, EachCalibrationIsRecordedWithItsFiguresAndTheReplacedReportIsKept) {
    ASSERT_EQ(Calibrate(0), 0) << err.str();
    ASSERT_EQ(Calibrate(0.05), 0) << err.str();

    const QJsonArray entries = JsonHistory();
    ASSERT_EQ(entries.size(), 2);
    const QJsonObject newest = entries[0].toObject();
    const QJsonObject older = entries[1].toObject();
    EXPECT_EQ(newest["procedure"].toString(), "calibrate");
    EXPECT_EQ(newest["position"].toString(), "Back Inj");
    EXPECT_EQ(newest["operator"].toString(), "Ann");
    EXPECT_EQ(newest["outcome"].toString(), "finished");
    EXPECT_EQ(newest["verdict"].toString(), "passed");
    EXPECT_EQ(newest["tasks"].toArray(),
              (QJsonArray{QStringLiteral("Pressure Calibration"), QStringLiteral("Check linearity and create report")}));

    // The key figures of the run, as numbers.
    const QJsonObject figures = newest["figures"].toObject();
    EXPECT_GE(figures["cf"].toObject()["Inlet-P"].toDouble(), 0.9985);
    EXPECT_EQ(figures["tables"].toObject()["Inlet-P"].toArray().size(), 256);
    const QJsonArray pressure = figures["points"].toObject()["pressure"].toArray();
    ASSERT_EQ(pressure.size(), 6);
    EXPECT_DOUBLE_EQ(pressure[1].toObject()["meter"].toDouble(), 100.05);

    // Each file it wrote, with its bytes' hash; the first run's are kept
    // in the archive beside them, and its entry points there.
    for (const QString& role : {QStringLiteral("report"), QStringLiteral("calibration table")}) {
        SCOPED_TRACE(role.toStdString());
        const QJsonObject now = FileOf(newest, role);
        const QJsonObject before = FileOf(older, role);
        EXPECT_EQ(FileSha256(now["path"].toString().toStdString()), now["sha256"].toString().toStdString());
        const QString kept = before["archived_path"].toString();
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(QFileInfo(kept).dir().dirName(), "Archive");
        EXPECT_TRUE(QFileInfo(kept).fileName().endsWith(QStringLiteral(" calibrate.xls"))) << kept.toStdString();
        EXPECT_EQ(FileSha256(kept.toStdString()), before["sha256"].toString().toStdString());
        EXPECT_EQ(now["replaced_path"].toString(), kept);
    }
    EXPECT_FALSE(FileOf(newest, QStringLiteral("status log")).isEmpty());

    EXPECT_EQ(Run({"history", kSerial}), 0);
    const QStringList table = QString::fromStdString(out.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(table.size(), 3) << out.str();
    EXPECT_TRUE(table[0].startsWith(QStringLiteral("Ended")));
    EXPECT_TRUE(table[1].contains(QStringLiteral("  calibrate  passed   finished  JIG #1 @ "))) << out.str();

    EXPECT_EQ(Run({"history", "--export", folder.File("all.csv")}), 0);
    EXPECT_EQ(out.str(), "2 entries written to " + folder.File("all.csv") + "\n");
    EXPECT_EQ(QString::fromStdString(folder.Read("all.csv")).count(QStringLiteral("\r\n")), 3);

    EXPECT_EQ(Run({"history", kSerial, "--since", "2999-01-01"}), 0);
    EXPECT_EQ(err.str(), "no entries\n");
    EXPECT_EQ(Run({"history", "--format", "csv", "--since", "2999-01-01"}), 0);
    EXPECT_EQ(out.str().substr(0, 7), "run_id,");
}

TEST_F(HistoryCli, BadOptionsAreRefused) {
    EXPECT_EQ(Run({"history", "--since", "yesterday"}), 2);
    EXPECT_EQ(Run({"history", "--format", "xml"}), 2);
    EXPECT_EQ(Run({"history", "US1", "US2"}), 2);
    EXPECT_EQ(out.str(), "");
}

// Every byte the program left in its folder, and what it printed.
std::string EverythingWritten(const TempFolder& folder, const std::string& printed) {
    std::string all = printed;
    QDirIterator files(QString::fromStdString(folder.Path()), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll().toStdString();
    }
    return all;
}

class PostgresHistoryCli : public HistoryCli {
protected:
    void SetUp() override {
        if (!db.Unavailable().empty())
            GTEST_SKIP() << db.Unavailable();
        const HistoryDatabaseSettings& s = db.Settings();
        folder.Write(kHistoryDatabaseFileName, "host=" + s.host + "\nport=" + std::to_string(s.port) +
                                                   "\ndatabase=" + s.database + "\nuser=" + s.user + "\n");
    }
    HistoryDatabase db{Backend::Postgres};
};

TEST_F(PostgresHistoryCli, ThePasswordIsNowhereTheProgramWritesOrPrints) {
    const std::string password = std::getenv("PGPASSWORD") ? std::getenv("PGPASSWORD") : "";
    ASSERT_FALSE(password.empty()) << "the server is reached with a password";
    ASSERT_EQ(Calibrate(0), 0) << err.str();
    std::string printed = out.str() + err.str();
    EXPECT_EQ(JsonHistory().size(), 1) << err.str();
    printed += out.str() + err.str();

    // A wrong password is refused, and not repeated either: the run's entry
    // waits on the station, with a warning in the status and the debug log.
    const std::string wrong = "not-" + password;
    setenv("PGPASSWORD", wrong.c_str(), 1);
    ASSERT_EQ(Calibrate(0.05), 0) << err.str();
    printed += out.str() + err.str();
    EXPECT_NE(err.str().find("it is kept on this station"), std::string::npos) << err.str();
    EXPECT_NE(folder.Read("Debug.$$$").find("it is kept on this station"), std::string::npos);
    EXPECT_EQ(Run({"history", kSerial}), 1);
    printed += out.str() + err.str();
    EXPECT_NE(err.str().find("cannot be read"), std::string::npos) << err.str();

    // The password from a ~/.pgpass-style file instead of the environment.
    unsetenv("PGPASSWORD");
    folder.Write("pgpass", "*:*:*:*:" + password + "\n");
    std::filesystem::permissions(folder.File("pgpass"), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
    setenv("PGPASSFILE", folder.File("pgpass").c_str(), 1);
    EXPECT_EQ(JsonHistory().size(), 2) << "the waiting entry was sent: " << err.str();
    printed += out.str() + err.str();
    unsetenv("PGPASSFILE");
    std::filesystem::remove(folder.File("pgpass"));
    setenv("PGPASSWORD", password.c_str(), 1);

    EXPECT_EQ(EverythingWritten(folder, printed).find(password), std::string::npos);
}

}  // namespace
}  // namespace benchcal::testing
