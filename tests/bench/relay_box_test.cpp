/*
 * Tests for driving the relay box's eight outputs as one byte. JigWriteCommand turns a value into
 * "!002" plus two upper-case hex digits, and ParseJigAnswer accepts only the box's ">00" answer
 * form. SetJigOutput changes one bit of s.JigOutputs, writes the whole byte, and reads it back
 * with "?002". If the read-back differs, it retries once and then shows a critical message,
 * keeping the last confirmed byte. The fixture opens the ports before each TEST_F, and relayState
 * is what the simulated box reports back.
 */
#include "bench/relay_box.h"
#include "bench_fixture.h"

#include <gmock/gmock.h>

namespace benchcal::testing {
namespace {

using ::testing::ElementsAre;

class RelayBoxTest : public BenchTest {
protected:
    void SetUp() override {
        BenchTest::SetUp();
        Open();
    }
    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        // Returns only the byte writes, in order, so each test can compare the commands without
        // the "?002" read-back sent after each write. The const_cast lets this const helper reach
        // Relay().
        for (const auto& line : const_cast<RelayBoxTest*>(this)->Relay().lines)
            if (line != "?002")
                writes.push_back(line);
        return writes;
    }
};

// The value is clamped to 0..255 before formatting, so 300 gives "FF" and -4 gives "00".
TEST(JigCommandTest, WritesTwoUpperCaseHexDigitsOfTheClampedValue) {
    EXPECT_EQ(JigWriteCommand(0), "!00200");
    EXPECT_EQ(JigWriteCommand(0x81), "!00281");
    EXPECT_EQ(JigWriteCommand(0xAB), "!002AB");
    EXPECT_EQ(JigWriteCommand(300), "!002FF");
    EXPECT_EQ(JigWriteCommand(-4), "!00200");
}

// The answer must be exactly ">00" and two hex digits of either case, optionally followed by one
// line ending ("\r", "\n" or "\r\n"). Leading text, a third digit, a doubled answer, a doubled
// "\r", a wrong prefix or a non-hex digit all give nullopt.
TEST(JigCommandTest, ReadsOnlyTheAnswerForm) {
    const struct {
        std::string answer;
        std::optional<int> outputs;
    } cases[] = {
        {">0081\r", 0x81},
        {">00aB", 0xAB},
        {">005A\r\n", 0x5A},
        {">00FF\n", 0xFF},
        {"", std::nullopt},
        {">00", std::nullopt},
        {">008", std::nullopt},
        {">00G1\r", std::nullopt},
        {">00 1\r", std::nullopt},
        {std::string(40, '1'), std::nullopt},
        {"11111", std::nullopt},
        {"!0081\r", std::nullopt},
        {">0181\r", std::nullopt},
        {">00810\r", std::nullopt},
        {">0081\r>0081\r", std::nullopt},
        {" >0081\r", std::nullopt},
        {">0081\r\r", std::nullopt},
        {std::string("\0\0\0\xff\xff", 5), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseJigAnswer(c.answer), c.outputs) << c.answer;
}

// Starting from 0: output 7 on gives 0x80 ("!00280"), then output 0 on gives 0x81, and output 7
// off gives 0x01. Each call writes the full byte, even when nothing changes.
TEST_F(RelayBoxTest, SwitchingSingleOutputsRewritesTheWholeByte) {
    EXPECT_TRUE(SetJigOutput(s, ports, 7, true));
    EXPECT_TRUE(SetJigOutput(s, ports, 0, true));
    EXPECT_TRUE(SetJigOutput(s, ports, 7, false));
    EXPECT_TRUE(SetJigOutput(s, ports, 7, false));  // already off: the same byte again
    EXPECT_THAT(Writes(), ElementsAre("!00280", "!00281", "!00201", "!00201"));
    EXPECT_EQ(s.JigOutputs, 0x01);
    // Every write is read back: wire bytes exactly as the box takes them.
    EXPECT_EQ(Relay().written.substr(0, 12), "!00280\r?002\r");
}

// Output 3 sets bit 3 (0x08), but any number outside 0..7, here 8 and -1, writes 0x00 instead of
// touching a single bit.
TEST_F(RelayBoxTest, AnOutputNumberOutOfRangeSwitchesEverythingOff) {
    SetJigOutput(s, ports, 3, true);
    SetJigOutput(s, ports, 8, true);
    SetJigOutput(s, ports, -1, true);
    EXPECT_THAT(Writes(), ElementsAre("!00208", "!00200", "!00200"));
    EXPECT_EQ(s.JigOutputs, 0);
}

// Each wrapper switches on one fixed output. The split and detector valves share output 5.
TEST_F(RelayBoxTest, WrappersSwitchTheirValvesOutput) {
    const struct {
        bool (*set)(Session&, MeterPorts&, bool);
        int output;
    } cases[] = {
        {SetCarrierInValve, 0}, {SetHydrogenInValve, 1}, {SetAirInValve, 2},
        {SetMakeupInValve, 3}, {SetPurgeOutValve, 4},    {SetSplitOutValve, 5},
        {SetDetectorOutValve, 5}, {SetFlowMeterValve, 6}, {SetExhaustValve, 7},
    };
    // Clearing both the cached byte and the box's reported state before each case makes every case
    // start from all outputs off.
    for (const auto& c : cases) {
        s.JigOutputs = 0;
        relayState = "00";
        c.set(s, ports, true);
        EXPECT_EQ(s.JigOutputs, 1 << c.output);
    }
}

// Measured on the fixture's clock, so the expected 600 ms delay passes without real waiting.
TEST_F(RelayBoxTest, EachChangeTakesAboutSixHundredMilliseconds) {
    const auto start = t.clock.ElapsedMs();
    SetJigOutput(s, ports, 2, true);
    EXPECT_NEAR(t.clock.ElapsedMs() - start, 600, 10);
}

// The box drops output 7 from any "81" write and keeps "01". Both the first attempt and the single
// retry therefore read back a mismatch. After that no third write is sent, the cached byte stays
// 0x01, and one critical message titled with s.ModeTitle is shown.
TEST_F(RelayBoxTest, AMismatchIsRetriedOnceThenReportedAndTheConfirmedStateKept) {
    s.JigOutputs = 0x01;
    relayState = "01";
    // A box with output 7 stuck off.
    Relay().answer = [this](const std::string& line) {
        if (line.rfind("!002", 0) == 0)
            relayState = line.substr(4) == "81" ? "01" : line.substr(4);
        return line == "?002" ? ">00" + relayState + "\r" : std::string();
    };
    EXPECT_FALSE(SetJigOutput(s, ports, 7, true));
    EXPECT_THAT(Writes(), ElementsAre("!00281", "!00281"));
    EXPECT_EQ(s.JigOutputs, 0x01);
    ASSERT_EQ(t.op.MessageTexts(), (std::vector<std::string>{"Error sending commands to IA3000 box."}));
    EXPECT_EQ(t.op.History().back().message.icon, Icon::Critical);
    EXPECT_EQ(t.op.History().back().message.title, s.ModeTitle);
}

// The first write is ignored by the box and the second is honoured. The retry therefore confirms
// 0x10 (output 4) and no message is shown.
TEST_F(RelayBoxTest, AMismatchThatClearsOnTheRetryPasses) {
    int writes = 0;
    Relay().answer = [&](const std::string& line) {
        if (line.rfind("!002", 0) == 0 && ++writes > 1)
            relayState = line.substr(4);
        return line == "?002" ? ">00" + relayState + "\r" : std::string();
    };
    EXPECT_TRUE(SetJigOutput(s, ports, 4, true));
    EXPECT_EQ(s.JigOutputs, 0x10);
    EXPECT_TRUE(t.op.MessageTexts().empty());
}

// An empty answer, raw bytes, and a very long run of '?' each fail. Each one gives exactly one
// message, and none of them changes the cached 0x40.
TEST_F(RelayBoxTest, ASilentOrGarbledBoxIsReportedAndLeavesTheLastConfirmedState) {
    s.JigOutputs = 0x40;
    const std::vector<std::string> answers = {"", std::string("\xff\xfe\x00\x01\x02\x03", 6),
                                              std::string(10000, '?')};
    for (const auto& answer : answers) {
        Relay().answer = [answer](const std::string&) { return answer; };
        EXPECT_FALSE(SetJigOutput(s, ports, 1, true));
        EXPECT_EQ(s.JigOutputs, 0x40);
    }
    EXPECT_EQ(t.op.MessageTexts().size(), answers.size());
}

TEST_F(RelayBoxTest, ABoxThatCannotBeWrittenIsReported) {
    Relay().acceptsWrites = false;
    EXPECT_FALSE(SetJigOutput(s, ports, 1, true));
    EXPECT_EQ(s.JigOutputs, 0);
    EXPECT_EQ(t.op.MessageTexts().size(), 1u);
}

// Both preconditions are checked before any byte goes out, and neither failure shows a message.
TEST_F(RelayBoxTest, NothingIsSentWithoutFactoryMetersOrWhileClosed) {
    s.UseFactoryMeters = false;
    EXPECT_FALSE(SetJigOutput(s, ports, 7, true));
    s.UseFactoryMeters = true;
    s.CommOpen = false;
    EXPECT_FALSE(SetJigOutput(s, ports, 7, true));
    EXPECT_EQ(Relay().written, "");
    EXPECT_EQ(s.JigOutputs, 0);
    EXPECT_TRUE(t.op.History().empty());
}

// The raw answer, including its "\r", is handed back. With no answer from the box the call fails
// and the output string is cleared.
TEST_F(RelayBoxTest, ReadingTheOutputsReturnsTheAnswer) {
    relayState = "5A";
    std::string answer;
    EXPECT_TRUE(ReadJigOutputs(s, ports, answer));
    EXPECT_EQ(answer, ">005A\r");
    Relay().answer = nullptr;
    EXPECT_FALSE(ReadJigOutputs(s, ports, answer));
    EXPECT_EQ(answer, "");
}

}  // namespace
}  // namespace benchcal::testing
