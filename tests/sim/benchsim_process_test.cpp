// benchsim as a program: it starts only from a sound description, prints
// its devices, answers over TCP, serves one client at a time and survives
// a client that vanishes in the middle of a frame.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kStartMs = 10000;
constexpr int kReplyMs = 3000;

// QProcess wants an application object; one for the whole test program.
void App() {
    static int argc = 1;
    static char name[] = "benchsim_process_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

class Benchsim : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(kStartMs);
        }
    }
    // Starts benchsim and reads its banner up to the ready line.
    bool Start(const QStringList& args) {
        process.setProgram(BENCHSIM_PATH);
        process.setArguments(QStringList{"--port", "0", "--boot-port", "0"} + args);
        process.start();
        if (!process.waitForStarted(kStartMs))
            return false;
        while (!banner.contains("benchsim: ready")) {
            if (!process.waitForReadyRead(kStartMs))
                return false;
            banner += QString::fromUtf8(process.readAllStandardOutput());
        }
        const auto match = QRegularExpression(":(\\d+) \\(boot loader").match(banner);
        port = match.captured(1).toUShort();
        return port != 0;
    }
    // A module frame's reply, or "" when none came.
    QByteArray Ask(QTcpSocket& socket, const QByteArray& frame) {
        socket.write(frame);
        socket.waitForBytesWritten(kReplyMs);
        QByteArray reply;
        while (!reply.endsWith('\r') && socket.waitForReadyRead(kReplyMs))
            reply += socket.readAll();
        return reply;
    }
    bool Open(QTcpSocket& socket) {
        socket.connectToHost("127.0.0.1", port);
        return socket.waitForConnected(kReplyMs);
    }

    QProcess process;
    QString banner;
    quint16 port = 0;
};

const QByteArray kNameRead = "\x02" "2320021001AA\r";

TEST_F(Benchsim, PrintsItsDevicesAndAnswersOverTcp) {
    ASSERT_TRUE(Start({})) << banner.toStdString();
    for (const char* role : {"pressure meter: /dev/", "flow meter: /dev/", "current source: /dev/", "relay box: /dev/"})
        EXPECT_TRUE(banner.contains(role)) << role;
    QTcpSocket socket;
    ASSERT_TRUE(Open(socket));
    EXPECT_EQ(Ask(socket, kNameRead), QByteArray("\x02" "232005100153534CB5\r"));
}

TEST_F(Benchsim, OneClientAtATimeAndAVanishedClientIsForgotten) {
    ASSERT_TRUE(Start({}));
    {
        QTcpSocket first;
        ASSERT_TRUE(Open(first));
        QTcpSocket second;
        ASSERT_TRUE(Open(second));
        EXPECT_TRUE(second.waitForDisconnected(kReplyMs)) << "the bench hangs up on a second client";

        first.write("\x02" "23200210");  // half a frame, then gone
        first.waitForBytesWritten(kReplyMs);
        first.abort();
    }
    // The bench notices the vanished client when its socket closes; until
    // then it hangs up on newcomers.
    bool served = false;
    QElapsedTimer waited;
    waited.start();
    while (!served && waited.elapsed() < kStartMs) {
        QTcpSocket next;
        served = Open(next) && Ask(next, kNameRead) == QByteArray("\x02" "232005100153534CB5\r");
    }
    EXPECT_TRUE(served);
}

TEST_F(Benchsim, StartsTheDetectorBench) {
    ASSERT_TRUE(Start({"--bench", DETECTOR_BENCH_FILE})) << banner.toStdString();
    EXPECT_TRUE(banner.contains("\"Detector bench\""));
    QTcpSocket socket;
    ASSERT_TRUE(Open(socket));
    EXPECT_EQ(Ask(socket, "\x02" "2306021001C4\r"), QByteArray("\x02" "23060510014E5044DF\r")) << "the front NPD's name";
}

TEST_F(Benchsim, RefusesABadDescriptionAndStartsNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.json");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"modules": [{"position": "aoi", "kind": "AOI"}, {"position": "aoi", "kind": "AOI"}]})");
    out.close();
    process.setProgram(BENCHSIM_PATH);
    process.setArguments({"--port", "0", "--boot-port", "0", "--bench", file});
    process.start();
    ASSERT_TRUE(process.waitForFinished(kStartMs));
    EXPECT_EQ(process.exitCode(), 1);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(errors.contains("modules[1].position: \"aoi\" is already taken by modules[0]")) << errors.toStdString();
    EXPECT_FALSE(QString::fromUtf8(process.readAllStandardOutput()).contains("ready"));
}

}  // namespace
