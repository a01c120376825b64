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
    {.op = ChannelOp::ReadSetpoint, .type = 0x01, .replyFormat = rf::kLongHundredths},
    {.op = ChannelOp::WriteSetpoint, .type = 0x02, .data = Bytes(3), .encoding = encodings::kHundredths},
    {.op = ChannelOp::ReadSetpoint, .channel = 4, .group = 0x18, .type = 0x01, .replyFormat = rf::kCentiKelvin},
    {.op = ChannelOp::WriteSetpoint, .channel = 4, .group = 0x18, .type = 0x02, .data = Bytes(3),
     .encoding = encodings::kKelvinHundredths},
    {.op = ChannelOp::ReadHeaterOffset, .group = 0x18, .type = 0x08, .replyFormat = rf::kHundredths},
    {.op = ChannelOp::WriteHeaterOffset, .group = 0x18, .type = 0x09, .data = Bytes(2),
     .encoding = encodings::kSignedHundredths, .verify = {.check = WriteCheck::SingleAttempt, .pauseMs = 100}},
    {.op = ChannelOp::ReadParamA, .group = 0x18, .type = 0x1F, .replyFormat = rf::kWhole},
    {.op = ChannelOp::WriteParamA, .group = 0x18, .type = 0x20, .data = Bytes(3),
     .encoding = encodings::kSignedInteger24, .verify = {.matches = SameFloor24}},
    {.op = ChannelOp::ReadCalTable, .type = 0x17, .data = Bytes(1), .tableBytes = 2},
    {.op = ChannelOp::WriteCalTable, .type = 0x18, .data = Bytes(33), .verify = {.check = WriteCheck::StatusOnly},
     .tableBytes = 2},
};
// The set's base address is 0x02, and the side is added to it: side 1 sends to 0x03. As the frames
// show, the last byte is 0x100 minus the sum of the bytes before it: 0x100 - 0x51 = 0xAF.
constexpr ChannelCommandSet kSet{kRows, 0x02};

// Every text sent through the link goes to the FakeModule, which answers it and records it. A test
// can swap the responder to keep chosen requests away from the module.
class ChannelCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.session.CommOpen = true;
        link.Respond([this](const std::string& sent) { return module.Answer(sent); });
    }
    const std::vector<std::string>& Commands() const { return module.Commands(); }

    testing::TestSession t;
    // link is declared before gc, which takes it by reference, and both share the session clock,
    // so every pause shows in ElapsedMs.
    ScriptedLink link{t.clock};
    Instrument gc{t.session, link};
    FakeModule module;
};

TEST_F(ChannelCommandTest, QueryAddressesChannelAndSide) {
    // 0x009C40 = 40000 hundredths, read as 400 under the row's long-hundredths format. Read also
    // leaves that format in the session.
    module.Set(0x28, 0x01, "009C40");
    float value = 0;
    EXPECT_EQ(kSet.Read(gc, ChannelOp::ReadSetpoint, 1, 2, value), 0);
    EXPECT_EQ(value, 400.0f);
    EXPECT_EQ(t.session.ReplyFormat, rf::kLongHundredths);
    // 23+03+02+28+01 = 0x51: the checksum covers the changed address.
    EXPECT_EQ(Commands(), std::vector<std::string>{"~23~03~02~28~01~AF"});
}

TEST_F(ChannelCommandTest, FailedQueryLeavesTheValue) {
    // A silenced query returns -1, and the value keeps what it held before the call.
    module.Silence(0x20, 0x01);
    float value = 3;
    EXPECT_EQ(kSet.Read(gc, ChannelOp::ReadSetpoint, 0, 1, value), -1);
    EXPECT_EQ(value, 3.0f);
}

TEST_F(ChannelCommandTest, SetAndVerifyOneRoundWhenTheValueReadsBack) {
    // 12.34 goes out as 1234 = 00 04 D2 under length 05: group, type and three data bytes. One
    // read of type 01 follows, and it matches.
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteSetpoint, 0, 1, 12.34), 0);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"~23~02~05~20~02~00~04~D2~DE", "~23~02~02~20~01~B8"}));
}

