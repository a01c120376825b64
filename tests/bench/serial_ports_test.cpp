/*
 * Tests for the meter serial ports: parsing "baud,parity,data,stop" settings, opening each mode's
 * ports in order, the operator messages when an open fails, and sending, reading and collecting on
 * open ports. They also cover ports that are lost and reopened. By default COMM n maps to
 * /dev/ttyUSB(n-1), so COMM 5..8 are ttyUSB4..7, unless s.ComDevices[n] names another device. A
 * port whose device vanishes is closed with a lost reason and opened again on the next send.
 */
#include "bench/meter_ports.h"
#include "bench/serial_channel.h"
#include "bench_fixture.h"

#include <gmock/gmock.h>

namespace benchcal::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One parsing case. When ok is false, the expected fields are not checked.
struct SettingsCase {
    const char* text;
    bool ok;
    int baud;
    char parity;
    int dataBits;
    int stopBits;
};

// Spaces around fields are allowed, and the parity letter is upper-cased. Anything other than
// exactly four fields, a non-numeric, negative or fractional baud, parity outside N/E/O, 9 data
// bits or 3 stop bits is refused.
TEST(SerialSettingsTest, ParsesTheFourFieldsAndRejectsOtherForms) {
    const SettingsCase cases[] = {
        {"9600,N,8,1", true, 9600, 'N', 8, 1},
        {"19200,N,8,1", true, 19200, 'N', 8, 1},
        {"4800,e,7,2", true, 4800, 'E', 7, 2},
        {" 9600 , O , 8 , 1 ", true, 9600, 'O', 8, 1},
        {"9600,N,8", false, 0, 0, 0, 0},
        {"9600,N,8,1,0", false, 0, 0, 0, 0},
        {"fast,N,8,1", false, 0, 0, 0, 0},
        {"9600,X,8,1", false, 0, 0, 0, 0},
        {"9600,NN,8,1", false, 0, 0, 0, 0},
        {"9600,N,9,1", false, 0, 0, 0, 0},
        {"9600,N,8,3", false, 0, 0, 0, 0},
        {"-9600,N,8,1", false, 0, 0, 0, 0},
        {"9600.5,N,8,1", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SerialSettings settings;
        // A sentinel baud that no valid case parses to, so a refused text is shown to leave the
        // settings untouched.
        settings.baud = 1;
        EXPECT_EQ(ParseSerialSettings(c.text, settings), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(settings.baud, c.baud) << c.text;
            EXPECT_EQ(settings.parity, c.parity) << c.text;
            EXPECT_EQ(settings.dataBits, c.dataBits) << c.text;
            EXPECT_EQ(settings.stopBits, c.stopBits) << c.text;
        } else {
            EXPECT_EQ(settings.baud, 1) << "untouched on failure: " << c.text;
        }
    }
}

using SerialPortsTest = BenchTest;

// Modules mode opens COMM 5 to 8, meaning relay box, source, pressure meter and flow meter, in
// that order. Only the relay box runs at 19200 baud.
TEST_F(SerialPortsTest, ModulesModeOpensTheFourPortsInOrderWithTheirSettings) {
    Open();
    EXPECT_TRUE(s.CommOpen);
    EXPECT_THAT(bench.OpenOrder(), ElementsAre("/dev/ttyUSB4", "/dev/ttyUSB5", "/dev/ttyUSB6",
                                               "/dev/ttyUSB7"));
    EXPECT_EQ(Relay().openedWith, "19200,N,8,1");
    EXPECT_EQ(Source().openedWith, "9600,N,8,1");
    EXPECT_EQ(Pcl().openedWith, "9600,N,8,1");
    EXPECT_EQ(Flow().openedWith, "9600,N,8,1");
}

// With UseG6691a, the flow meter's COM number becomes G6691aComPort, and its ComDevices entry
// replaces the fourth device.
TEST_F(SerialPortsTest, FlowMeterOnItsOwnUsbPortReplacesTheFourthPort) {
    s.UseG6691a = true;
    s.G6691aComPort = 12;
    s.ComDevices[12] = "/dev/serial/by-id/usb-flow";
    bench.Add("/dev/serial/by-id/usb-flow");
    Open();
    EXPECT_THAT(bench.OpenOrder(), ElementsAre("/dev/ttyUSB4", "/dev/ttyUSB5", "/dev/ttyUSB6",
                                               "/dev/serial/by-id/usb-flow"));
    EXPECT_EQ(ports.Com(kFlowMeterPort), 12);
}

// No device is added for COMM 12, so its default /dev/ttyUSB11 is missing. The message gives the
// COM number, the device and the reason. The three ports opened before it stay open, and CommOpen
// stays false.
TEST_F(SerialPortsTest, FailureOnTheFlowMeterUsbPortNamesItsComNumberDeviceAndReason) {
    s.UseG6691a = true;
    s.G6691aComPort = 12;
    EXPECT_FALSE(OpenMeterPorts(s, ports));
    EXPECT_FALSE(s.CommOpen);
    const auto texts = t.op.MessageTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_THAT(texts.back(), StartsWith("Error opening ADM Flow meter USB port COMM 12\r\r"
                                         "Please make sure the Flow meter driver is installed and "
                                         "check the port number in the configuration."));
    EXPECT_THAT(texts.back(), HasSubstr("/dev/ttyUSB11"));
    EXPECT_THAT(texts.back(), HasSubstr("does not exist"));
    EXPECT_EQ(t.op.History().back().message.icon, Icon::Critical);
    EXPECT_EQ(t.op.History().back().message.title, s.ModeTitle);
    // The ports before the failing one were opened and stay open.
    EXPECT_TRUE(ports.IsOpen(kPclPort));
    EXPECT_FALSE(ports.IsOpen(kFlowMeterPort));
}

// The source device is absent, so opening stops at the second port after only ttyUSB4. A failed
// open leaves a previously set CommOpen unchanged.
TEST_F(SerialPortsTest, FailureOnAnAdapterPortGivesTheAdapterTextForThatPort) {
    Source().present = false;
    s.CommOpen = true;  // an earlier open stays as it was
    EXPECT_FALSE(OpenMeterPorts(s, ports));
    EXPECT_TRUE(s.CommOpen);
    const std::string text = t.op.MessageTexts().at(0);
    EXPECT_THAT(text, StartsWith("Error opening MOXA multi COMM port, base set to COMM 6\r\r"
                                 "The MOXA multi COM port is not available, or already in use.\r"));
    EXPECT_THAT(text, HasSubstr("Please check the configuration setting and exclude the meters "
                                "connected through multi COM port.\r\rDevice /dev/ttyUSB5"));
    EXPECT_THAT(bench.OpenOrder(), ElementsAre("/dev/ttyUSB4"));
    EXPECT_TRUE(ports.IsOpen(kRelayBoxPort));
}

// Oven mode opens just TMeterComPort: COMM 3 maps to ttyUSB2. After closing, COMM 4 (ttyUSB3) is
// tried with its device absent, which gives the temperature-meter wording.
TEST_F(SerialPortsTest, OvenModeOpensOnlyTheTemperatureMeterPort) {
    s.ModulesMode = false;
    s.TMeterComPort = 3;
    bench.Add("/dev/ttyUSB2");
    Open();
    EXPECT_THAT(bench.OpenOrder(), ElementsAre("/dev/ttyUSB2"));
    EXPECT_EQ(bench["/dev/ttyUSB2"].openedWith, "9600,N,8,1");
    EXPECT_TRUE(ports.IsOpen(kOvenMeterPort));
    EXPECT_FALSE(ports.IsOpen(1));

    CloseMeterPorts(s, ports);
    s.TMeterComPort = 4;
    bench["/dev/ttyUSB2"].present = false;
    EXPECT_FALSE(OpenMeterPorts(s, ports));
    EXPECT_THAT(t.op.MessageTexts().back(),
                StartsWith("Error opening COMM 4\r\rThe COM port is not available, or already in "
                           "use.\r\rThe COM port is necessary to support T meter connected "
                           "through COM port.\r\rDevice /dev/ttyUSB3"));
}

// The override device is opened once, and the default device for COMM 7 is never touched.
TEST_F(SerialPortsTest, ComDevicesOverrideTheDefaultDevice) {
    s.ComDevices[7] = "/dev/serial/by-id/pcl";
    bench.Add("/dev/serial/by-id/pcl");
    Open();
    EXPECT_EQ(ports.Device(kPclPort), "/dev/serial/by-id/pcl");
    EXPECT_EQ(bench["/dev/serial/by-id/pcl"].opens, 1);
    EXPECT_EQ(Pcl().opens, 0);
}

// A send fails when the device takes no bytes, and when CommOpen is false it fails without
// writing. CommOpen alone is not enough: after CloseMeterPorts the closed port still refuses the
// send.
TEST_F(SerialPortsTest, SendLineAddsACarriageReturnAndFailsWhenNothingWasSent) {
    Open();
    EXPECT_TRUE(PortSendLine(s, ports, kPclPort, "VAL?"));
    EXPECT_EQ(Pcl().written, std::string("VAL?\x0D"));

    Pcl().acceptsWrites = false;
    EXPECT_FALSE(PortSendLine(s, ports, kPclPort, "VAL?"));

    s.CommOpen = false;
    Source().written.clear();
    EXPECT_FALSE(PortSendLine(s, ports, kSourcePort, "*RST"));
    EXPECT_EQ(Source().written, "");

    s.CommOpen = true;
    CloseMeterPorts(s, ports);
    EXPECT_FALSE(s.CommOpen);
    s.CommOpen = true;  // the link may be open while the meter ports are not
    EXPECT_FALSE(PortSendLine(s, ports, kSourcePort, "*RST"));
}

// Each read drains everything pending but keeps at most kMaxKeptBytes, even though all 100000
// input bytes are consumed.
TEST_F(SerialPortsTest, ReadEmptiesTheInputAndKeepsABoundedAmount) {
    Open();
    Pcl().input = "12.3";
    EXPECT_EQ(PortRead(ports, kPclPort), "12.3");
    EXPECT_EQ(PortRead(ports, kPclPort), "");
    Pcl().input = std::string(100000, 'x');
    EXPECT_EQ(PortRead(ports, kPclPort).size(), MeterPorts::kMaxKeptBytes);
    EXPECT_EQ(Pcl().input, "");
}

// The device yields "ab" every 100 ms, so a 1000 ms collection gathers 10 chunks, which is 20
// characters, on the fixture's clock. When the device vanishes two reads later, collection stops
// early, and the port is closed with a reason naming COMM 8 and ttyUSB7.
TEST_F(SerialPortsTest, CollectPollsTheClockAndEndsEarlyWhenTheDeviceGoesAway) {
    Open();
    Flow().streamPeriodMs = 100;
    Flow().stream = [] { return std::string("ab"); };
    const auto start = t.clock.ElapsedMs();
    EXPECT_EQ(PortCollect(s, ports, kFlowMeterPort, 1000), "abababababababababab");
    EXPECT_NEAR(t.clock.ElapsedMs() - start, 1000, 10);

    Flow().vanishAfterReads = Flow().reads + 2;
    const auto lostAt = t.clock.ElapsedMs();
    PortCollect(s, ports, kFlowMeterPort, 5000);
    EXPECT_LT(t.clock.ElapsedMs() - lostAt, 5000);
    EXPECT_FALSE(ports.IsOpen(kFlowMeterPort));
    EXPECT_THAT(ports.LostReason(kFlowMeterPort), HasSubstr("COMM 8 lost"));
    EXPECT_THAT(ports.LostReason(kFlowMeterPort), HasSubstr("/dev/ttyUSB7"));
}

// A vanishAfterReads of 0 loses the port on the first read. The send while the device is gone
// fails and records "does not exist". Once the device is present again, the next send reopens it,
// which is the second open, and clears the reason.
TEST_F(SerialPortsTest, ALostPortIsOpenedAgainOnTheNextSendOnceTheDeviceIsBack) {
    Open();
    Pcl().vanishAfterReads = 0;
    PortRead(ports, kPclPort);
    EXPECT_FALSE(ports.IsOpen(kPclPort));
    EXPECT_FALSE(PortSendLine(s, ports, kPclPort, "VAL?"));
    EXPECT_THAT(ports.LostReason(kPclPort), HasSubstr("does not exist"));

    Pcl().present = true;
    Pcl().vanishAfterReads = -1;
    EXPECT_TRUE(PortSendLine(s, ports, kPclPort, "VAL?"));
    EXPECT_TRUE(ports.IsOpen(kPclPort));
    EXPECT_EQ(ports.LostReason(kPclPort), "");
    EXPECT_EQ(Pcl().opens, 2);
}

}  // namespace
}  // namespace benchcal::testing
