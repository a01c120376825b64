// benchcal-cli against a running benchsim, both as separate programs: the
// instrument over TCP through the socket library, the bench instruments on
// the pseudo-terminals benchsim made. Both run sped up by the same factor.
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/test_session.h"

namespace {

using benchcal::testing::TempFolder;

// Limit for benchsim to start and for each wait on its banner output.
constexpr int kStartMs = 10000;
// Limit for one benchcal-cli run, after which it is killed and the outcome keeps status -1.
constexpr int kCommandMs = 60000;
// The same speed-up factor is passed to both programs so their timing agrees.
const QString kTimeScale = "50";

// Creates one QCoreApplication for the whole test program. The arguments are static because Qt
// keeps referring to argc and argv for the application's lifetime.
void App() {
    static int argc = 1;
    static char name[] = "benchsim_cli_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// status stays -1 when the run timed out or did not exit normally.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

class CliOnBenchsim : public ::testing::Test {
protected:
    // Port 0 is requested for both listeners. The real instrument port and each role's
    // pseudo-terminal device are then taken from the banner lines printed before "benchsim:
    // ready".
    void SetUp() override {
        App();
        bench.setProgram(BENCHSIM_PATH);
        bench.setArguments({"--port", "0", "--boot-port", "0", "--time-scale", kTimeScale});
        bench.start();
        ASSERT_TRUE(bench.waitForStarted(kStartMs));
        while (!banner.contains("benchsim: ready")) {
            ASSERT_TRUE(bench.waitForReadyRead(kStartMs)) << banner.toStdString();
            banner += QString::fromUtf8(bench.readAllStandardOutput());
        }
        port = QRegularExpression("listening on [0-9.]+:(\\d+)").match(banner).captured(1);
        for (const char* role : {"relay box", "pressure meter"})
            devices[role] = QRegularExpression(QString("%1: (\\S+)").arg(role)).match(banner).captured(1);
        // A factory station, so that the configured meters are used.
        folder.Write("factory.txt", "");
    }
    void TearDown() override {
        bench.terminate();
        bench.waitForFinished(kStartMs);
    }

    // Every run gets the test folder, the instrument address on the loopback interface and the
    // time scale, followed by the test's own arguments.
    Outcome Cli(QStringList arguments) {
        QProcess cli;
        cli.setProgram(BENCHCAL_CLI_PATH);
        cli.setArguments(QStringList{"--folder", QString::fromStdString(folder.Path()), "--instrument",
                                     "127.0.0.1:" + port, "--time-scale", kTimeScale} +
                         arguments);
        cli.start();
        Outcome outcome;
        if (!cli.waitForFinished(kCommandMs)) {
            cli.kill();
            return outcome;
        }
        outcome.status = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        outcome.out = QString::fromUtf8(cli.readAllStandardOutput());
        outcome.err = QString::fromUtf8(cli.readAllStandardError());
        return outcome;
    }
    // Builds the "com=device" form, pointing a COM number at the pseudo-terminal benchsim printed
    // for that role.
    QString PortOption(int com, const char* role) const {
        return QString("%1=%2").arg(com).arg(devices.at(role));
    }
    // What benchsim printed since the last look.
    QString BenchOutput() {
        bench.waitForReadyRead(500);
        return QString::fromUtf8(bench.readAllStandardOutput());
    }

    TempFolder folder;
    QProcess bench;
    QString banner;
    QString port;
    std::map<std::string, QString> devices;
};

// The first line of the board read output must be non-empty. Its exact text is not checked.
TEST_F(CliOnBenchsim, ReadsTheFrontInletNameAndTheInstrumentSerialNumber) {
    const Outcome name = Cli({"tx", "--format", "1", "~23~20~02~10~01~ck"});
    EXPECT_EQ(name.status, 0) << name.err.toStdString();
    EXPECT_EQ(name.out, "SSL\n");
    const Outcome serial = Cli({"board", "read", "134", "112"});
    EXPECT_EQ(serial.status, 0) << serial.err.toStdString();
    EXPECT_FALSE(serial.out.section('\n', 0, 0).trimmed().isEmpty());
}

TEST_F(CliOnBenchsim, SetsTheUnitSerialNumberAndReadsItBack) {
    const Outcome set = Cli({"unit", "set", "serial", "712001234"});
    ASSERT_EQ(set.status, 0) << set.err.toStdString();
    const Outcome show = Cli({"unit", "show"});
    EXPECT_EQ(show.status, 0) << show.err.toStdString();
    EXPECT_TRUE(show.out.contains("712001234")) << show.out.toStdString();
}

// COM 7 is the pressure meter and COM 5 the relay box. Switching output 7 on makes benchsim report
// the byte as 80, as the exhaust valve.
TEST_F(CliOnBenchsim, ReadsThePressureMeterAndSwitchesTheJigRouting) {
    const Outcome pressure = Cli({"--port", PortOption(7, "pressure meter"), "meter", "pressure"});
    EXPECT_EQ(pressure.status, 0) << pressure.err.toStdString();
    EXPECT_TRUE(pressure.out.endsWith(" kPa\n")) << pressure.out.toStdString();

    const Outcome on = Cli({"--port", PortOption(5, "relay box"), "jig", "7", "on"});
    EXPECT_EQ(on.status, 0) << on.err.toStdString();
    EXPECT_TRUE(BenchOutput().contains("jig outputs: 80 (exhaust)"));
}

}  // namespace