TEST_F(ChannelCommandTest, HeaterSetpointTravelsInKelvinHundredths) {
    // 90 degrees becomes 363.15 K, or 36315 = 0x8DDB hundredths. Characters 15 to 23 are the three
    // data bytes.
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteSetpoint, 0, 4, 90), 0);
    EXPECT_EQ(Commands()[0].substr(15, 9), "~00~8D~DB");
}

TEST_F(ChannelCommandTest, SetAndVerifyNeverVerifiesWhatTheFieldCannotCarry) {
    // The module keeps whole hundredths: 12.345 comes back as 12.34.
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteSetpoint, 0, 1, 12.345), -1);
    // The read-back never matches, so all five rounds run a write and a read each, with a 200 ms
    // pause per round.
    EXPECT_EQ(Commands().size(), 2u * 5);
    EXPECT_EQ(t.clock.ElapsedMs(), 5 * 200);
}

TEST_F(ChannelCommandTest, OverflowShowsItsMessageEveryRoundAndSendsNoWrite) {
    // 200000 is 20000000 hundredths, more than three bytes can carry (16777215 at most). Each of
    // the five rounds shows a message and sends only the read, whose type field is 01.
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteSetpoint, 0, 1, 200000), -1);
    EXPECT_EQ(t.op.MessageTexts().size(), 5u);
    for (const std::string& command : Commands())
        EXPECT_EQ(command.substr(12, 3), "~01");  // reads only
}

TEST_F(ChannelCommandTest, HeaterOffsetIsOneAttempt) {
    // PairWrite makes a value written with type 0x09 read back under 0x08. -0.5 goes out as -50,
    // that is FF CE in two bytes.
    module.PairWrite(0x18, 0x09, 0x08);
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteHeaterOffset, 0, 0, -0.5), 0);
    EXPECT_EQ(Commands()[0].substr(15, 6), "~FF~CE");
    // Once the read-back stops matching, SingleAttempt allows no second round, so the failed write
    // adds just one write and one read, four commands in all.
    module.OnWrite([](const std::string&) { return "0000"; });
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteHeaterOffset, 0, 0, -0.5), -1);
    EXPECT_EQ(Commands().size(), 4u);
}

TEST_F(ChannelCommandTest, SignedTwentyFourBitFieldVerifiesAgainstIntOfTheValue) {
    // -12.7 goes out as FF FF F3, which is -13, and SameFloor24 accepts the read-back as matching.
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteParamA, 0, 0, -12.7), 0);
    EXPECT_EQ(Commands()[0].substr(15, 9), "~FF~FF~F3");
}

