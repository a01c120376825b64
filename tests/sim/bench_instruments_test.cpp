// The bench instruments as the serial lines carry them.
#include "sim_fixture.h"

#include <numeric>

namespace benchcal::sim::testing {
namespace {

class Instruments : public BenchFixture {
protected:
    void SetUp() override {
        // Each instrument is reached by the link name given here, and the tests pass that same
        // name to Port.
        Use(R"({"modules": [{"position": "front inlet", "kind": "PTV"}],
                "instruments": {
                  "relayBox": {"link": "/dev/ttyUSB4"},
                  "source": {"link": "/dev/ttyUSB5"},
                  "pressureMeter": {"link": "/dev/ttyUSB6", "temperature": 21.5},
                  "flowMeter": {"link": "/dev/serial/by-id/usb-G6691A", "model": "G6691A"}}})");
        MakeSerial();
    }
    // Drains anything already waiting so only this command's answer is returned. It then sends the
    // line with a carriage return and advances the virtual clock by waitMs before collecting the
    // reply.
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
    // The reply starts with the pressure as a number, then a KPA tag, and also carries a CEL
    // field.
    EXPECT_EQ(reply.substr(reply.find(',') + 1, 4), "KPA,");
    EXPECT_NE(reply.find(",CEL,"), std::string::npos);
    EXPECT_DOUBLE_EQ(std::stod(reply), 0.0) << "the relays route no gas to it";
    // A command the meter does not know gets no reply at all.
    EXPECT_EQ(Ask(*pcl, "HELLO", 200), "");
}

// On the built-in bench the calibrator's zero wanders slowly, as a real
// meter's does, so that a recording shows a curve.
TEST(DefaultBenchMeter, PressureDriftsSlowlyOverMinutesAroundZero) {
    VirtualClock clock;
    auto bench = VirtualBench::Default(clock);
    SimSerialFactory serial(*bench);
    auto pcl = serial.Make();
    std::string error;
    ASSERT_TRUE(pcl->Open("ttyBenchPressure", SerialSettings{}, error)) << error;
    std::vector<double> kPa;
    // Sixty readings are taken, one every ten simulated seconds over ten minutes. Each Idle only
    // advances the virtual clock, so no real time passes.
    for (int second = 0; second < 600; second += 10) {
        pcl->Write("VAL?\r");
        clock.Idle(10'000);
        kPa.push_back(std::stod(pcl->ReadAll()));
    }
    // Means of a minute each: the noise averages out, the drift does not.
    std::vector<double> minutes;
    for (std::size_t i = 0; i < kPa.size(); i += 6)
        minutes.push_back(std::accumulate(kPa.begin() + i, kPa.begin() + i + 6, 0.0) / 6);
    const auto [low, high] = std::minmax_element(minutes.begin(), minutes.end());
    // The spread between the lowest and highest of the ten one-minute means must exceed 0.04 kPa,
    // while the largest in size stays under 0.1 kPa.
    EXPECT_GT(*high - *low, 0.04);
    EXPECT_LT(std::max(std::abs(*high), std::abs(*low)), 0.1);
    // Slow: ten seconds apart the readings move by little more than the noise.
    for (std::size_t i = 1; i < kPa.size(); ++i)
        EXPECT_LT(std::abs(kPa[i] - kPa[i - 1]), 0.05) << i;
}

TEST_F(Instruments, FlowMeterStreamsWholeLines) {
    auto meter = Port("/dev/serial/by-id/usb-G6691A");
    meter->ReadAll();
    // 700 ms spans two 250 ms periods but not three, so exactly two complete lines arrive.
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
    // The simulated source's state is read directly, not over the line, and already reflects the
    // commands written without waiting. The cast relies on the Source role holding a
    // CurrentSource.
    const auto& state = static_cast<CurrentSource*>(bench->Serial(InstrumentRole::Source))->Source();
    EXPECT_TRUE(state.output);
    EXPECT_TRUE(state.sourcesCurrent);
    EXPECT_DOUBLE_EQ(state.current, -1e-9);
}

TEST_F(Instruments, RelayBoxEchoesItsOutputs) {
    // The box is opened at 19200 baud. The later write replaces the earlier output value, so both
    // the echoed digits and JigOutputs show 0x81.
    auto box = Port("/dev/ttyUSB4", 19200);
    box->Write("!00280\r");
    box->Write("!00281\r");
    const std::string answer = Ask(*box, "?002", 400);
    ASSERT_GE(answer.size(), 5u);
    EXPECT_EQ(answer.substr(3, 2), "81");
    EXPECT_EQ(bench->GetBench().JigOutputs(), 0x81);
}

TEST_F(Instruments, WrongLineSpeedOrUnknownDeviceGetsNothingThrough) {
    // At 9600 baud the same box neither acts on the write nor answers, so the jig outputs stay
    // zero.
    auto box = Port("/dev/ttyUSB4", 9600);
    box->Write("!002FF\r");
    EXPECT_EQ(Ask(*box, "?002", 400), "");
    EXPECT_EQ(bench->GetBench().JigOutputs(), 0);

    auto channel = serial->Make();
    std::string error;
    // An unknown device name fails to open, and the message names the device.
    EXPECT_FALSE(channel->Open("/dev/ttyUSB9", SerialSettings{}, error));
    EXPECT_NE(error.find("/dev/ttyUSB9"), std::string::npos);
}

}  // namespace
}  // namespace benchcal::sim::testing
