// The real serial channel against pseudo-terminals: the far end plays the
// instrument from a thread, so the bytes really cross a terminal device.
#include "bench/meter_ports.h"
#include "bench/pcl_meter.h"
#include "bench/qserialport_channel.h"
#include "core/clock.h"
#include "support/test_session.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace benchcal::testing {
namespace {

using ::testing::HasSubstr;

// A pseudo-terminal pair; the test keeps the master, the channel opens the
// slave through a stable link name, as a by-id name works on the bench.
class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            slave_ = ::ptsname(master_);
    }
    ~Pty() { Close(); }
    bool Ok() const { return master_ >= 0 && !slave_.empty(); }
    const std::string& Slave() const { return slave_; }
    int Master() const { return master_; }
    void Close() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    void Send(const std::string& bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the channel wrote, waiting up to two seconds for `count` bytes.
    std::string Receive(std::size_t count) const {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, 100) > 0 && (pfd.revents & POLLIN)) {
                char buf[256];
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<std::size_t>(n));
            }
        }
        return got;
    }

private:
    int master_ = -1;
    std::string slave_;
};

void PointLink(const std::string& link, const std::string& target) {
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(target, link);
}

// Plays the meter on the master side: answers "VAL?" with `reply`, or hangs
// up (closes the master) on the first request when told to.
class PtyMeter {
public:
    PtyMeter(Pty& pty, std::string reply, bool hangUp = false)
        : pty_(pty), reply_(std::move(reply)), hangUp_(hangUp), thread_([this] { Run(); }) {}
    ~PtyMeter() {
        stop_ = true;
        thread_.join();
    }

private:
    void Run() {
        std::string line;
        while (!stop_ && pty_.Master() >= 0) {
            pollfd pfd{pty_.Master(), POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0 || !(pfd.revents & POLLIN))
                continue;
            char buf[256];
            const ssize_t n = ::read(pty_.Master(), buf, sizeof buf);
            if (n <= 0)
                continue;
            line.append(buf, static_cast<std::size_t>(n));
            for (auto cr = line.find('\r'); cr != std::string::npos; cr = line.find('\r')) {
                const bool request = line.substr(0, cr) == "VAL?";
                line.erase(0, cr + 1);
                if (request && hangUp_) {
                    pty_.Close();
                    return;
                }
                if (request)
                    pty_.Send(reply_);
            }
        }
    }

    Pty& pty_;
    std::string reply_;
    bool hangUp_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(PtyChannelTest, BytesCrossBothWaysAndAHangUpClosesTheChannel) {
    TempFolder folder;
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    const std::string link = folder.File("ttyBENCH");
    PointLink(link, pty.Slave());

    QSerialPortChannel channel;
    std::string error;
    SerialSettings settings;
    ASSERT_TRUE(ParseSerialSettings("19200,N,8,1", settings));
    ASSERT_TRUE(channel.Open(link, settings, error)) << error;
    EXPECT_TRUE(channel.IsOpen());

    ASSERT_TRUE(channel.Write("!00280\r"));
    EXPECT_EQ(pty.Receive(7), "!00280\r");

    // Binary bytes pass untouched: the channel sets the terminal raw.
    const std::string binary("\x00\x01\x0d\x0a\x11\x13\xff", 7);
    pty.Send(binary);
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < binary.size() && std::chrono::steady_clock::now() < deadline) {
        got += channel.ReadAll();
        std::this_thread::yield();
    }
    EXPECT_EQ(got, binary);

    pty.Close();
    for (int i = 0; i < 1000 && channel.IsOpen(); ++i) {
        channel.ReadAll();
        std::this_thread::yield();
    }
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_THAT(channel.LostReason(), HasSubstr(link));
    EXPECT_FALSE(channel.Write("VAL?\r"));
}

TEST(PtyChannelTest, OpenFailuresNameTheDeviceAndTheReason) {
    TempFolder folder;
    QSerialPortChannel channel;
    std::string error;
    EXPECT_FALSE(channel.Open(folder.File("no-such-tty"), SerialSettings{}, error));
    EXPECT_THAT(error, HasSubstr(folder.File("no-such-tty")));
    EXPECT_THAT(error, HasSubstr("does not exist"));
    EXPECT_FALSE(channel.IsOpen());
}

TEST(PtyChannelTest, PermissionErrorsNameTheGroupToJoinAndBusyPortsSaySo) {
    TempFolder folder;
    const std::string device = folder.File("ttyLOCKED");
    folder.Write("ttyLOCKED", "");
    std::filesystem::permissions(device, std::filesystem::perms::none);
    const std::string text = DescribeOpenFailure(device, QSerialPort::PermissionError, "");
    if (::geteuid() == 0)
        EXPECT_THAT(text, HasSubstr("already in use"));  // root may open anything
    else
        EXPECT_THAT(text, HasSubstr("Add the user to the group \""));
    EXPECT_THAT(text, HasSubstr(device));
}

// As in the program: an application object, so the port's notifiers run
// while the waits let events through.
TEST(PtyChannelTest, MeterReadOverARealTerminalSurvivesTheDeviceGoingAwayAndComingBack) {
    int argc = 1;
    char name[] = "bench_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    TempFolder folder;
    RealClock clock;
    ScriptedOperator op;
    Session s(clock, op, folder.Path());
    s.ModulesMode = false;
    s.TMeterComPort = 1;
    s.RetryCount = 2;
    const std::string link = folder.File("ttyPCL");
    s.ComDevices[1] = link;

    auto pty = std::make_unique<Pty>();
    ASSERT_TRUE(pty->Ok());
    PointLink(link, pty->Slave());
    QSerialPortChannelFactory factory;
    MeterPorts ports(factory);
    ASSERT_TRUE(OpenMeterPorts(s, ports)) << op.MessageTexts().at(0);

    double celsius = 0;
    {
        PtyMeter meter(*pty, "0.00,KPA,180.25,CEL,0.000,KPA  \r");
        ASSERT_TRUE(ReadOvenCalibrationMeter(s, ports, celsius)) << s.MeterErrorText;
        EXPECT_DOUBLE_EQ(celsius, 180.25);
    }
    {
        PtyMeter meter(*pty, "", true);
        EXPECT_FALSE(ReadOvenCalibrationMeter(s, ports, celsius));
        EXPECT_THAT(s.MeterErrorText,
                    HasSubstr("There is no returned vale, the 'T' meter is off or disconnected"));
        EXPECT_THAT(s.MeterErrorText, HasSubstr("COMM 1 lost"));
        EXPECT_FALSE(ports.IsOpen(kOvenMeterPort));
    }
    pty = std::make_unique<Pty>();
    ASSERT_TRUE(pty->Ok());
    PointLink(link, pty->Slave());
    {
        PtyMeter meter(*pty, "0.00,KPA,21.50,CEL,0.000,KPA   \r");
        ASSERT_TRUE(ReadOvenCalibrationMeter(s, ports, celsius)) << s.MeterErrorText;
        EXPECT_DOUBLE_EQ(celsius, 21.5);
        EXPECT_TRUE(ports.IsOpen(kOvenMeterPort));
    }
    CloseMeterPorts(s, ports);
}

}  // namespace
}  // namespace benchcal::testing
