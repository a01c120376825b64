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

#include "pty_pair.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace benchcal::testing {
namespace {

using ::testing::HasSubstr;

// A pseudo-terminal plays the instrument. The channel opens a link in the temp folder that points
// at the terminal's slave side, so the open-failure and loss texts carry the link path.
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
    // On failure the open's error text is printed with the assertion.
    ASSERT_TRUE(channel.Open(link, settings, error)) << error;
    EXPECT_TRUE(channel.IsOpen());

    ASSERT_TRUE(channel.Write("!00280\r"));
    // The far end must receive the seven bytes written, carriage return included.
    EXPECT_EQ(pty.Receive(7), "!00280\r");

    // Binary bytes pass untouched: the channel sets the terminal raw.
    const std::string binary("\x00\x01\x0d\x0a\x11\x13\xff", 7);
    pty.Send(binary);
    std::string got;
    // Bytes cross the terminal asynchronously, so ReadAll is polled until all seven have arrived
    // or two seconds have passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < binary.size() && std::chrono::steady_clock::now() < deadline) {
        got += channel.ReadAll();
        std::this_thread::yield();
    }
    EXPECT_EQ(got, binary);

    pty.Close();
    // Closing the far end is a hang-up. Polling at most 1000 times makes a missed hang-up fail the
    // test instead of hanging it.
    for (int i = 0; i < 1000 && channel.IsOpen(); ++i) {
        channel.ReadAll();
        std::this_thread::yield();
    }
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_THAT(channel.LostReason(), HasSubstr(link));
    // After the loss the channel stays closed and writes fail.
    EXPECT_FALSE(channel.Write("VAL?\r"));
}

TEST(PtyChannelTest, OpenFailuresNameTheDeviceAndTheReason) {
    TempFolder folder;
    QSerialPortChannel channel;
    std::string error;
    // Opening a path that does not exist fails and leaves the channel closed.
    EXPECT_FALSE(channel.Open(folder.File("no-such-tty"), SerialSettings{}, error));
    EXPECT_THAT(error, HasSubstr(folder.File("no-such-tty")));
    EXPECT_THAT(error, HasSubstr("does not exist"));
    EXPECT_FALSE(channel.IsOpen());
}

TEST(PtyChannelTest, PermissionErrorsNameTheGroupToJoinAndBusyPortsSaySo) {
    TempFolder folder;
    const std::string device = folder.File("ttyLOCKED");
    folder.Write("ttyLOCKED", "");
    // The file has no permission bits at all. Root can still open it, so for root the text takes
    // the busy-port branch instead.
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
    // QCoreApplication keeps references to argc and argv, so both must outlive it; here they share
    // its scope.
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
    // If the ports fail to open, the first operator message tells why.
    ASSERT_TRUE(OpenMeterPorts(s, ports)) << op.MessageTexts().at(0);

    double celsius = 0;
    {
        // Each PtyInstrument plays the meter only within its braces.
        PtyInstrument meter(*pty, PclAnswering("0.00,KPA,180.25,CEL,0.000,KPA  \r"));
        ASSERT_TRUE(ReadOvenCalibrationMeter(s, ports, celsius)) << s.MeterErrorText;
        EXPECT_DOUBLE_EQ(celsius, 180.25);
    }
    {
        // The meter hangs up on the request: the read fails, the error names COMM 1, and the oven
        // meter's port is closed.
        PtyInstrument meter(*pty, [](const std::string&) { return PtyInstrument::kHangUp; });
        EXPECT_FALSE(ReadOvenCalibrationMeter(s, ports, celsius));
        EXPECT_THAT(s.MeterErrorText,
                    HasSubstr("There is no returned vale, the 'T' meter is off or disconnected"));
        EXPECT_THAT(s.MeterErrorText, HasSubstr("COMM 1 lost"));
        EXPECT_FALSE(ports.IsOpen(kOvenMeterPort));
    }
    // A new terminal is put behind the same link, and the next read opens the port again by
    // itself.
    pty = std::make_unique<Pty>();
    ASSERT_TRUE(pty->Ok());
    PointLink(link, pty->Slave());
    {
        PtyInstrument meter(*pty, PclAnswering("0.00,KPA,21.50,CEL,0.000,KPA   \r"));
        ASSERT_TRUE(ReadOvenCalibrationMeter(s, ports, celsius)) << s.MeterErrorText;
        EXPECT_DOUBLE_EQ(celsius, 21.5);
        EXPECT_TRUE(ports.IsOpen(kOvenMeterPort));
    }
    // The ports are closed before the application object and the terminal are destroyed.
    CloseMeterPorts(s, ports);
}

}  // namespace
}  // namespace benchcal::testing
