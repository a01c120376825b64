/*
 * Checks reading the 'P', 'T' and 'V' quantities from a meter that answers each "VAL?" with
 * numeric fields and unit tags. The parser test fixes which replies count as a value, as no reply
 * or as a missing tag. The fixture tests script the fake meter's answer to each request and check
 * the retries, waits and error texts of the pressure, temperature, voltage and oven reads. Without
 * factory meters the operator types the reading, and the pressure zero check is judged by its
 * result, its StatusText and the virtual time it takes.
 */
#include "bench/pcl_meter.h"
#include "bench_fixture.h"
#include "core/services.h"

#include <gmock/gmock.h>

#include <cmath>

namespace benchcal::testing {
namespace {

using ::testing::HasSubstr;

// One parser case: the reply text, the quantity asked for, the verdict expected and, for Value
// only, the number.
struct ReplyCase {
    std::string reply;
    PclQuantity quantity;
    PclReply verdict;
    double value;
};

TEST(PclReplyTest, ReadsTheTaggedFieldAndRejectsShortUntaggedOrGarbledReplies) {
    const std::string normal = Padded("12.345,KPA,25.10,CEL,");
    // A reply needs at least 30 characters. Pressure is read from the first field when the tag
    // after it is KPA, voltage when that tag begins with V or O, and temperature from the third
    // field when CEL follows it. Tags match case-sensitively, exponent notation such as +1.5E+01
    // reads as 15, and a tag after a field that is not a whole number gives TagMissing.
    const ReplyCase cases[] = {
        {normal, PclQuantity::Pressure, PclReply::Value, 12.345},
        {normal, PclQuantity::Temperature, PclReply::Value, 25.10},
        {Padded("-0.250,KPA,-3.5,CEL,", 30), PclQuantity::Pressure, PclReply::Value, -0.25},
        {Padded("-0.250,KPA,-3.5,CEL,", 30), PclQuantity::Temperature, PclReply::Value, -3.5},
        {Padded("+1.5E+01,KPA,1,CEL"), PclQuantity::Pressure, PclReply::Value, 15},
        // Exactly 30 characters is a reply; 29 is none.
        {Padded("12.345,KPA,25.10,CEL,", 30), PclQuantity::Pressure, PclReply::Value, 12.345},
        {Padded("12.345,KPA,25.10,CEL,", 29), PclQuantity::Pressure, PclReply::NoReply, 0},
        {"", PclQuantity::Temperature, PclReply::NoReply, 0},
        // Another unit on the upper section, or none where the tag belongs.
        {Padded("12.345,PSI,25.10,CEL,"), PclQuantity::Pressure, PclReply::TagMissing, 0},
        {Padded("12.345,KPA,25.10,FAR,"), PclQuantity::Temperature, PclReply::TagMissing, 0},
        {Padded("12.345,KPA,25.10"), PclQuantity::Temperature, PclReply::TagMissing, 0},
        {Padded("12.345 KPA 25.10 CEL"), PclQuantity::Pressure, PclReply::TagMissing, 0},
        // Voltage: the upper tag begins with V or O.
        {Padded("4.9876,V,0,CEL,"), PclQuantity::Voltage, PclReply::Value, 4.9876},
        {Padded("4.9876,OHM,0,CEL,"), PclQuantity::Voltage, PclReply::Value, 4.9876},
        {Padded("4.9876,KPA,0,CEL,"), PclQuantity::Voltage, PclReply::TagMissing, 0},
        {Padded("4.9876,v,0,CEL,"), PclQuantity::Voltage, PclReply::TagMissing, 0},
        // A tag with garbage where the number belongs is no reading at all.
        {Padded("ERR,KPA,25.10,CEL,"), PclQuantity::Pressure, PclReply::TagMissing, 0},
        {Padded("12.3abc,KPA,25.10,CEL,"), PclQuantity::Pressure, PclReply::TagMissing, 0},
        {Padded("1,KPA,nan,CEL,"), PclQuantity::Temperature, PclReply::TagMissing, 0},
        {Padded(std::string("\x01\xff\x00,KPA,", 9)), PclQuantity::Pressure, PclReply::TagMissing, 0},
        {std::string(200, '\xAA'), PclQuantity::Pressure, PclReply::TagMissing, 0},
    };
    for (const auto& c : cases) {
        double value = -999;
        // The sentinel catches a Value verdict with no number written, and the reply printed after
        // the check names the failing case.
        EXPECT_EQ(ParsePclReply(c.reply, c.quantity, value), c.verdict) << c.reply;
        if (c.verdict == PclReply::Value) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.reply;
        }
    }
}

class PclMeterTest : public BenchTest {
protected:
    void SetUp() override {
        BenchTest::SetUp();
        Open();
    }
    // Answers every "VAL?" with the next reply of the list, then the last.
    void Answer(std::vector<std::string> replies) {
        // Lines other than "VAL?" get an empty answer. asked_ is not reset by a new Answer call,
        // so a one-reply list always answers its only item, but a longer list needs asked_ cleared
        // first.
        Pcl().answer = [this, replies = std::move(replies)](const std::string& line) {
            if (line != "VAL?")
                return std::string();
            const std::size_t i = std::min(asked_++, replies.size() - 1);
            return replies[i];
        };
    }
    std::size_t asked_ = 0;
};

TEST_F(PclMeterTest, ReadsPressureTemperatureAndVoltageFromOneRequestEach) {
    // ReadPressure and ReadTemperature each send their own request, and the single scripted reply
    // serves both.
    Answer({Padded("12.345,KPA,25.10,CEL,")});
    double value = 0;
    ASSERT_TRUE(ReadPressure(s, ports, value));
    EXPECT_DOUBLE_EQ(value, 12.345);
    ASSERT_TRUE(ReadTemperature(s, ports, value));
    EXPECT_DOUBLE_EQ(value, 25.10);
    Answer({Padded("2.5,V,25.10,CEL,")});
    ASSERT_TRUE(ReadVoltage(s, ports, value));
    EXPECT_DOUBLE_EQ(value, 2.5);
    EXPECT_EQ(Pcl().lines, (std::vector<std::string>{"VAL?", "VAL?", "VAL?"}));
}

TEST_F(PclMeterTest, RetriesWithLongerWaitsAndNamesWhatWasWrong) {
    // A 29-character reply is one short of a reply, so all five attempts fail and the value is set
    // to 0.
    s.RetryCount = 5;
    Answer({Padded("1,KPA,2,CEL", 29)});
    double value = 7;
    const auto start = t.clock.ElapsedMs();
    EXPECT_FALSE(ReadPressure(s, ports, value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Pcl().lines.size(), 5u);
    // 200 + 250 + 300 + 350 + 400 ms of waiting for the replies.
    EXPECT_NEAR(t.clock.ElapsedMs() - start, 1500, 10);
    EXPECT_EQ(s.MeterErrorText,
              "Error reading the Pressure from 'P' meter\r"
              "There is no returned vale, the 'P' meter is off or disconnected");

    // A PSI tag where KPA belongs gives the missing-tag text, which names the expected tag and
    // what to check.
    Answer({Padded("1,PSI,2,CEL")});
    EXPECT_FALSE(ReadPressure(s, ports, value));
    EXPECT_EQ(s.MeterErrorText,
              "Error reading the Pressure from 'P' meter\r"
              "The returned value is missing the Pressure tag 'kPa'\r"
              "Please check the 'P' meter device, 'P' sensor and configuration");

    Answer({Padded("1,KPA,2,FAR")});
    EXPECT_FALSE(ReadTemperature(s, ports, value));
    EXPECT_EQ(s.MeterErrorText,
              "Error reading the Temperature from 'T' meter\r"
              "The returned value is missing the Temperature tag 'CEL'\r"
              "Please check the 'T' meter device");

    // An empty reply to the voltage request gives the no-reply text for that meter.
    Answer({""});
    EXPECT_FALSE(ReadVoltage(s, ports, value));
    EXPECT_EQ(s.MeterErrorText,
              "Error reading the Voltage from 'V' meter\r"
              "There is no returned vale, the 'P' meter Omega PCL 1200 is off or disconnected");
}

TEST_F(PclMeterTest, AGoodReplyOnALaterAttemptIsAccepted) {
    // The empty reply and the reply with no number before KPA each use up one attempt, and the
    // third reply is read.
    Answer({"", Padded("xx,KPA,"), Padded("101.3,KPA,20,CEL")});
    double value = 0;
    ASSERT_TRUE(ReadPressure(s, ports, value));
    EXPECT_DOUBLE_EQ(value, 101.3);
    EXPECT_EQ(Pcl().lines.size(), 3u);
}

TEST_F(PclMeterTest, StaleInputIsDiscardedBeforeAsking) {
    // A full reply already waiting in the input would parse as 999. Reading 1.5 shows that the
    // input is cleared before VAL? is sent.
    Pcl().input = Padded("999,KPA,999,CEL");
    Answer({Padded("1.5,KPA,20,CEL")});
    double value = 0;
    ASSERT_TRUE(ReadPressure(s, ports, value));
    EXPECT_DOUBLE_EQ(value, 1.5);
}

TEST_F(PclMeterTest, ClosedChannelsFailWithoutSending) {
    // With CommOpen false nothing is written, and the error is the no-reply text.
    s.CommOpen = false;
    double value = 0;
    EXPECT_FALSE(ReadPressure(s, ports, value));
    EXPECT_TRUE(Pcl().lines.empty());
    EXPECT_THAT(s.MeterErrorText, HasSubstr("off or disconnected"));
}

TEST_F(PclMeterTest, BadInputEndsInAnErrorTextWithoutHanging) {
    // The replies are garbage with no tag, binary with a KPA tag but no number, a very long
    // unterminated line, and a line too short to count; each must end in the error text within the
    // retries.
    const std::vector<std::string> bad = {
        std::string(5000, 'Z'),                         // garbage, no commas
        std::string("\x00\x01\x02\xfe\xff,KPA,\x00", 12) + std::string(40, '\x7f'),  // binary
        std::string(100000, '1'),                       // a line that never ends
        "12.3,KP",                                      // half a line
    };
    for (const auto& reply : bad) {
        Answer({reply});
        double value = 0;
        EXPECT_FALSE(ReadPressure(s, ports, value));
        EXPECT_THAT(s.MeterErrorText, HasSubstr("Error reading the Pressure from 'P' meter"));
    }
}

TEST_F(PclMeterTest, AMeterThatGoesAwayIsReportedAndWorksAgainWhenBack) {
    Answer({Padded("1.5,KPA,20,CEL")});
    // The device goes away on the second read from now, and the error names COMM 7 and its device
    // path.
    Pcl().vanishAfterReads = Pcl().reads + 1;
    double value = 0;
    EXPECT_FALSE(ReadPressure(s, ports, value));
    EXPECT_THAT(s.MeterErrorText, HasSubstr("COMM 7 lost"));
    EXPECT_THAT(s.MeterErrorText, HasSubstr("/dev/ttyUSB6"));

    // Once the device is back and the loss is cleared, the next read succeeds without the test
    // reopening the ports.
    Pcl().present = true;
    Pcl().vanishAfterReads = -1;
    ASSERT_TRUE(ReadPressure(s, ports, value));
    EXPECT_DOUBLE_EQ(value, 1.5);
}

TEST_F(PclMeterTest, OvenMeterIsReadOnTheFirstPortEvenWithoutFactoryMeters) {
    // With ModulesMode off and TMeterComPort 5, the ports are opened again. The oven meter's reply
    // then comes from the device Relay() returns and is read from its CEL field, even though
    // factory meters are off and no operator is asked.
    CloseMeterPorts(s, ports);
    s.ModulesMode = false;
    s.TMeterComPort = 5;
    s.UseFactoryMeters = false;
    Open();
    Relay().answer = [](const std::string&) { return Padded("0,KPA,180.25,CEL"); };
    double value = 0;
    ASSERT_TRUE(ReadOvenCalibrationMeter(s, ports, value));
    EXPECT_DOUBLE_EQ(value, 180.25);
    EXPECT_TRUE(t.op.History().empty());
}

struct ManualCase {
    // The reader under test, held as a plain function pointer so that the three reads share one
    // loop.
    bool (*read)(Session&, MeterPorts&, double&);
    const char* caption;
    const char* general;
    const char* label;
    double max;
};

TEST_F(PclMeterTest, WithoutFactoryMetersTheOperatorTypesTheReadingAndCancelAsksAgain) {
    s.UseFactoryMeters = false;
    // The temperature label splits "\xBA" "C" so that the C is not taken into the hex escape.
    const ManualCase cases[] = {
        {ReadPressure, "Actual Pressure Read",
         "Please enter the the pressure you measure with external P meter.", "Pressure (kPa):", 1200},
        {ReadTemperature, "Actual Temperature Read",
         "Please enter the the temperature you measure with external T meter.",
         "Pressure (\xBA" "C):", 500},
        {ReadVoltage, "Actual Voltage Read",
         "Please enter the the Voltage you measure with external V meter.", "Volt:", 1200},
    };
    for (const auto& c : cases) {
        // A fresh operator and session per case keep each case's entry history apart.
        ScriptedOperator op;
        Session session(t.clock, op, t.folder.Path());
        session.UseFactoryMeters = false;
        // The cancel makes the entry ask again. -5 is below the minimum of 0 and 2000 is above
        // every case's maximum, so only 42.5 is accepted.
        op.CancelEntry().Type("-5").Type("2000").Type("42.5");
        double value = 0;
        ASSERT_TRUE(c.read(session, ports, value)) << c.caption;
        EXPECT_DOUBLE_EQ(value, 42.5);
        const auto& history = op.History();
        ASSERT_GE(history.size(), 2u);
        const ValueRequest& asked = history.at(0).request;
        EXPECT_EQ(asked.caption, c.caption);
        EXPECT_EQ(asked.generalLabel, c.general);
        EXPECT_EQ(asked.inputLabel, c.label);
        EXPECT_EQ(asked.initial, "");
        EXPECT_EQ(asked.min, 0);
        EXPECT_EQ(asked.max, c.max);
        EXPECT_EQ(asked.maxLength, 8);
        EXPECT_EQ(asked.check, InputCheck::Number);
        // The cancelled entry was asked again.
        EXPECT_TRUE(history.at(1).isEntry);
        // In manual mode no request reaches the meter.
        EXPECT_TRUE(Pcl().lines.empty());
    }
}

TEST_F(PclMeterTest, AnOperatorWhoNeverAnswersEndsTheEntryInsteadOfHanging) {
    s.UseFactoryMeters = false;
    // With nothing scripted for the operator, the entry ends in failure and the value is set to 0.
    double value = 5;
    EXPECT_FALSE(ReadPressure(s, ports, value));
    EXPECT_EQ(value, 0);
    EXPECT_THAT(s.MeterErrorText, HasSubstr("Error reading the Pressure from 'P' meter"));

    // With Escape pressed, even a typed value gives no reading.
    s.EscPressed = true;
    t.op.Type("12");
    EXPECT_FALSE(ReadPressure(s, ports, value));
}

class PressureZeroTest : public PclMeterTest {
protected:
    // Readings in kPa, one per request, the last repeated.
    void Readings(std::vector<double> kPa) {
        // to_string writes six decimals, so 0.25 becomes "0.250000,KPA,20,CEL" before padding.
        std::vector<std::string> replies;
        for (double v : kPa)
            replies.push_back(Padded(std::to_string(v) + ",KPA,20,CEL"));
        Answer(std::move(replies));
    }
};

TEST_F(PressureZeroTest, AcceptsAStableZeroWithinTheToleranceAndRejectsJustAbove) {
    Readings({0.25});
    EXPECT_EQ(CheckPressureZero(s, ports), 0);
    // Clearing asked_ starts each list at its first reply. The tolerance is 0.3 kPa on either
    // side: 0.3 and -0.3 pass, while 0.35 and -0.35 fail.
    asked_ = 0;
    Readings({0.3});
    EXPECT_EQ(CheckPressureZero(s, ports), 0);
    asked_ = 0;
    Readings({-0.3});
    EXPECT_EQ(CheckPressureZero(s, ports), 0);
    asked_ = 0;
    Readings({0.35});
    EXPECT_EQ(CheckPressureZero(s, ports), -1);
    EXPECT_EQ(s.StatusText, "The Pressure meter zero is out of tolerance (max alowed is 0.3 kPa)");
    asked_ = 0;
    Readings({-0.35});
    EXPECT_EQ(CheckPressureZero(s, ports), -1);
}

TEST_F(PressureZeroTest, NeedsTwentyFreshSamplesAndShowsItsProgress) {
    // 0.2 is within the tolerance, so the check returns 0 once its twenty samples are in.
    Readings({0.2});
    const auto start = t.clock.ElapsedMs();
    std::vector<std::string> statuses;
    // Copies of StatusText are taken from the clock's timer. The last copy must show the reading
    // as ".2 kPa" and a three-digit seconds count beginning with 1.
    auto timer = t.clock.StartTimer(1000, [&] { statuses.push_back(s.StatusText); });
    EXPECT_EQ(CheckPressureZero(s, ports), 0);
    // One sample counts per second: twenty of them take at least 19 s.
    EXPECT_GE(t.clock.ElapsedMs() - start, 19000);
    ASSERT_FALSE(statuses.empty());
    EXPECT_THAT(statuses.back(), ::testing::MatchesRegex("Checking Pressure meter zero:  \\.2 kPa - 1[0-9]{2} sec\\."));
}

TEST_F(PressureZeroTest, AReadingThatNeverSettlesTimesOutAfterThreeMinutes) {
    // Readings alternate between 1 and -1 kPa and never settle, so the check runs out its three
    // minutes.
    std::vector<double> noisy;
    for (int i = 0; i < 2000; ++i)
        noisy.push_back(i % 2 ? 1.0 : -1.0);
    Readings(noisy);
    const auto start = t.clock.ElapsedMs();
    EXPECT_EQ(CheckPressureZero(s, ports), -1);
    EXPECT_EQ(s.StatusText, "Timeout checking Pressure meter zero");
    const auto elapsed = t.clock.ElapsedMs() - start;
    EXPECT_GE(elapsed, 180000);
    EXPECT_LT(elapsed, 200000);
}

TEST_F(PressureZeroTest, EscapeIsAnAbortNotAnAcceptedZero) {
    Readings({0.1});
    // Escape after 3 s gives -1, and the flag is still set afterwards.
    auto timer = t.clock.StartTimer(3000, [&] { s.EscPressed = true; });
    EXPECT_EQ(CheckPressureZero(s, ports), -1);
    EXPECT_TRUE(s.EscPressed);
}

TEST_F(PressureZeroTest, FailedReadingsReportThePressureMeter) {
    // A failed first sample gives the pressure meter's error status.
    Answer({""});
    EXPECT_EQ(CheckPressureZero(s, ports), -1);
    EXPECT_EQ(s.StatusText, ErrorStatusText(2));

    asked_ = 0;
    // After two good samples every request fails, so a failure in the middle of sampling ends the
    // check with the same status.
    Answer({Padded("0.1,KPA,20,CEL"), Padded("0.1,KPA,20,CEL"), ""});
    EXPECT_EQ(CheckPressureZero(s, ports), -1);
    EXPECT_EQ(s.StatusText, ErrorStatusText(2));
}

TEST_F(PressureZeroTest, NothingToCheckWithoutFactoryMeters) {
    // Without factory meters the check returns 0 without prompting the operator or sending any
    // request.
    s.UseFactoryMeters = false;
    EXPECT_EQ(CheckPressureZero(s, ports), 0);
    EXPECT_TRUE(t.op.History().empty());
    EXPECT_TRUE(Pcl().lines.empty());
}

}  // namespace
}  // namespace benchcal::testing
