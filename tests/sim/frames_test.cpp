/*
 * Checks the shared frame helpers: the module checksum, parsing a module frame from hex digits,
 * the module reply written between STX and CR, and the board frame with its two-byte sum. It also
 * checks a splitter that pulls both kinds of frame out of one byte stream, fed in pieces of any
 * size.
 */
#include "sim/frames.h"

#include <gtest/gtest.h>

namespace benchcal::sim {
namespace {

TEST(ModuleFrames, ChecksumMakesTheByteSumZero) {
    // The checksum is the byte that brings the sum to zero modulo 256: 0x23 + 0x22 + 0x02 + 0x18 +
    // 0x01 = 0x60, and 0x100 - 0x60 = 0xA0.
    EXPECT_EQ(ModuleChecksum({0x23, 0x22, 0x02, 0x18, 0x01}), 0xA0);
    EXPECT_EQ(ModuleChecksum({0x23, 0x20, 0x02, 0x18, 0x01}), 0xA2);
    EXPECT_EQ(ModuleChecksum({0x23, 0x20, 0x02, 0x18, 0x01, 0xA2}), 0x00);
}

TEST(ModuleFrames, ParsesAWholeFrameAndRefusesBrokenOnes) {
    // Reads as 23, address 20, length 04 (group, type and two data bytes), group 18, type 09, data
    // 01 02 and checksum 95.
    const auto frame = ParseModuleFrame("2320041809010295");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->address, 0x20);
    EXPECT_EQ(frame->group, 0x18);
    EXPECT_EQ(frame->type, 0x09);
    EXPECT_EQ(frame->data, (Bytes{0x01, 0x02}));

    const char* broken[] = {
        "2320041809010296",  // checksum off by one
        "2320051809010294",  // length byte says three data bytes
        "232004180901029",   // odd digit count
        "2420041809010294",  // no "#"
        "2320041809010G95",  // not hexadecimal
    };
    for (const char* digits : broken)
        EXPECT_FALSE(ParseModuleFrame(digits)) << digits;
}

TEST(ModuleFrames, ReplyTravelsBetweenStxAndCr) {
    EXPECT_EQ(BuildModuleReply({0x20, 0x18, 0x01, {}}), "\x02" "2320021801A2\r");
    // With 1 as the second argument, the checksum byte comes out one higher.
    EXPECT_EQ(BuildModuleReply({0x20, 0x18, 0x01, {}}, 1), "\x02" "2320021801A3\r");
}

TEST(BoardFrames, SumOfThePayloadHighByteFirst) {
    // The frame is 0x21, the payload length in two bytes, the payload, then its sum 0x45 + 0x01 +
    // 0x7F + 0x0D = 0xD2, sent as 0x00 0xD2.
    const std::string frame = BuildBoardFrame({0x45, 0x01, 0x7F, 0x0D});
    EXPECT_EQ(frame, std::string("\x21\x00\x04\x45\x01\x7F\x0D\x00\xD2", 9));
}

TEST(FrameSplitter, SeparatesInterleavedFramesAcrossReads) {
    FrameSplitter splitter;
    // Explicit lengths are needed because the board frame holds a zero byte. The junk before the
    // STX must not produce a frame.
    const std::string stream = std::string("junk\x02" "2320021801A2\r", 18) +
                               std::string("\x21\x00\x04\x45\x01\x7F\x0D\x00\xD2", 9);
    std::vector<FrameSplitter::Frame> frames;
    for (char c : stream)  // one byte at a time, as OutputByte sends them
        for (auto& f : splitter.Feed(std::string_view(&c, 1)))
            frames.push_back(f);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FALSE(frames[0].board);
    EXPECT_EQ(frames[0].bytes, "2320021801A2");
    EXPECT_TRUE(frames[1].board);
    EXPECT_TRUE(frames[1].checksumOk);
    EXPECT_EQ(frames[1].bytes, std::string("\x45\x01\x7F\x0D", 4));

    // The same board frame with a sum one too high still comes out, flagged as bad.
    const auto bad = splitter.Feed(std::string("\x21\x00\x04\x45\x01\x7F\x0D\x00\xD3", 9));
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_FALSE(bad[0].checksumOk);
}

TEST(FrameSplitter, ResetDropsAHalfFrame) {
    FrameSplitter splitter;
    // With no CR yet the frame stays open, so nothing is returned.
    EXPECT_TRUE(splitter.Feed("\x02" "23200218").empty());
    EXPECT_TRUE(splitter.InsideFrame());
    splitter.Reset();
    // After Reset the rest of the frame has no STX, so it yields nothing.
    EXPECT_TRUE(splitter.Feed("01A2\r").empty());
}

}  // namespace
}  // namespace benchcal::sim
