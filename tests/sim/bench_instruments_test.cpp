// The bench instruments as the serial lines carry them.
#include "sim_fixture.h"

namespace benchcal::sim::testing {
namespace {

class Instruments : public BenchFixture {
protected:
    void SetUp() override {
        Use(R"({"modules": [{"position": "front inlet", "kind": "PTV"}],
                "instruments": {
                  "relayBox": {"link": "/dev/ttyUSB4"},
                  "source": {"link": "/dev/ttyUSB5"},
                  "pressureMeter": {"link": "/dev/ttyUSB6", "temperature": 21.5},
                  "flowMeter": {"link": "/dev/serial/by-id/usb-G6691A", "model": "G6691A"}}})");
        MakeSerial();
    }
    std::string Ask(SerialChannel& port, const std::string& line, int waitMs = 500) {
        port.ReadAll();
        port.Write(line + "\r");
        clock.Idle(waitMs);
        return port.ReadAll();
    }
};

TEST_F(Instruments, CalibratorAnswersWithTaggedFields) {
    auto pcl = Port("/dev/ttyUSB6");
    const std::string reply = Ask(*pcl, "VAL?", 200);
    ASSERT_GE(reply.size(), 30u) << reply;
    EXPECT_EQ(reply.substr(reply.find(',') + 1, 4), "KPA,");
    EXPECT_NE(reply.find(",CEL,"), std::string::npos);
    EXPECT_DOUBLE_EQ(std::stod(reply), 0.0) << "the relays route no gas to it";
    EXPECT_EQ(Ask(*pcl, "HELLO", 200), "");
}

TEST_F(Instruments, FlowMeterStreamsWholeLines) {
    auto meter = Port("/dev/serial/by-id/usb-G6691A");
    meter->ReadAll();
    clock.Idle(700);
    const std::string text = meter->ReadAll();
    ASSERT_EQ(text.rfind("F ", 0), 0u) << text;
    EXPECT_NE(text.find(" ml/min\r\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);  // one line every 250 ms
}

TEST_F(Instruments, SourceAnswersItsTimeQueryAndKeepsItsState) {
    auto port = Port("/dev/ttyUSB5");
    EXPECT_GT(Ask(*port, ":SYSTEM:TIME?").size(), 10u);
    for (const char* line : {":OUTP OFF", "*RST", ":SOUR:FUNC CURR", ":CURR:RANGE:AUTO ON",
                             ":SOUR:CURR -0.0000000010000", ":OUTP ON", ":INIT"})
        port->Write(std::string(line) + "\r");
    const auto& state = static_cast<CurrentSource*>(bench->Serial(InstrumentRole::Source))->Source();
    EXPECT_TRUE(state.output);
    EXPECT_TRUE(state.sourcesCurrent);
    EXPECT_DOUBLE_EQ(state.current, -1e-9);
}

TEST_F(Instruments, RelayBoxEchoesItsOutputs) {
    auto box = Port("/dev/ttyUSB4", 19200);
    box->Write("!00280\r");
    box->Write("!00281\r");
    const std::string answer = Ask(*box, "?002", 400);
    ASSERT_GE(answer.size(), 5u);
    EXPECT_EQ(answer.substr(3, 2), "81");
    EXPECT_EQ(bench->GetBench().JigOutputs(), 0x81);
}

TEST_F(Instruments, WrongLineSpeedOrUnknownDeviceGetsNothingThrough) {
    auto box = Port("/dev/ttyUSB4", 9600);
    box->Write("!002FF\r");
    EXPECT_EQ(Ask(*box, "?002", 400), "");
    EXPECT_EQ(bench->GetBench().JigOutputs(), 0);

    auto channel = serial->Make();
    std::string error;
    EXPECT_FALSE(channel->Open("/dev/ttyUSB9", SerialSettings{}, error));
    EXPECT_NE(error.find("/dev/ttyUSB9"), std::string::npos);
}

}  // namespace
}  // namespace benchcal::sim::testing
