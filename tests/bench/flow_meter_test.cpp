/*
 * Checks the flow-meter code against fake instruments on the virtual clock: the reply parser for
 * both meter kinds, the correction in tenths of a percent, single and averaged readings, the flow
 * zero check and the text about the meter's device. The fixture tests make the fake flow device
 * stream lines by itself. The fake channel produces those lines only when it is read, catching up
 * one line per elapsed period since the port was opened, so the test controls each reading through
 * the clock. Session fields such as RetryCount, Countdown and EscPressed steer the waits, and
 * failures are judged by MeterErrorText or StatusText.
 */
#include "bench/flow_meter.h"
#include "bench/relay_box.h"
#include "bench_fixture.h"
#include "core/services.h"

#include <gmock/gmock.h>

#include <deque>

namespace benchcal::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One parser case: the raw text, the meter kind that decides how the text is read, the verdict
// expected and, for Value only, the number.
struct FlowCase {
    std::string text;
    FlowMeterKind kind;
    FlowReply verdict;
    double value;
};

TEST(FlowReplyTest, ReadsTheFirstCompleteLineOrTheTokenBetweenBlanks) {
    const auto adm = FlowMeterKind::Adm2000;
    const auto g = FlowMeterKind::G6691a;
    // For Adm2000 the reading is the first complete line after the first carriage return, so
    // "12.3\r45.6\r78" gives 45.6. A second line with no terminator is Unexpected rather than
    // NoReply, and nine digits are read where ten are rejected. For G6691a the reading sits
    // between blanks, and text with no blank at all is NoReply.
    const FlowCase cases[] = {
        {"12.3\r45.6\r78", adm, FlowReply::Value, 45.6},
        {"\r45.6\r", adm, FlowReply::Value, 45.6},
        {"3\r\n45.6\r\n", adm, FlowReply::Value, 45.6},
        {"x\r-0.52\r", adm, FlowReply::Value, -0.52},
        {"x\r123456789\r", adm, FlowReply::Value, 123456789},
        {"12.3", adm, FlowReply::NoReply, 0},
        {"", adm, FlowReply::NoReply, 0},
        {"12.3\r45.6", adm, FlowReply::Unexpected, 0},
        {"12.3\r1234567890\r", adm, FlowReply::Unexpected, 0},
        {"12.3\rERR\r", adm, FlowReply::Unexpected, 0},
        {"12.3\r\r", adm, FlowReply::Unexpected, 0},
        {"F 45.6 ml", g, FlowReply::Value, 45.6},
        {"F 45.6 ml/min\r\nF 45.7 ml/min\r\n", g, FlowReply::Value, 45.6},
        {"F -0.5 ml\r\n", g, FlowReply::Value, -0.5},
        // Begun in the middle of a line: the next line start gives the reading.
        {"5.6 ml\r\nF 45.7 ml\r\n", g, FlowReply::Value, 45.7},
        {"F45.6", g, FlowReply::NoReply, 0},
        {"", g, FlowReply::NoReply, 0},
        {"F 45.6", g, FlowReply::Unexpected, 0},
        {"F 45.6 ", g, FlowReply::Unexpected, 0},
        {"F abc ml", g, FlowReply::Unexpected, 0},
        {std::string("F \x01\x02 ml", 8), g, FlowReply::Unexpected, 0},
    };
    for (const auto& c : cases) {
        // The sentinel makes a parser that reports Value without writing the number fail the check
        // below.
        double value = -999;
        // Streaming the text names the failing case in the message.
        EXPECT_EQ(ParseFlowReply(c.text, c.kind, value), c.verdict) << c.text;
        if (c.verdict == FlowReply::Value) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

TEST(FlowCorrectionTest, AppliesTenthsOfAPercentOnlyAboveZero) {
    ScriptedOperator op;
    VirtualClock clock;
    Session s(clock, op, "/tmp/");
    // Index 20 gives 100 * 1.020 = 102 and -0.5 * 1.020 = -0.51, and index 1 gives 1000 * 1.001 =
    // 1001. An index of zero or below leaves the reading unchanged.
    const struct {
        int index;
        double reading;
        double corrected;
    } cases[] = {{20, 100, 102}, {20, -0.5, -0.51}, {1, 1000, 1001}, {0, 100, 100}, {-20, 100, 100}};
    for (const auto& c : cases) {
        s.JwCorrectionIndex = c.index;
        EXPECT_DOUBLE_EQ(CorrectFlow(s, c.reading), c.corrected) << c.index;
    }
}

// Calls Open() after the base setup, so each test starts with the meter ports open; tests that
// change the meter close them and call Open() again.
class FlowMeterTest : public BenchTest {
protected:
    void SetUp() override {
        BenchTest::SetUp();
        Open();
    }
    // The older meter: one reading line every half second.
    void Streams(std::deque<double> readings) {
        Flow().streamPeriodMs = 500;
        // The deque is moved into the mutable lambda, which drops one reading per line but keeps
        // the last, so a one-value list streams that value forever. to_string writes six decimals,
        // and the cut to eight characters turns 100 into "100.0000".
        Flow().stream = [this, readings = std::move(readings)]() mutable {
            const double v = readings.front();
            if (readings.size() > 1)
                readings.pop_front();
            ++lines_;
            return std::to_string(v) .substr(0, 8) + "\r";
        };
    }
    int lines_ = 0;
};

TEST_F(FlowMeterTest, Adm2000ReadingWaitsTwoSecondsAndAppliesTheCorrection) {
    // With index 20 a streamed 100 must come back as 102, after about two seconds of virtual time.
    s.JwCorrectionIndex = 20;
    Streams({100});
    double flow = 0;
    const auto start = t.clock.ElapsedMs();
    ASSERT_TRUE(ReadFlow(s, ports, flow));
    EXPECT_DOUBLE_EQ(flow, 102);
    EXPECT_NEAR(t.clock.ElapsedMs() - start, 2000, 10);
}

TEST_F(FlowMeterTest, G6691aReadingWaitsSevenHundredMilliseconds) {
    // To switch meter kinds the ports are closed, a device for COM 9 is added to the bench, and
    // the ports are opened again with UseG6691a set.
    CloseMeterPorts(s, ports);
    s.UseG6691a = true;
    s.G6691aComPort = 9;
    FakeDevice& g = bench.Add(DefaultComDevice(9));
    Open();
    // With a line every 200 ms, the reading ends about 700 ms after it starts.
    g.streamPeriodMs = 200;
    g.stream = [] { return std::string("F 45.6 ml\r\n"); };
    double flow = 0;
    const auto start = t.clock.ElapsedMs();
    ASSERT_TRUE(ReadFlow(s, ports, flow));
    EXPECT_DOUBLE_EQ(flow, 45.6);
    EXPECT_NEAR(t.clock.ElapsedMs() - start, 700, 10);
}

TEST_F(FlowMeterTest, FailuresNameTheMissingOrUnexpectedReply) {
    // Starting at 5 shows that a failed reading sets the flow to 0. No stream is set, so the
    // device sends nothing and the no-reply text follows.
    double flow = 5;
    EXPECT_FALSE(ReadFlow(s, ports, flow));
    EXPECT_EQ(flow, 0);
    EXPECT_EQ(s.MeterErrorText,
              "Error reading the flow from 'J&W' meter\r"
              "There is no returned vale, the Flow meter is off or disconnected");

    Flow().streamPeriodMs = 300;
    // Complete lines that are not numbers give the unexpected-value text instead.
    Flow().stream = [] { return std::string("\rGARBAGE!!\r"); };
    EXPECT_FALSE(ReadFlow(s, ports, flow));
    EXPECT_EQ(s.MeterErrorText,
              "Error reading the flow from 'J&W' meter\r"
              "The returned value is not the expected one of the J&W\r"
              "Please check the 'J&W' meter device connections");
}

// Each stream must end in the error within RetryCount attempts of at most two seconds each; the
// extra 10 ms covers the clock's steps.
TEST_F(FlowMeterTest, BadStreamsEndInAnErrorWithoutHanging) {
    const struct {
        std::string chunk;
        bool repeats;
    } bad[] = {
        {std::string(3000, '7'), true},                        // endless line, no terminator
        {std::string("\x00\xff\x13\x11\r\x80\x81", 7), true},  // binary
        {"\r45", false},                                       // half a line, then silence
    };
    for (const auto& c : bad) {
        Flow().streamPeriodMs = 100;
        // c is copied into the lambda. sent lets a non-repeating chunk go out once, with silence
        // after it.
        Flow().stream = [c, sent = false]() mutable {
            if (sent && !c.repeats)
                return std::string();
            sent = true;
            return c.chunk;
        };
        double flow = 0;
        const auto start = t.clock.ElapsedMs();
        EXPECT_FALSE(ReadFlow(s, ports, flow));
        EXPECT_LE(t.clock.ElapsedMs() - start, s.RetryCount * 2000 + 10);
        EXPECT_THAT(s.MeterErrorText, HasSubstr("Error reading the flow from 'J&W' meter"));
    }
}

TEST_F(FlowMeterTest, AMeterThatGoesAwayIsReportedAndListenedToAgainWhenBack) {
    Streams({10});
    // The device goes away on the fourth read from now, and the error names the COMM number and
    // its device path.
    Flow().vanishAfterReads = Flow().reads + 3;
    double flow = 0;
    const auto start = t.clock.ElapsedMs();
    EXPECT_FALSE(ReadFlow(s, ports, flow));
    // The attempts after the loss fail at once instead of waiting out their time.
    EXPECT_LT(t.clock.ElapsedMs() - start, 2000);
    EXPECT_THAT(s.MeterErrorText, HasSubstr("COMM 8 lost"));
    EXPECT_THAT(s.MeterErrorText, HasSubstr("/dev/ttyUSB7"));

    // Putting the device back and clearing the loss lets the next ReadFlow reach it again without
    // the test reopening the ports.
    Flow().present = true;
    Flow().vanishAfterReads = -1;
    ASSERT_TRUE(ReadFlow(s, ports, flow));
    EXPECT_DOUBLE_EQ(flow, 10);
}

TEST_F(FlowMeterTest, ManualFlowEntry) {
    s.UseFactoryMeters = false;
    // 1001 is above the entry's maximum of 1000 and is asked for again, so the second typed value,
    // 12.5, becomes the flow.
    t.op.Type("1001").Type("12.5");
    double flow = 0;
    ASSERT_TRUE(ReadFlow(s, ports, flow));
    EXPECT_DOUBLE_EQ(flow, 12.5);
    const ValueRequest& asked = t.op.History().at(0).request;
    EXPECT_EQ(asked.caption, "Actual Flow Read");
    EXPECT_EQ(asked.generalLabel, "Please enter the the Flow you measure with external J&W meter.");
    EXPECT_EQ(asked.inputLabel, "Flow (ml/min):");
    EXPECT_EQ(asked.max, 1000);
    EXPECT_EQ(asked.maxLength, 8);
}

TEST_F(FlowMeterTest, AveragingAcceptsARoundWhoseMeanIsNearItsFirstReading) {
    // Each two-second reading takes the first line after the first carriage
    // return, so with a line every half second readings come from every
    // fourth line; the streams below are built for that.
    Streams({0, 100, 0, 0, 0, 120, 0, 0, 0, 80});
    double flow = 0;
    ASSERT_TRUE(ReadFlowAveraged(s, ports, flow));
    EXPECT_DOUBLE_EQ(flow, 100);
}

TEST_F(FlowMeterTest, AveragingStartsANewRoundWhenTheMeanIsFarFromTheFirst) {
    // The first round reads 80, 100 and 120; its mean of 100 is far from 80, so the round is
    // dropped. The second round reads 50 three times. Six two-second readings make the 12 s
    // checked below.
    Streams({0, 80, 0, 0, 0, 100, 0, 0, 0, 120, 0, 0, 0, 50, 0, 0, 0, 50, 0, 0, 0, 50});
    double flow = 0;
    const auto start = t.clock.ElapsedMs();
    ASSERT_TRUE(ReadFlowAveraged(s, ports, flow));
    EXPECT_DOUBLE_EQ(flow, 50);
    EXPECT_NEAR(t.clock.ElapsedMs() - start, 12000, 10);
}

TEST_F(FlowMeterTest, AveragingEndsAtTheStepsTimeOutOrOnEscape) {
    // Every fourth line alternates between 0 and 100, so no round's mean comes near its first
    // reading.
    std::deque<double> swinging;
    for (int i = 0; i < 4000; ++i)
        swinging.push_back(i % 8 < 4 ? 0 : 100);
    Streams(swinging);
    // A step time-out of 30 ends the averaging within 40 s, and Countdown is left at 0.
    s.Countdown = 30;
    double flow = 0;
    const auto start = t.clock.ElapsedMs();
    EXPECT_FALSE(ReadFlowAveraged(s, ports, flow));
    EXPECT_LT(t.clock.ElapsedMs() - start, 40000);
    EXPECT_EQ(s.Countdown, 0);
    EXPECT_THAT(s.MeterErrorText, HasSubstr("did not agree"));

    s.Countdown = 0;  // no step time-out running: the default bound applies
    const auto again = t.clock.ElapsedMs();
    EXPECT_FALSE(ReadFlowAveraged(s, ports, flow));
    EXPECT_LT(t.clock.ElapsedMs() - again, 130000);

    s.Countdown = 600;
    // Escape, set after 10 s, ends the averaging long before a Countdown of 600 would.
    auto timer = t.clock.StartTimer(10000, [&] { s.EscPressed = true; });
    const auto esc = t.clock.ElapsedMs();
    EXPECT_FALSE(ReadFlowAveraged(s, ports, flow));
    EXPECT_LT(t.clock.ElapsedMs() - esc, 20000);
}

TEST_F(FlowMeterTest, AveragingReturnsAFailedReadingAtOnce) {
    double flow = 0;
    // No stream is set, so the first reading fails and averaging stops at that failure.
    EXPECT_FALSE(ReadFlowAveraged(s, ports, flow));
    EXPECT_THAT(s.MeterErrorText, HasSubstr("off or disconnected"));
}

class FlowZeroTest : public FlowMeterTest {};

TEST_F(FlowZeroTest, RoutesTheJigToTheMeterAndAcceptsNegativeZeros) {
    // -0.5 passes. The relay box receives the same command before and after the check, and
    // JigOutputs is left at 0x80.
    Streams({-0.5});
    EXPECT_EQ(CheckFlowZero(s, ports), 0);
    EXPECT_EQ(s.JigOutputs, 0x80);
    EXPECT_EQ(Relay().lines.at(0), "!00280");
    EXPECT_EQ(Relay().lines.at(2), "!00280");  // output 6 off rewrites the same byte
}

TEST_F(FlowZeroTest, BoundaryOfTheTolerance) {
    const struct {
        double reading;
        int result;
    } cases[] = {{0.4, 0}, {0.0, 0}, {-3, 0}, {0.45, -1}, {2, -1}};
    // The tolerance bounds only readings above zero: 0.4 passes, 0.45 fails, and -3 passes.
    for (const auto& c : cases) {
        Streams({c.reading});
        EXPECT_EQ(CheckFlowZero(s, ports), c.result) << c.reading;
        if (c.result != 0) {
            EXPECT_EQ(s.StatusText,
                      "The Flow meter zero is out of tolerance (max alowed is 0.4 ml/min)");
        }
    }
}

TEST_F(FlowZeroTest, TimesOutAfterAMinuteOfUnstableReadings) {
    // Readings swing between 0 and 3 and never settle, so the check runs out its minute.
    std::deque<double> swinging;
    for (int i = 0; i < 1000; ++i)
        swinging.push_back(i % 8 < 4 ? 0 : 3);
    Streams(swinging);
    const auto start = t.clock.ElapsedMs();
    EXPECT_EQ(CheckFlowZero(s, ports), -1);
    EXPECT_EQ(s.StatusText, "Timeout checking Flow meter zero");
    EXPECT_GE(t.clock.ElapsedMs() - start, 60000);
    EXPECT_LT(t.clock.ElapsedMs() - start, 70000);
}

TEST_F(FlowZeroTest, EscapeIsAnAbortAndAFailedReadingIsAFlowMeterError) {
    Streams({0.1});
    // Escape after 4 s aborts with -1. Clearing EscPressed lets the next checks run.
    auto timer = t.clock.StartTimer(4000, [&] { s.EscPressed = true; });
    EXPECT_EQ(CheckFlowZero(s, ports), -1);
    timer.reset();
    s.EscPressed = false;

    // With no stream the reading fails, and the status becomes the flow meter's error text.
    Flow().stream = nullptr;
    EXPECT_EQ(CheckFlowZero(s, ports), -1);
    EXPECT_EQ(s.StatusText, ErrorStatusText(3));

    // Without factory meters there is nothing to check, and the result is 0.
    s.UseFactoryMeters = false;
    EXPECT_EQ(CheckFlowZero(s, ports), 0);
}

TEST_F(FlowMeterTest, DriverCheckTellsWhetherTheMetersDeviceIsPresent) {
    // Port 12 is mapped to a file in the temp folder. The text says whether that file exists and,
    // once the file is written, names COMM 12 with its path.
    s.G6691aComPort = 12;
    s.ComDevices[12] = t.folder.File("flow-meter");
    EXPECT_THAT(G6691aDriverCheckText(s), HasSubstr("is not present"));
    t.folder.Write("flow-meter", "");
    const std::string text = G6691aDriverCheckText(s);
    EXPECT_THAT(text, HasSubstr("standard USB serial device"));
    EXPECT_THAT(text, HasSubstr("COMM 12 (" + t.folder.File("flow-meter") + ") is present."));
    // Port 0 means no port is configured, and no device name is derived from it.
    s.G6691aComPort = 0;
    EXPECT_THAT(G6691aDriverCheckText(s), HasSubstr("No flow meter port is configured yet"));
    EXPECT_THAT(G6691aDriverCheckText(s), Not(HasSubstr("ttyUSB-1")));
}

}  // namespace
}  // namespace benchcal::testing
