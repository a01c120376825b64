// The auxiliary modules' command sets on the wire: each operation's frame
// for the module index and channel it addresses, the table blocks, and the
// writes that a module must confirm by reading back.
#include <gtest/gtest.h>

#include <functional>

#include "auxiliary/ExtPressureModule.h"
#include "auxiliary/ExtTempFunctions.h"
#include "auxiliary/GCAOIGlb.h"
#include "fake_peer.h"
#include "protocol/encoding.h"

namespace benchcal {
namespace {

using testing::PeerSession;

constexpr int kAuxP = 0x54, kAuxP2 = 0x55, kAuxT = 0x50, kAuxT2 = 0x51, kAoi = 0x74;

struct AuxPeer : ::testing::Test {
    void SetUp() override {
        for (int address : {kAuxP, kAuxP2, kAuxT, kAuxT2, kAoi})
            s.peer.Plug(address, "AUX MODULE");
        // The pressure channels' tables; the peer keeps blocks by group and
        // type, so group 20 stays free for the temperature curves.
        for (int group : {0x24, 0x28})
            s.peer.TablePair(group, 0x19, 0x1A);
    }
    // The command texts a module received, "~"-separated with the checksum.
    const std::vector<std::string>& Received(int address) { return s.peer.At(address)->Commands(); }
    PeerSession s;
};

// One operation and the first frame it sends.
struct FrameCase {
    const char* name;
    int address;
    std::function<int(Instrument&)> run;
    std::string frame;
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class Frames : public AuxPeer, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(Frames, FirstFrameAsTheModuleReceivesIt) {
    const FrameCase& c = GetParam();
    c.run(s.gc);
    ASSERT_FALSE(Received(c.address).empty());
    EXPECT_EQ(Received(c.address).front(), c.frame);
}

int ReadOf(const ChannelCommandSet& set, Instrument& gc, ChannelOp op, int index, int channel) {
    float value = 0;
    return set.Read(gc, op, index, channel, value);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, Frames,
    ::testing::Values(
        FrameCase{"AuxPressureSetpoint200", kAuxP,
                  [](Instrument& gc) { return AuxPressureCommands().Write(gc, ChannelOp::WriteSetpoint, 0, 0, 200); },
                  "~23~54~05~20~02~00~4E~20~F4"},
        FrameCase{"AuxPressureSecondModuleThirdChannel", kAuxP2,
                  [](Instrument& gc) { return ReadOf(AuxPressureCommands(), gc, ChannelOp::ReadActual, 1, 2); },
                  "~23~55~02~28~07~57"},
        FrameCase{"AuxTemperature90", kAuxT,
                  [](Instrument& gc) { return AuxTemperatureCommands().Write(gc, ChannelOp::WriteSetpoint, 0, 0, 90); },
                  "~23~50~05~18~02~00~8D~DB~06"},
        FrameCase{"AuxTemperatureSecondChannelSetpoint", kAuxT,
                  [](Instrument& gc) { return ReadOf(AuxTemperatureCommands(), gc, ChannelOp::ReadSetpoint, 0, 1); },
                  "~23~50~02~20~01~6A"},
        FrameCase{"AuxTemperatureCurveOfSecondModule", kAuxT2,
                  [](Instrument& gc) {
                      float value = 0;
                      return ReadTempCurveA(gc, 1, 1, value);
                  },
                  "~23~51~02~20~19~51"},
        FrameCase{"AoiFiveVoltsOnFourthOutput", kAoi,
                  [](Instrument& gc) { return WriteDacOutput(gc, 3, 5); }, "~23~74~06~2C~04~40~A0~00~00~53"},
        FrameCase{"AoiStartOutOn", kAoi, [](Instrument& gc) { return WriteStartOut(gc, 1); },
                  "~23~74~03~30~06~01~2F"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuxPeer, ReadActualGoesOutAsOneFrameOfDigits) {
    float value = 0;
    ASSERT_EQ(AuxPressureCommands().Read(s.gc, ChannelOp::ReadActual, 0, 1, value), 0);
    ASSERT_FALSE(s.link.Sent().empty());
    EXPECT_EQ(s.link.Sent().back(), "\x02" "23540224075C" "\r");
}

TEST_F(AuxPeer, TableBlocksReadSixDigitsAnEntry) {
    std::string block = "00012345" "0000FF";
    for (int i = 2; i < kTableBlock; ++i)
        block += "000000";
    // What the module holds in block 0 of channel 2 (group 28).
    CalibrationTable written{};
    written[0] = 74565;
    written[1] = 255;
    ASSERT_EQ(WriteAuxPressureCalTable(s.gc, 0, 2, written), 0);
    const auto& sent = s.peer.Sent();
    const auto first = std::find_if(sent.begin(), sent.end(), [](const auto& c) { return c.type == 0x1A; });
    ASSERT_NE(first, sent.end());
    EXPECT_EQ(first->group, 0x28);
    EXPECT_EQ(first->data, block);

    CalibrationTable read{};
    ASSERT_EQ(ReadAuxPressureCalTable(s.gc, 0, 2, read), 0);
    EXPECT_EQ(read[0], 74565.0f);
    EXPECT_EQ(read[1], 255.0f);
    EXPECT_EQ(s.session.StatusText, "") << "the block progress leaves the status as it was";
}

// The curve parameters are confirmed by reading them back: a two-byte value
// of 0x8000 or more reads back negative and never confirms.
TEST_F(AuxPeer, CurveWritesConfirmOnlyWhatReadsBackTheSame) {
    s.session.RetryCount = 3;
    EXPECT_EQ(WriteTempCurveA(s.gc, 0, 1, 14050), 0);
    EXPECT_EQ(WriteTempCurveB(s.gc, 0, 1, 655360), 0);
    float b = 0;
    ASSERT_EQ(ReadTempCurveB(s.gc, 0, 1, b), 0);
    EXPECT_EQ(b, 655360.0f);
    s.peer.ClearSent();
    EXPECT_EQ(WriteTempCurveA(s.gc, 0, 0, 40000), -1);
    int writes = 0;
    for (const auto& c : s.peer.Sent())
        writes += c.group == 0x18 && c.type == 0x1A;
    EXPECT_EQ(writes, 3) << "every round";
}

// An output is written once; a module that keeps another voltage fails the
// write without a second attempt.
TEST_F(AuxPeer, OutputWriteIsOneAttemptConfirmedByTheVoltageReadBack) {
    s.session.RetryCount = 5;
    EXPECT_EQ(WriteDacOutput(s.gc, 2, 2.5), 0);
    float volts = 0;
    ASSERT_EQ(ReadDacOutput(s.gc, 2, volts), 0);
    EXPECT_EQ(volts, 2.5f);

    s.peer.At(kAoi)->OnWrite([](const std::string&) { return std::string("40000000"); });
    s.peer.ClearSent();
    EXPECT_EQ(WriteDacOutput(s.gc, 1, 0.2), -1);
    int writes = 0;
    for (const auto& c : s.peer.Sent())
        writes += c.type == 0x04;
    EXPECT_EQ(writes, 1);
}

// Driving one output sets it and holds the other three at 0 V, in channel
// order; a failed write leaves the rest unwritten.
TEST_F(AuxPeer, DrivingAnOutputZeroesTheOthers) {
    ASSERT_EQ(DriveDacOutput(s.gc, 1, 5), 0);
    std::vector<std::pair<int, std::string>> writes;
    for (const auto& c : s.peer.Sent())
        if (c.type == 0x04)
            writes.emplace_back(c.group, c.data);
    EXPECT_EQ(writes, (std::vector<std::pair<int, std::string>>{
                          {0x20, "00000000"}, {0x24, "40A00000"}, {0x28, "00000000"}, {0x2C, "00000000"}}));

    s.peer.Unplug(kAoi);
    s.session.RetryCount = 1;
    s.peer.ClearSent();
    EXPECT_EQ(DriveDacOutput(s.gc, 3, 1), -1);
    EXPECT_EQ(s.peer.Sent().size(), 1u) << "nothing after the first failure";
}

}  // namespace
}  // namespace benchcal
