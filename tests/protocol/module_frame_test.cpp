/*
 * Checks module frame text. FillChecksum recomputes the last byte of a "~"-separated command, and
 * WireFrame turns the result into 0x02, the digits and CR. ReplyText reads a received frame back
 * into "~" pairs. CheckReply validates a reply against the command that was sent and returns the
 * reply's data digits or the message for the first check that failed.
 */
#include <gtest/gtest.h>

#include "fake_module.h"
#include "protocol/module_frame.h"

namespace benchcal {
namespace {

// One row: the template, its checksummed text, and the digits sent between 0x02 and CR.
struct WireCase {
    const char* command;
    const char* checksummed;
    const char* digits;
};

class WireFrameTest : public ::testing::TestWithParam<WireCase> {};

// The checksum brings the byte sum to 0 modulo 0x100. For example, 23+22+02+18+01 = 0x60, so the
// checksum is 0x100 − 0x60 = A0.
TEST_P(WireFrameTest, ChecksumIsRecomputedWhateverTheTemplateHolds) {
    const WireCase& c = GetParam();
    const std::string checksummed = FillChecksum(c.command);
    EXPECT_EQ(checksummed, c.checksummed);
    EXPECT_EQ(WireFrame(checksummed), std::string("\x02") + c.digits + "\r");
}

// The last byte is replaced whether it holds "ck", the right value or a stale FF.
INSTANTIATE_TEST_SUITE_P(
    Templates, WireFrameTest,
    ::testing::Values(WireCase{"~23~22~02~18~01~ck", "~23~22~02~18~01~A0", "2322021801A0"},
                      WireCase{"~23~20~02~18~01~A2", "~23~20~02~18~01~A2", "2320021801A2"},
                      WireCase{"~23~20~02~18~01~FF", "~23~20~02~18~01~A2", "2320021801A2"},
                      WireCase{"~23~20~02~18~01~ck", "~23~20~02~18~01~A2", "2320021801A2"},
                      // 23+20+03+18+01+A1 = 0x100: the checksum is "00".
                      WireCase{"~23~20~03~18~01~A1~ck", "~23~20~03~18~01~A1~00", "2320031801A100"},
                      WireCase{"~23~02~04~18~09~00~1A~ck", "~23~02~04~18~09~00~1A~9C",
                               "230204180900" "1A9C"}));

// Empty or blank text, a frame too short, the unfilled "aabb" placeholder, a trailing "~", a wrong
// lead character and a non-hex digit are all refused.
TEST(FillChecksum, RefusesTextsThatAreNoFrame) {
    for (const char* text : {"", "   ", "~23~20~02~18", "~23~02~04~18~09~aabb~ck",
                             "~23~20~02~18~01~A2~", "#23~20~02~18~01~A2", "~23~2G~02~18~01~ck"})
        EXPECT_EQ(FillChecksum(text), "") << text;
}

// The frame bytes are stripped; an odd final digit stays as a one-digit group, and an empty frame
// gives "".
TEST(ReplyText, DropsTheFrameBytesAndRegroupsThePairs) {
    EXPECT_EQ(ReplyText("\x02" "2320021801A2\r"), "~23~20~02~18~01~A2");
    EXPECT_EQ(ReplyText("\x02" "123\r"), "~12~3");
    EXPECT_EQ(ReplyText("\x02\r"), "");
}

// A reply to "~23~20~02~18~07~9C" with the given header and data.
std::string Reply(const std::string& text) { return FillChecksum(text); }

// The data runs between the type byte and the checksum. The sum 0x1CF has low byte CF, so the
// checksum 31 is correct.
TEST(CheckReply, ReturnsTheDataDigitsOfAValidReply) {
    EXPECT_EQ(CheckReply("~23~20~02~18~07~9C", "~23~20~05~18~07~00~8D~DB~31"), "008DDB");
    // A reply with length 02 carries no data, so a valid reply yields "".
    EXPECT_EQ(CheckReply("~23~20~03~18~04~01~9F", Reply("~23~20~02~18~04~ck")), "");
    // The address is not compared with the command's.
    EXPECT_EQ(CheckReply("~23~20~02~18~07~9C", Reply("~23~55~03~18~07~2A~ck")), "2A");
}

struct BadReply {
    const char* reply;
    const char* error;
};

class CheckReplyErrors : public ::testing::TestWithParam<BadReply> {};

// Length is checked before the checksum: the length 09 row carries a checksum that is wrong for
// its length, yet it reports Length.
TEST_P(CheckReplyErrors, NameTheFirstFailingCheck) {
    EXPECT_EQ(CheckReply("~23~20~02~18~07~9C", GetParam().reply), GetParam().error);
}

// The last two rows are cut short, so the check they fail reports an empty received value.
INSTANTIATE_TEST_SUITE_P(
    Replies, CheckReplyErrors,
    ::testing::Values(
        BadReply{"~24~20~03~18~07~2A~ck", "Error! Start char # (received $)"},
        // Right checksum, group 10 where 18 was sent.
        BadReply{"~23~20~03~10~07~2A~79", "Error! Group (sent 18) (received 10)"},
        BadReply{"~23~20~03~18~08~2A~70", "Error! Type of Command (sent 07) (received 08)"},
        BadReply{"~23~20~05~18~07~00~8D~DB~32", "Error! Checksum is = 31, received is = 32)"},
        BadReply{"~23~20~05~18~07~00~8D~DB~zz", "Error! Checksum is = 31, received is = zz)"},
        // A length below 2, and data that runs past the reply.
        BadReply{"~23~20~01~18~07~9D", "Error! Length (received 01)"},
        BadReply{"~23~20~09~18~07~00~8D~DB~31", "Error! Length (received 09)"},
        BadReply{"~23~20~zz~18~07~00~8D~DB~31", "Error! Length (received zz)"},
        BadReply{"~23~20~03~18~07~g1~00", "Error! Not a hexadecimal byte (received g1)"},
        BadReply{"~2", "Error! Start char # (received )"},
        BadReply{"~23~20", "Error! Group (sent 18) (received )"}));

}  // namespace
}  // namespace benchcal
