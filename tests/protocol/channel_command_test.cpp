// Query, write-and-verify and table transfers against a fake module.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_module.h"
#include "protocol/channel_command.h"
#include "protocol/encoding.h"
#include "protocol/instrument.h"
#include "scripted_link.h"
#include "support/test_session.h"

namespace benchcal {
namespace {

using testing::FakeModule;
using testing::ScriptedLink;
namespace rf = reply_format;

// A detector-like set: gas channels through the "2x" slot, a heater.
constexpr ChannelCommand kRows[] = {
    {ChannelOp::ReadSetpoint, 0, "~23~02~02~2x~01~ck", rf::kLongHundredths},
    {ChannelOp::WriteSetpoint, 0, "~23~02~05~2x~02~aabbcc~ck", 0, encodings::kHundredths,
     WriteCheck::SetAndVerify, 200, ChannelOp::ReadSetpoint},
    {ChannelOp::ReadSetpoint, 4, "~23~02~02~18~01~ck", rf::kCentiKelvin},
    {ChannelOp::WriteSetpoint, 4, "~23~02~05~18~02~aabbcc~ck", 0, encodings::kKelvinHundredths,
     WriteCheck::SetAndVerify, 200, ChannelOp::ReadSetpoint},
    {ChannelOp::ReadHeaterOffset, 0, "~23~02~02~18~08~ck", rf::kHundredths},
    {ChannelOp::WriteHeaterOffset, 0, "~23~02~04~18~09~aabb~ck", 0, encodings::kSignedHundredths,
     WriteCheck::SingleAttempt, 100, ChannelOp::ReadHeaterOffset},
    {ChannelOp::ReadParamA, 0, "~23~02~02~18~1F~ck", rf::kWhole},
    {ChannelOp::WriteParamA, 0, "~23~02~05~18~20~aabbcc~ck", 0, encodings::kSignedInteger24,
     WriteCheck::SetAndVerify, 200, ChannelOp::ReadParamA, 0, SameFloor24},
    {ChannelOp::ReadCalTable, 0, "~23~02~03~2x~17~0x~ck", 0, {}, WriteCheck::StatusOnly, 0,
     ChannelOp::ReadCalTable, 0, SameSingle, 2},
    {ChannelOp::WriteCalTable, 0, "~23~02~23~2x~18~0X~1111~ck", 0, {}, WriteCheck::StatusOnly, 0,
     ChannelOp::ReadCalTable, 0, SameSingle, 2},
};
constexpr ChannelCommandSet kSet{kRows};

class ChannelCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.session.CommOpen = true;
        link.Respond([this](const std::string& sent) { return module.Answer(sent); });
    }
    const std::vector<std::string>& Commands() const { return module.Commands(); }

    testing::TestSession t;
    ScriptedLink link{t.clock};
    Instrument gc{t.session, link};
    FakeModule module;
};

TEST_F(ChannelCommandTest, QueryAddressesChannelAndSide) {
    module.Set(0x28, 0x01, "009C40");
    float value = 0;
    EXPECT_EQ(kSet.Read(gc, ChannelOp::ReadSetpoint, 1, 2, value), 0);
    EXPECT_EQ(value, 400.0f);
    EXPECT_EQ(t.session.ReplyFormat, rf::kLongHundredths);
    // 23+03+02+28+01 = 0x51: the checksum covers the changed address.
    EXPECT_EQ(Commands(), std::vector<std::string>{"~23~03~02~28~01~AF"});
}

TEST_F(ChannelCommandTest, FailedQueryLeavesTheValue) {
    module.Silence(0x20, 0x01);
    float value = 3;
    EXPECT_EQ(kSet.Read(gc, ChannelOp::ReadSetpoint, 0, 1, value), -1);
    EXPECT_EQ(value, 3.0f);
}

TEST_F(ChannelCommandTest, SetAndVerifyOneRoundWhenTheValueReadsBack) {
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteSetpoint, 0, 1, 12.34), 0);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"~23~02~05~20~02~00~04~D2~DE", "~23~02~02~20~01~B8"}));
}