TEST_F(ChannelCommandTest, UnknownOperationFailsWithoutATransaction) {
    // Neither operation has a row in kSet, so both return -1 before any frame is built.
    float value = 0;
    EXPECT_EQ(kSet.Read(gc, ChannelOp::ReadActual, 0, 1, value), -1);
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteOnState, 0, 1, 1), -1);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ChannelCommandTest, TableUploadSendsSixteenBlocks) {
    // As the counts show, the table's 256 entries go in 16 blocks of 16. Block 3 therefore starts
    // at entry 48, and length 0x23 = 35 covers group, type, the block number and 32 entry bytes.
    CalibrationTable table{};
    for (int i = 0; i < kTableSize; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<float>(i * 100);
    EXPECT_EQ(kSet.WriteTable(gc, 0, 2, table), 0);
    ASSERT_EQ(Commands().size(), 16u);
    // Block 3 starts with its number, then entry 48 (4800 = 12C0).
    EXPECT_EQ(Commands()[3].substr(0, 27), "~23~02~23~28~18~03~12~C0~13");
    // Each block waits 200 ms, so the upload takes 16 × 200 ms.
    EXPECT_EQ(t.clock.ElapsedMs(), 16 * 200);
}

TEST_F(ChannelCommandTest, TableUploadStopsAtTheFirstFailedBlock) {
    // Block 7 stays silent; its number is the first data byte.
    link.Respond([this](const std::string& sent) {
        return sent.substr(11, 2) == "07" ? std::string() : module.Answer(sent);
    });
    EXPECT_EQ(kSet.WriteTable(gc, 0, 1, CalibrationTable{}), -1);
    // The silent block never reaches the module, which records only what it answers, so the seven
    // commands are blocks 0 to 6, and nothing follows block 7.
    EXPECT_EQ(Commands().size(), 7u);
}

TEST_F(ChannelCommandTest, TableReadKeepsTheBlocksThatAnswered) {
    std::string entries;
    for (int i = 0; i < kTableBlock; ++i)
        entries += "0102";
    // Every answered block fills its 16 entries with 0x0102 = 258.
    module.Set(0x20, 0x17, "00" + entries);
    // Block 5 stays silent; its number is the request's data byte.
    link.Respond([this](const std::string& sent) {
        return sent.substr(11, 2) == "05" ? std::string() : module.Answer(sent);
    });
    CalibrationTable table{};
    table.fill(-1);
    // The read reports -1 yet keeps the answered blocks: 256 - 16 = 240 entries read 258, and
    // block 5's entries stay at -1.
    EXPECT_EQ(kSet.ReadTable(gc, 0, 1, table), -1);
    EXPECT_EQ(std::count(table.begin(), table.end(), 258.0f), 240);
    EXPECT_EQ(table[5 * kTableBlock], -1.0f);
}

// An entry too wide for its field would go out cut to its low digits.
TEST_F(ChannelCommandTest, TableWithAnEntryTheFieldCannotCarryIsNotSent) {
    // Each block carries its number and 16 entries of 3 bytes, 49 data bytes in all.
    const Request threeBytes{.address = 0x20, .group = 0x20, .type = 0x1A, .data = Bytes(49)};
    CalibrationTable table{};
    // 16777216 is one past the largest three-byte value, and -1 is negative. Each is refused
    // before anything is sent, with one message apiece.
    for (float entry : {16777216.0f, -1.0f}) {
        table[255] = entry;
        EXPECT_EQ(WriteTableBlocks(gc, threeBytes, table, 3), -1) << entry;
    }
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(t.op.MessageTexts().size(), 2u);
    table[255] = 16777215;
    EXPECT_EQ(WriteTableBlocks(gc, threeBytes, table, 3), 0);
    // The last three data bytes stand just before the three-character checksum at the frame's end.
    EXPECT_EQ(Commands().back().substr(Commands().back().size() - 12, 9), "~FF~FF~FF");
}

// A set decides how many gas channels its module has and how long a write
// waits for its read-back where a row does not say.
constexpr ChannelCommandSet kOneChannelSet{kRows, 0x04, kEveryFamily, {.lastSlotChannel = 1, .verifyPauseMs = 150}};

// With lastSlotChannel 1, gas channel 2 has no slot, so the read fails unsent. Channel 4 has its
// own row, so the set rule does not limit it. Writes whose rows name no pause wait the set's 150
// ms.
TEST_F(ChannelCommandTest, SetRulesLimitTheSlotAndSetThePause) {
    float value = 0;
    EXPECT_EQ(kOneChannelSet.Read(gc, ChannelOp::ReadSetpoint, 0, 2, value), -1);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(kOneChannelSet.Write(gc, ChannelOp::WriteSetpoint, 0, 1, 1), 0);
    EXPECT_EQ(kOneChannelSet.Write(gc, ChannelOp::WriteSetpoint, 0, 4, 90), 0);
    EXPECT_EQ(t.clock.ElapsedMs(), 2 * 150);
    // A row's own pause stands.
    module.PairWrite(0x18, 0x09, 0x08);
    EXPECT_EQ(kOneChannelSet.Write(gc, ChannelOp::WriteHeaterOffset, 0, 4, 1), 0);
    EXPECT_EQ(t.clock.ElapsedMs(), 2 * 150 + 100);
    EXPECT_EQ(kSet.Write(gc, ChannelOp::WriteSetpoint, 0, 1, 1), 0);
    // kSet gives no pause of its own, so its write waits the 200 ms seen earlier.
    EXPECT_EQ(t.clock.ElapsedMs(), 2 * 150 + 100 + 200);
}

// Two families on one row list: a marked row is its family's alone, or
// stands in for the row that serves every channel.
constexpr FamilyMask kFirst = 1, kSecond = 2;
// Unmarked rows serve both families. A row marked for one family serves only that family and
// replaces the unmarked row for its channel.
constexpr ChannelCommand kSharedRows[] = {
    {.op = ChannelOp::ReadSetpoint, .type = 0x01, .replyFormat = rf::kLongHundredths},
    {.op = ChannelOp::ReadSetpoint, .channel = 2, .type = 0x05, .replyFormat = rf::kWhole, .families = kSecond},
    {.op = ChannelOp::ReadActual, .channel = 6, .group = 0x18, .type = 0x18, .replyFormat = rf::kWhole,
     .families = kFirst},
    {.op = ChannelOp::ReadCalTable, .type = 0x17, .data = Bytes(1), .families = kFirst},
    {.op = ChannelOp::ReadCalTable, .type = 0x17, .data = {1, Placeholder::Zeros}, .families = kSecond},
};
constexpr ChannelCommandSet kFirstSet{kSharedRows, 0x20, kFirst};
constexpr ChannelCommandSet kSecondSet{kSharedRows, 0x22, kSecond};

// As the frames show, the slot group is 0x20 plus 8 per channel after the first: 0x28 for channel
// 2 and 0x30 for channel 3. The second family reads channel 2 through its own type 0x05 row. Only
// the first family has a row for reading the actual value.
TEST_F(ChannelCommandTest, EachFamilyReadsItsOwnRowsAtItsAddress) {
    struct Case {
        const ChannelCommandSet& set;
        ChannelOp op;
        int side;
        int channel;
        const char* sent;  // "" for no transaction
    } cases[] = {
        {kFirstSet, ChannelOp::ReadSetpoint, 0, 2, "~23~20~02~28~01~92"},
        {kSecondSet, ChannelOp::ReadSetpoint, 0, 2, "~23~22~02~28~05~8C"},
        {kSecondSet, ChannelOp::ReadSetpoint, 1, 3, "~23~23~02~30~01~87"},
        {kFirstSet, ChannelOp::ReadActual, 1, 6, "~23~21~02~18~18~8A"},
        {kSecondSet, ChannelOp::ReadActual, 0, 6, ""},
        // A channel the slot rule does not know has no gas-channel row.
        {kFirstSet, ChannelOp::ReadSetpoint, 0, 6, ""},
        // An unfilled block number is no frame; zeros go out as they stand.
        {kFirstSet, ChannelOp::ReadCalTable, 0, 1, ""},
        {kSecondSet, ChannelOp::ReadCalTable, 0, 1, "~23~22~03~20~17~00~81"},
    };
    for (const Case& c : cases) {
        const std::size_t before = Commands().size();
        float value = 0;
        const int status = c.set.Read(gc, c.op, c.side, c.channel, value);
        // The last command counts only if this case added one. Otherwise nothing was sent, and the
        // read must return -1.
        const std::string sent = Commands().size() > before ? Commands().back() : "";
        EXPECT_EQ(sent, c.sent) << c.sent;
        EXPECT_EQ(status, std::string(c.sent).empty() ? -1 : 0) << c.sent;
    }
}

TEST(ModuleGroup, EveryModuleAnswersTheSameCommandsAtItsAddress) {
    // Every address shares group 0x10. xx marks a data byte to fill, and ck the checksum.
    EXPECT_EQ(ModuleTemplate(0x20, ModuleOp::Identity), "~23~20~02~10~01~ck");
    EXPECT_EQ(ModuleTemplate(0x54, ModuleOp::SerialRead), "~23~54~02~10~03~ck");
    EXPECT_EQ(ModuleTemplate(0x74, ModuleOp::SerialWrite), "~23~74~0E~10~04~xx~xx~xx~xx~xx~xx~xx~xx~xx~xx~xx~xx~ck");
    // With side 1, base 0x22 becomes address 0x23.
    EXPECT_EQ(TemplateText(ModuleRequest(0x22, ModuleOp::StatusWord, 1)), "~23~23~02~10~06~ck");
}

TEST(ModuleGroup, FilledTextPadsTheFieldAndRefusesWhatOverflows) {
    testing::TestSession t;
    const Request request{.address = 0x02, .group = 0x18, .type = 0x09, .data = Bytes(2)};
    // The hex text is trimmed and padded to the field's two bytes, 00 1A, and length 04 counts
    // group, type and both bytes.
    EXPECT_EQ(FilledText(t.session, request, " 1A "), "~23~02~04~18~09~00~1A~ck");
    // Five hex digits need three bytes, more than the field has, so the text is empty and one
    // message is shown.
    EXPECT_EQ(FilledText(t.session, request, "12345"), "");
    EXPECT_EQ(t.op.MessageTexts().size(), 1u);
}

}  // namespace
}  // namespace benchcal
