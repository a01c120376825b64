/*
 * Tests build board frames, parse read replies, match a reply to its request, count the bytes
 * still awaited and read fields out of a reply. As the expected bytes show, a frame is 0x21, 0x00,
 * a length byte counting the payload, the payload, then the payload's byte sum in two bytes, high
 * byte first. Read payloads start with 0x45 and write payloads with 0x35, followed by an item
 * count and the items. Most failure cases change one byte of a well-formed frame, so each framing
 * check is met on its own.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "protocol/board_frame.h"

namespace benchcal {
namespace {

// Each int is cast to char, so values from 128 to 255 keep their low eight bits as raw bytes.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

TEST(BoardFrames, ReadFrameCarriesTheSumOfThePayload) {
    // Worked: the payload 45 01 7F 0D gives length 4, and 0x45 + 0x01 + 0x7F + 0x0D = 0xD2 goes
    // out as 00 D2.
    EXPECT_EQ(HexBytes(BuildReadFrame(127, 13)), "21 00 04 45 01 7F 0D 00 D2");
}

TEST(BoardFrames, WriteFrameSendsTheLastSizeBytesOfTheValue) {
    // -150 as uint32 is 0xFFFFFF6A, and size 3 keeps its last three bytes FF FF 6A. The payload
    // sum, 0x412, goes out as 04 12.
    EXPECT_EQ(HexBytes(BuildWriteFrame({127, 13, 4, 0})), "21 00 09 35 01 7F 0D 04 00 00 00 00 00 C6");
    EXPECT_EQ(HexBytes(BuildWriteFrame({127, 241, 1, 0x55})), "21 00 06 35 01 7F F1 01 55 01 FC");
    // A pressure offset of -1.50 kPa as a 3-byte two's complement value.
    EXPECT_EQ(HexBytes(BuildWriteFrame({127, 242, 3, static_cast<std::uint32_t>(-150)})),
              "21 00 08 35 01 7F F2 03 FF FF 6A 04 12");
}

TEST(BoardFrames, WriteFrameLengthCountsEveryItem) {
    const BoardWriteItem items[] = {{1, 2, 1, 0xAB}, {3, 4, 4, 0x01020304}};
    const std::string frame = BuildWriteFrame(items);
    // Each write item takes its size plus 3 bytes. The length byte adds 2 for the 0x35 mark and
    // the count, and the frame adds 5 more for the header and the sum.
    ASSERT_EQ(frame.size(), 2u + (1 + 3) + (4 + 3) + 5);
    EXPECT_EQ(static_cast<unsigned char>(frame[2]), 2 + (1 + 3) + (4 + 3));
}

TEST(BoardFrames, StringWritePadsOrCutsTheText) {
    // Nine characters are padded with spaces to a size of 12, and cut to a size of 8.
    EXPECT_EQ(BuildStringWriteFrame(134, 112, 12, "712001234"),
              BoardFrame(Bytes({0x35, 0x01, 134, 112, 12}) + "712001234   "));
    EXPECT_EQ(BuildStringWriteFrame(134, 113, 8, "123120199"),
              BoardFrame(Bytes({0x35, 0x01, 134, 113, 8}) + "12312019"));
}

TEST(BoardFrames, RefuseWhatNoFrameCanCarry) {
    // An object above 255, a negative index, a size of 0 or 5, or a string size of 251 (payload 5
    // + 251 = 256, one more than the length byte holds) all give an empty frame. A 256-byte
    // payload given to BoardFrame does the same.
    EXPECT_EQ(BuildReadFrame(256, 1), "");
    EXPECT_EQ(BuildReadFrame(1, -1), "");
    EXPECT_EQ(BuildWriteFrame({127, 13, 5, 0}), "");
    EXPECT_EQ(BuildWriteFrame({127, 13, 0, 0}), "");
    EXPECT_EQ(BuildStringWriteFrame(134, 112, 251, "x"), "");
    EXPECT_EQ(BoardFrame(std::string(256, 'x')), "");
}

// A whole frame with one byte changed: index counts from the frame's start,
// or from its end when negative.
std::string Altered(std::string frame, int index, int delta) {
    // A negative index counts back from the end: -1 is the low sum byte and -2 the high one. Index
    // 0 is the 0x21 mark and 2 the length byte.
    const auto at = static_cast<std::size_t>(index < 0 ? static_cast<int>(frame.size()) + index : index);
    frame[at] = static_cast<char>(frame[at] + delta);
    return frame;
}

// Both replies are framed by BoardFrame, so the sum and length are right and only an Altered byte
// spoils them.
const std::string kSerialReply = BoardFrame(Bytes({0x45, 1, 134, 112, 12}) + "712001234   ");
const std::string kDateReply = BoardFrame(Bytes({0x45, 1, 134, 113, 8}) + "12312019");

struct ParseCase {
    const char* name;
    std::string reply;
    std::string text;
};
// Test listings name the case, not its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseBoardReplyTest : public ::testing::TestWithParam<ParseCase> {};

// ParseBoardReply gives the text of the reply's last item, and an empty string for anything that
// is not a whole, consistent read reply.
TEST_P(ParseBoardReplyTest, GivesTheLastItemsText) {
    EXPECT_EQ(ParseBoardReply(GetParam().reply), GetParam().text);
}

// String items come back as their bytes with zero bytes dropped. Number items read unsigned and
// big-endian after one space, so FF FF 6A prints as 16777066, not -150, and a size of 0 prints "
// 0". Item 127/13 and a number wider than 4 bytes give nothing, and so does every framing fault
// below. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Replies, ParseBoardReplyTest,
    ::testing::Values(
        ParseCase{"serial", kSerialReply, "712001234   "},
        ParseCase{"zerosSkipped", BoardFrame(Bytes({0x45, 1, 134, 113, 8}) + std::string("1231\0\0""19", 8)),
                  "123119"},
        ParseCase{"offset", BoardFrame(Bytes({0x45, 1, 127, 242, 3, 0x00, 0x00, 0xF0})), " 240"},
        ParseCase{"unsigned", BoardFrame(Bytes({0x45, 1, 127, 242, 3, 0xFF, 0xFF, 0x6A})), " 16777066"},
        ParseCase{"sizeZero", BoardFrame(Bytes({0x45, 1, 127, 6, 0})), " 0"},
        ParseCase{"lastItem",
                  BoardFrame(Bytes({0x45, 2, 127, 6, 2, 0x27, 0x90, 134, 114, 3}) + "ABC"), "ABC"},
        ParseCase{"unknownItem", BoardFrame(Bytes({0x45, 1, 127, 13, 4, 0, 0, 0, 9})), ""},
        ParseCase{"numberTooWide", BoardFrame(Bytes({0x45, 1, 127, 6, 5, 1, 2, 3, 4, 5})), ""},
        ParseCase{"notARead", std::string(kWriteAcknowledge), ""},
        ParseCase{"blank", "   ", ""},
        ParseCase{"empty", "", ""},
        // Whatever does not hold together is no reply, never a value.
        ParseCase{"wrongSum", Altered(kSerialReply, -1, 1), ""},
        ParseCase{"wrongSumHighByte", Altered(kSerialReply, -2, 1), ""},
        ParseCase{"wrongMark", Altered(kSerialReply, 0, 1), ""},
        ParseCase{"lengthLargerThanArrived", Altered(kSerialReply, 2, 1), ""},
        ParseCase{"lengthSmallerThanArrived", Altered(kSerialReply, 2, -1), ""},
        ParseCase{"bytesBehindTheFrame", kSerialReply + "7", ""},
        ParseCase{"headerClaimsTwoHundred", Bytes({0x21, 0, 200, 0x45, 1, 134, 113, 8}) + "\b061", ""},
        ParseCase{"truncated", Bytes({0x21, 0, 0x10, 0x45, 1, 134, 112, 12, 'A', 'B', 'C', 'D'}), ""},
        ParseCase{"moreItemsCountedThanSent", BoardFrame(Bytes({0x45, 2, 134, 113, 8}) + "12312019"), ""},
        ParseCase{"itemLongerThanThePayload", BoardFrame(Bytes({0x45, 1, 134, 113, 9}) + "12312019"), ""},
        ParseCase{"bytesBehindTheItems", BoardFrame(Bytes({0x45, 1, 134, 113, 8}) + "123120199"), ""},
        ParseCase{"garbage", "\x7F\x80garbage\xFF\r", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    std::string request;
    std::string reply;
    bool answers;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class AnswersBoardRequestTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswersBoardRequestTest, TakesOnlyAWholeFrameAboutWhatWasAsked) {
    EXPECT_EQ(AnswersBoardRequest(GetParam().request, GetParam().reply), GetParam().answers);
}

// kDateRead asks for item 134/113; kOffsetWrite writes three bytes to item 127/242.
const std::string kDateRead = BuildReadFrame(134, 113);
const std::string kOffsetWrite = BuildWriteFrame({127, 242, 3, 0x0000F0});

// A read is answered only by a sound read reply holding exactly one item with the same object and
// index. A write is answered only by the exact write acknowledge.
INSTANTIATE_TEST_SUITE_P(
    Replies, AnswersBoardRequestTest,
    ::testing::Values(
        AnswerCase{"dateForDate", kDateRead, kDateReply, true},
        AnswerCase{"serialForDate", kDateRead, kSerialReply, false},
        AnswerCase{"otherObject", kDateRead, BoardFrame(Bytes({0x45, 1, 127, 113, 2, 0x27, 0x90})), false},
        AnswerCase{"twoItemsForOne", kDateRead,
                   BoardFrame(Bytes({0x45, 2, 134, 113, 8}) + "12312019" + Bytes({134, 112, 0})), false},
        AnswerCase{"noItems", kDateRead, BoardFrame(Bytes({0x45, 0})), false},
        AnswerCase{"acknowledgeForRead", kDateRead, std::string(kWriteAcknowledge), false},
        AnswerCase{"wrongSum", kDateRead, Altered(kDateReply, -1, 1), false},
        AnswerCase{"lengthLarger", kDateRead, Altered(kDateReply, 2, 1), false},
        AnswerCase{"lengthSmaller", kDateRead, Altered(kDateReply, 2, -1), false},
        AnswerCase{"garbage", kDateRead, "abc", false},
        AnswerCase{"acknowledgeForWrite", kOffsetWrite, std::string(kWriteAcknowledge), true},
        AnswerCase{"readReplyForWrite", kOffsetWrite, BoardFrame(Bytes({0x45, 1, 127, 242, 3, 0, 0, 0xF0})), false},
        AnswerCase{"corruptAcknowledge", kOffsetWrite, Altered(std::string(kWriteAcknowledge), -1, 1), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Until three header bytes have arrived, the remainder counts the missing ones. After that it is
// the length byte plus 2 sum bytes, less the payload already received. kDateReply carries 13
// payload bytes, so after its header 13 + 2 remain. A start other than 0x21 0x00 gives 0, so the
// reader stops waiting.
TEST(BoardFrameRemainder, CountsTheHeaderThenWhatItsLengthAnnounces) {
    const struct {
        std::string received;
        std::size_t remainder;
    } cases[] = {
        {"", 3},
        {Bytes({0x21}), 2},
        {Bytes({0x21, 0x00}), 1},
        {kDateReply.substr(0, 3), 13 + 2},
        {kDateReply.substr(0, kDateReply.size() - 1), 1},
        {kDateReply, 0},
        {kDateReply + "x", 0},
        // A start that is no board frame: nothing behind it is worth a wait.
        {Bytes({0x22}), 0},
        {Bytes({0x21, 0x01}), 0},
        {"abc", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoardFrameRemainder(c.received), c.remainder) << HexBytes(c.received);
}

// Positions count from 1 over the whole frame, header included. This frame is 3 + 9 + 2 = 14
// bytes, so byte 8 is the size 4 and bytes 9 to 12 are the value. Position 0, position 15, a width
// of 5, or four bytes from 12 that run past byte 14 all give nullopt.
TEST(BoardReplyReaders, ReadBytesByTheirOneBasedPositions) {
    // Total runs: bytes 9 to 12 of the read reply.
    const std::string runs = BoardFrame(Bytes({0x45, 1, 127, 13, 4, 0x00, 0x01, 0x02, 0x03}));
    EXPECT_EQ(ReplyUnsigned(runs, 9, 4), 0x00010203u);
    EXPECT_EQ(ReplyByte(runs, 8), 4);
    EXPECT_EQ(ReplyByte(runs, 0), std::nullopt);
    EXPECT_EQ(ReplyByte(runs, 15), std::nullopt);
    EXPECT_EQ(ReplyUnsigned(runs, 12, 4), std::nullopt);
    EXPECT_EQ(ReplyUnsigned(runs, 9, 5), std::nullopt);
    // This string carries no sum bytes, and ReplySigned still reads it. That reader takes
    // big-endian two's complement of the given width: FF FF 6A is -150, 80 00 00 00 is INT32_MIN
    // and 7F alone is 127.
    const std::string offset = Bytes({0x21, 0, 6, 0x45, 1, 127, 242, 3, 0xFF, 0xFF, 0x6A});
    EXPECT_EQ(ReplySigned(offset, 9, 3), -150);
    EXPECT_EQ(ReplySigned(Bytes({0x80, 0, 0, 0}), 1, 4), INT32_MIN);
    EXPECT_EQ(ReplySigned(Bytes({0x7F}), 1, 1), 127);
}

TEST(BoardReplyReaders, TheWriteAcknowledgeIsTheWholeReply) {
    // The payload 35 01 2A sums to 0x60, written as 00 60. One byte more or one byte less and the
    // reply is no acknowledge.
    EXPECT_TRUE(IsWriteAcknowledge(Bytes({0x21, 0x00, 0x03, 0x35, 0x01, 0x2A, 0x00, 0x60})));
    EXPECT_FALSE(IsWriteAcknowledge(Bytes({0x21, 0x00, 0x03, 0x35, 0x01, 0x2A, 0x00, 0x60, 0x99})));
    EXPECT_FALSE(IsWriteAcknowledge(Bytes({0x21, 0x00, 0x03, 0x35, 0x01, 0x2A, 0x00})));
}

}  // namespace
}  // namespace benchcal