TEST_F(ChannelCommandTest, HeaterSetpointTravelsInKelvinHundredths) {
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteSetpoint, 0, 4, 90), 0);
    EXPECT_EQ(Commands()[0].substr(15, 9), "~00~8D~DB");
}

TEST_F(ChannelCommandTest, SetAndVerifyNeverVerifiesWhatTheFieldCannotCarry) {
    // The module keeps whole hundredths: 12.345 comes back as 12.34.
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteSetpoint, 0, 1, 12.345), -1);
    EXPECT_EQ(Commands().size(), 2u * 5);
    EXPECT_EQ(t.clock.ElapsedMs(), 5 * 200);
}

TEST_F(ChannelCommandTest, OverflowShowsItsMessageEveryRoundAndSendsNoWrite) {
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteSetpoint, 0, 1, 200000), -1);
    EXPECT_EQ(t.op.MessageTexts().size(), 5u);
    for (const std::string& command : Commands())
        EXPECT_EQ(command.substr(12, 3), "~01");  // reads only
}

TEST_F(ChannelCommandTest, HeaterOffsetIsOneAttempt) {
    module.PairWrite(0x18, 0x09, 0x08);
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteHeaterOffset, 0, 0, -0.5), 0);
    EXPECT_EQ(Commands()[0].substr(15, 6), "~FF~CE");
    module.OnWrite([](const std::string&) { return "0000"; });
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteHeaterOffset, 0, 0, -0.5), -1);
    EXPECT_EQ(Commands().size(), 4u);
}

TEST_F(ChannelCommandTest, SignedTwentyFourBitFieldVerifiesAgainstIntOfTheValue) {
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteParamA, 0, 0, -12.7), 0);
    EXPECT_EQ(Commands()[0].substr(15, 9), "~FF~FF~F3");
}

TEST_F(ChannelCommandTest, UnknownOperationFailsWithoutATransaction) {
    float value = 0;
    EXPECT_EQ(kSet.Read(gc, ChannelOp::ReadActual, 0, 1, value), -1);
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteOnState, 0, 1, 1), -1);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ChannelCommandTest, TableUploadSendsSixteenBlocks) {
    CalibrationTable table{};
    for (int i = 0; i < kTableSize; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<float>(i * 100);
    EXPECT_EQ(kSet.WriteTable(gc, 0, 2, table), 0);
    ASSERT_EQ(Commands().size(), 16u);
    // Block 3 starts with its number, then entry 48 (4800 = 12C0).
    EXPECT_EQ(Commands()[3].substr(0, 27), "~23~02~23~28~18~03~12~C0~13");
    EXPECT_EQ(t.clock.ElapsedMs(), 16 * 200);
}

TEST_F(ChannelCommandTest, TableUploadStopsAtTheFirstFailedBlock) {
    // Block 7 stays silent; its number is the first data byte.
    link.Respond([this](const std::string& sent) {
        return sent.substr(11, 2) == "07" ? std::string() : module.Answer(sent);
    });
    EXPECT_EQ(kSet.WriteTable(gc, 0, 1, CalibrationTable{}), -1);
    EXPECT_EQ(Commands().size(), 7u);
}

TEST_F(ChannelCommandTest, TableReadKeepsTheBlocksThatAnswered) {
    std::string entries;
    for (int i = 0; i < kTableBlock; ++i)
        entries += "0102";
    module.Set(0x20, 0x17, "00" + entries);
    // Block 5 stays silent; its number is the request's data byte.
    link.Respond([this](const std::string& sent) {
        return sent.substr(11, 2) == "05" ? std::string() : module.Answer(sent);
    });
    CalibrationTable table{};
    table.fill(-1);
    EXPECT_EQ(kSet.ReadTable(gc, 0, 1, table), -1);
    EXPECT_EQ(std::count(table.begin(), table.end(), 258.0f), 240);
    EXPECT_EQ(table[5 * kTableBlock], -1.0f);
}

}  // namespace
}  // namespace benchcal
