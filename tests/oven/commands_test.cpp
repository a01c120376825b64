// The oven board's commands byte for byte on the wire, against the virtual
// oven: what each operation sends, what it reads back, and what it does when
// the board takes nothing or answers nothing.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "oven/oven_commands.h"
#include "oven_bench.h"

namespace benchcal::testing {
namespace {

// One parameterized case. It holds a name for the test title, an operation that must return 0
// against the instrument, and the frames expected at the start of what it sends.
struct FrameCase {
    const char* name;
    std::function<int(Instrument&)> run;
    std::vector<std::string> frames;  // the first frames sent, wire digits
};
// gtest prints a test parameter through PrintTo; printing only the name keeps failure output
// short.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class OvenFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(OvenFrames, SendsTheseBytesAndTheBoardConfirms) {
    const FrameCase& c = GetParam();
    OvenBench b;
    // Each case builds its own bench, so frames sent by earlier cases never appear in this wire
    // log.
    EXPECT_EQ(c.run(*b.gc), 0);
    const auto& sent = b.wire->Frames();
    // Only the leading frames are compared; the operation may send more after them.
    ASSERT_GE(sent.size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i)
        EXPECT_EQ(sent[i], c.frames[i]) << "frame " << i;
}

// The last argument names each instantiated test after its case's name, so failures read as
// Commands/OvenFrames.SendsTheseBytesAndTheBoardConfirms/SetpointAtTenths and so on.
INSTANTIATE_TEST_SUITE_P(
    Commands, OvenFrames,
    ::testing::Values(
        FrameCase{"SetpointWriteThenRead", [](Instrument& gc) { return SetOvenSetPointT(gc, 75); },
                  {"2370051802054FF604", "23700318010051"}},
        FrameCase{"SetpointAtTenths", [](Instrument& gc) { return SetOvenSetPointT(gc, 74.9); },
                  {"2370051802054F9268"}},
        FrameCase{"ParameterCode29", [](Instrument& gc) { return SetOvenParameter(gc, 0x29, 10000); },
                  {"23700418292710F1", "23700218282B"}},
        FrameCase{"NegativeOffset", [](Instrument& gc) { return SetOvenTOffset(gc, -0.5); },
                  {"2370041809FE0C3E", "23700218084B"}},
        FrameCase{"ControlStateOn", [](Instrument& gc) { return SetOvenControlState(gc, 1); },
                  {"2370031804014D", "237002180350"}},
        FrameCase{"ParameterScaledByHundred", [](Instrument& gc) { return SetOvenParameter(gc, 0x15, 1.5); },
                  {"23700418150096A6", "23700218143F"}},
        FrameCase{"ParameterScaledByThousand", [](Instrument& gc) { return SetOvenParameter(gc, 0x2D, -0.25); },
                  {"237004182DFF061F", "237002182C27"}},
        FrameCase{"StaleReadChecksumRecomputed",
                  [](Instrument& gc) {
                      // Only the frame the read sends is checked; the value it reads into v is not
                      // used.
                      float v = 0;
                      return ReadOvenParameter(gc, 0x2A, v);
                  },
                  {"237002182A29"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each write is followed by its read, and the decoded value must match the value written.
// Parameter 0x1F is written but read back through code 0x1E.
TEST(OvenCommands, ReadBacksDecodeToTheValuesWritten) {
    OvenBench b;
    Instrument& gc = *b.gc;
    ASSERT_EQ(SetOvenSetPointT(gc, 74.9), 0);
    float v = 0;
    ASSERT_EQ(ReadOvenSetPointT(gc, v), 0);
    EXPECT_FLOAT_EQ(v, 74.9f);
    ASSERT_EQ(SetOvenTOffset(gc, -0.5), 0);
    ASSERT_EQ(ReadOvenTOffset(gc, v), 0);
    EXPECT_FLOAT_EQ(v, -0.5f);
    ASSERT_EQ(SetOvenParameter(gc, 0x1F, -40), 0);
    ASSERT_EQ(ReadOvenParameter(gc, 0x1E, v), 0);
    EXPECT_FLOAT_EQ(v, -40);
    ASSERT_EQ(SetOvenControlState(gc, 0), 0);
    ASSERT_EQ(ReadOvenControlState(gc, v), 0);
    EXPECT_FLOAT_EQ(v, 0);
    // Read-only parameters have no write.
    EXPECT_EQ(SetOvenParameter(gc, 0x19, 1), -1);
}

TEST(OvenCommands, EveryRoundResendsTheRequestAndLogsItsReadBack) {
    OvenBench b;
    // With RetryCount 4 the write is tried in four rounds.
    b.session.RetryCount = 4;
    // Four decimals cannot be carried in millikelvin: it never reads back.
    EXPECT_EQ(SetOvenSetPointT(*b.gc, 75.0004), -1);
    // Count matches characters 6 to 9 of each frame, the group and command type. Four "1802"
    // frames mean each round sent the write again.
    EXPECT_EQ(b.wire->Count("1802"), 4);
    for (const auto& frame : b.wire->Frames()) {
        if (frame.substr(6, 4) == "1802") {
            // Every resend carries the same six value digits as the frame for 75 in
            // SetpointWriteThenRead. The request repeats what the board keeps, not the unreachable
            // 75.0004.
            EXPECT_EQ(frame.substr(10, 6), "054FF6");
        }
    }
    // Each round adds one debug line labelled SetOvenSetPointT. The line compares the board's
    // read-back 75 with the requested 75.0004.
    EXPECT_EQ(DebugLogEntries(b, "SetOvenSetPointT"), 4);

    const std::string log = b.folder.Read("Debug.$$$");
    EXPECT_NE(log.find("SetOvenSetPointT  Received:  75  Set:  75.0004"), std::string::npos) << log;
}

TEST(OvenCommands, ASetpointAboveTheBoardsMaximumIsRefused) {
    // The bench's maximum temperature of 350 makes the board refuse a 360 set-point in both
    // rounds.
    OvenBench b(OvenBenchJson(R"("thermal": {"maxTemperature": 350})"));
    b.session.RetryCount = 2;
    EXPECT_EQ(SetOvenSetPointT(*b.gc, 360), -1);
    float v = 0;
    ASSERT_EQ(ReadOvenSetPointT(*b.gc, v), 0);
    // Reading back still gives 50, the set-point the board holds after loading.
    EXPECT_FLOAT_EQ(v, 50) << "the board keeps its set-point";
}

TEST(OvenCommands, NothingAnsweringFailsEveryOperationAndChangesNoVariable) {
    // silentPositions makes the oven position answer nothing. RetryCount 2 keeps the number of
    // failing rounds small.
    OvenBench b(OvenBenchJson("", 0, R"("silentPositions": ["oven"])"));
    b.session.RetryCount = 2;
    Instrument& gc = *b.gc;
    float v = 123;
    EXPECT_EQ(ReadOvenSetPointT(gc, v), -1);
    EXPECT_EQ(ReadOvenActualT(gc, v), -1);
    EXPECT_EQ(ReadOvenControlState(gc, v), -1);
    EXPECT_EQ(ReadOvenTOffset(gc, v), -1);
    EXPECT_EQ(ReadOvenParameter(gc, 0x18, v), -1);
    // v starts at 123 and must keep that value through every failed read.
    EXPECT_EQ(v, 123);
    EXPECT_EQ(SetOvenSetPointT(gc, 75), -1);
    EXPECT_EQ(SetOvenControlState(gc, 1), -1);
    EXPECT_EQ(SetOvenTOffset(gc, 0), -1);
    EXPECT_EQ(SetOvenParameter(gc, 0x21, 0), -1);
}

}  // namespace
}  // namespace benchcal::testing
