// The inlet command set against modules in process: addressing, the
// write-and-verify rounds, the encodings with their edge values, table
// transfers in blocks, identification and serial numbers.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_peer.h"
#include "inlets/GCInjGlb.h"
#include "inlets/default_tables.h"
#include "protocol/encoding.h"
#include "protocol/module_frame.h"

namespace benchcal {
namespace {

using testing::PeerSession;
using testing::SentCommand;

constexpr int kSslFront = 0x20, kSslBack = 0x21, kPtvFront = 0x22, kPtvBack = 0x23;

struct InletFixture : ::testing::Test {
    PeerSession s;
    void SetUp() override {
        for (int address : {kSslFront, kSslBack})
            s.peer.Plug(address, "SSL INLET");
        for (int address : {kPtvFront, kPtvBack})
            s.peer.Plug(address, "PTV INLET");
        for (int address : {kSslFront, kSslBack, kPtvFront, kPtvBack}) {
            s.peer.TablePair(0x20, 0x19, 0x1A);
            s.peer.TablePair(0x28, 0x17, 0x18);
            s.peer.TablePair(0x30, 0x17, 0x18);
            (void)address;
        }
    }
    int Count(int group, int type) const {
        return static_cast<int>(std::count_if(s.peer.Sent().begin(), s.peer.Sent().end(),
                                              [&](const SentCommand& c) { return c.group == group && c.type == type; }));
    }
    const SentCommand& Last() const { return s.peer.Sent().back(); }
};

// The back position is one address higher; the checksum covers the changed
// address whatever the template held.
TEST_F(InletFixture, PositionSelectsTheAddressAndTheChecksumFollows) {
    struct Case {
        InletFamily family;
        int side;
        const char* expected;
    } cases[] = {
        {InletFamily::SslType, 0, "~23~20~02~20~07~ck"},
        {InletFamily::SslType, 1, "~23~21~02~20~07~ck"},
        {InletFamily::Ptv, 0, "~23~22~02~20~07~ck"},
        {InletFamily::Ptv, 1, "~23~23~02~20~07~ck"},
    };
    for (const Case& c : cases) {
        float value = 0;
        ASSERT_EQ(InletRead(s.gc, c.family, ChannelOp::ReadActual, InletChannel::Pressure, c.side, value), 0);
        EXPECT_EQ(s.link.Sent().back(), WireFrame(FillChecksum(c.expected))) << c.expected;
    }
    // A stale literal checksum in a PTV template is recomputed too.
    float value = 0;
    InletRead(s.gc, InletFamily::Ptv, ChannelOp::ReadSetpoint, InletChannel::Split, 1, value);
    EXPECT_EQ(s.link.Sent().back(), WireFrame(FillChecksum("~23~23~02~28~01~ck")));
}

TEST_F(InletFixture, EveryChannelAnswersItsGroup) {
    struct Case {
        InletChannel channel;
        int group;
    } cases[] = {{InletChannel::Heater, 0x18}, {InletChannel::Pressure, 0x20}, {InletChannel::Split, 0x28},
                 {InletChannel::Purge, 0x30}};
    for (const Case& c : cases)
        for (InletFamily family : {InletFamily::SslType, InletFamily::Ptv}) {
            float value = 0;
            ASSERT_EQ(InletRead(s.gc, family, ChannelOp::ReadOnState, c.channel, 0, value), 0);
            EXPECT_EQ(Last().group, c.group);
            EXPECT_EQ(Last().type, 0x03);
        }
    // Operations a family does not have send nothing.
    float value = 0;
    s.peer.ClearSent();
    EXPECT_EQ(ReadHeaterCounts(s.gc, 0, value), 0);
    EXPECT_EQ(Last().address, kPtvFront);
    EXPECT_EQ(InletRead(s.gc, InletFamily::SslType, ChannelOp::ReadHeaterOffset, InletChannel::Pressure, 0, value),
              -1);
    EXPECT_EQ(s.peer.Sent().size(), 1U);
}

TEST_F(InletFixture, SetpointThatTheFieldCarriesVerifiesInOneRound) {
    s.session.RetryCount = 7;
    EXPECT_EQ(InletWrite(s.gc, InletFamily::SslType, ChannelOp::WriteSetpoint, InletChannel::Pressure, 0, 12.34), 0);
    EXPECT_EQ(Count(0x20, 0x02), 1);
    float value = 0;
    InletRead(s.gc, InletFamily::SslType, ChannelOp::ReadSetpoint, InletChannel::Pressure, 0, value);
    EXPECT_FLOAT_EQ(value, 12.34F);
}

TEST_F(InletFixture, SetpointFinerThanTheResolutionCostsEveryRound) {
    s.session.RetryCount = 7;
    EXPECT_EQ(InletWrite(s.gc, InletFamily::SslType, ChannelOp::WriteSetpoint, InletChannel::Pressure, 0, 12.345),
              -1);
    EXPECT_EQ(Count(0x20, 0x02), 7);
    EXPECT_EQ(Count(0x20, 0x01), 7);
}

TEST_F(InletFixture, PurgeSetpointBeyondItsTwoByteFieldNeverVerifies) {
    s.session.RetryCount = 3;
    EXPECT_EQ(InletWrite(s.gc, InletFamily::Ptv, ChannelOp::WriteSetpoint, InletChannel::Purge, 0, 655.35), 0);
    EXPECT_EQ(InletWrite(s.gc, InletFamily::Ptv, ChannelOp::WriteSetpoint, InletChannel::Purge, 0, 655.36), -1);
    // The value never reached the wire: the field refused it every round.
    EXPECT_EQ(Count(0x30, 0x02), 1);
}

TEST_F(InletFixture, ModuleThatKeepsAnotherValueFailsTheWrite) {
    s.session.RetryCount = 4;
    s.peer.At(kSslBack)->OnWrite([](const std::string&) { return std::string("0004D3"); });
    EXPECT_EQ(InletWrite(s.gc, InletFamily::SslType, ChannelOp::WriteSetpoint, InletChannel::Split, 1, 12.34), -1);
    EXPECT_EQ(Count(0x28, 0x02), 4);
    EXPECT_EQ(Last().address, kSslBack);
}

TEST_F(InletFixture, HeaterSetpointTravelsInKelvinHundredths) {
    ASSERT_EQ(InletWrite(s.gc, InletFamily::SslType, ChannelOp::WriteSetpoint, InletChannel::Heater, 0, 90), 0);
    EXPECT_EQ(s.peer.At(kSslFront)->Get(0x18, 0x01), "008DDB");
    float value = 0;
    ASSERT_EQ(InletRead(s.gc, InletFamily::SslType, ChannelOp::ReadSetpoint, InletChannel::Heater, 0, value), 0);
    EXPECT_FLOAT_EQ(value, 90.0F);
}

TEST_F(InletFixture, NegativeFieldsAreTwosComplement) {
    // Heater offset: 16 bits, one attempt.
    ASSERT_EQ(InletWrite(s.gc, InletFamily::Ptv, ChannelOp::WriteHeaterOffset, InletChannel::Heater, 0, -1.5), 0);
    EXPECT_EQ(s.peer.At(kPtvFront)->Get(0x18, 0x08), "FF6A");
    EXPECT_EQ(Count(0x18, 0x09), 1);

    // Sensor offset: Int() as 24 bits, read back to its sign.
    ASSERT_EQ(WriteSensorOffset(s.gc, 1, -12.7), 0);
    EXPECT_EQ(s.peer.At(kPtvBack)->Get(0x18, 0x1F), "FFFFF3");
    float offset = 0;
    ASSERT_EQ(ReadSensorOffset(s.gc, 1, offset), 0);
    EXPECT_FLOAT_EQ(offset, -13.0F);
}

TEST_F(InletFixture, HeaterOffsetIsOneAttempt) {
    s.session.RetryCount = 5;
    s.peer.At(kSslFront)->OnWrite([](const std::string&) { return std::string("0000"); });
    EXPECT_EQ(InletWrite(s.gc, InletFamily::SslType, ChannelOp::WriteHeaterOffset, InletChannel::Heater, 0, 2.5),
              -1);
    EXPECT_EQ(Count(0x18, 0x09), 1);
}

TEST_F(InletFixture, HeSaverValveIsVerifiedAtTheSslTypeAddress) {
    ASSERT_EQ(WriteHeSaverValve(s.gc, 1, 1), 0);
    float open = 0;
    ASSERT_EQ(ReadHeSaverValve(s.gc, 1, open), 0);
    EXPECT_EQ(open, 1.0F);
    EXPECT_EQ(Last().address, kSslBack);
    EXPECT_EQ(Last().group, 0x40);
}

CalibrationTable Ramp(float step) {
    CalibrationTable table{};
    for (int i = 0; i < kTableSize; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<float>(i) * step;
    return table;
}

TEST_F(InletFixture, TableGoesOutAndComesBackInSixteenBlocksWithProgress) {
    std::vector<std::string> statuses;
    s.link.Respond([&](const std::string& sent) {
        statuses.push_back(s.session.StatusText);
        return s.peer.Answer(sent);
    });
    s.session.StatusText = "Sending";
    const CalibrationTable table = Ramp(392.16F);
    ASSERT_EQ(WriteInletCalTable(s.gc, InletFamily::SslType, InletChannel::Pressure, 1, table), 0);
    EXPECT_EQ(Count(0x20, 0x1A), 16);
    EXPECT_EQ(Last().address, kSslBack);
    EXPECT_EQ(Last().data.size(), 2U + 16 * 6);
    ASSERT_EQ(statuses.size(), 16U);
    EXPECT_EQ(statuses.front(), "Sending - block 1 of 16");
    EXPECT_EQ(statuses.back(), "Sending - block 16 of 16");
    EXPECT_EQ(s.session.StatusText, "Sending");

    CalibrationTable back{};
    ASSERT_EQ(ReadInletCalTable(s.gc, InletFamily::SslType, InletChannel::Pressure, 1, back), 0);
    for (int i = 0; i < kTableSize; ++i)
        EXPECT_EQ(back[static_cast<std::size_t>(i)], std::nearbyint(table[static_cast<std::size_t>(i)])) << i;
}

TEST_F(InletFixture, PurgeTableCarriesTwoBytesAValue) {
    const CalibrationTable table = Ramp(19.6F);
    ASSERT_EQ(WriteInletCalTable(s.gc, InletFamily::Ptv, InletChannel::Purge, 0, table), 0);
    EXPECT_EQ(Last().data.size(), 2U + 16 * 4);
    CalibrationTable back{};
    ASSERT_EQ(ReadInletCalTable(s.gc, InletFamily::Ptv, InletChannel::Purge, 0, back), 0);
    EXPECT_EQ(back[255], std::nearbyint(255 * 19.6F));
}

TEST_F(InletFixture, FailedBlockEndsTheUpload) {
    s.session.RetryCount = 2;
    s.peer.FailBlock(kSslFront, 5);
    EXPECT_EQ(WriteInletCalTable(s.gc, InletFamily::SslType, InletChannel::Split, 0, Ramp(100)), -1);
    // Blocks 0 to 4 went through; block 5 was tried and nothing after it.
    for (const SentCommand& c : s.peer.Sent())
        EXPECT_LE(std::stoi(c.data.substr(0, 2), nullptr, 16), 5);
    EXPECT_EQ(Count(0x28, 0x18), 5 + 2);
}

TEST_F(InletFixture, FailedBlockFailsTheReadButNotTheOtherBlocks) {
    ASSERT_EQ(WriteInletCalTable(s.gc, InletFamily::SslType, InletChannel::Split, 0, Ramp(100)), 0);
    s.session.RetryCount = 2;
    s.peer.FailBlock(kSslFront, 7);
    CalibrationTable back{};
    back.fill(-1);
    EXPECT_EQ(ReadInletCalTable(s.gc, InletFamily::SslType, InletChannel::Split, 0, back), -1);
    EXPECT_EQ(back[16 * 4], 6400.0F);   // read before the failure
    EXPECT_EQ(back[16 * 8], 12800.0F);  // read after it
    EXPECT_EQ(back[16 * 7], -1.0F);     // the failed block is left alone
}

TEST(InletIdentification, KindFollowsTheAnswerAndTheSerialNumber) {
    struct Case {
        bool ssl;
        bool ptv;
        const char* serial;
        int kind;
    } cases[] = {
        {true, false, "", 1},           {true, false, "123456", 1},       {true, false, "US12430001", 101},
        {true, false, "US12530001", 102}, {true, false, "US12330001", 1}, {true, false, " 712A5 ", 1},
        {false, true, "", 4},           {false, false, "", 0},            {true, true, "US12530001", 102},
    };
    for (const Case& c : cases) {
        PeerSession s;
        s.session.RetryCount = 1;
        if (c.ssl)
            s.peer.Plug(0x21, "SSL");
        if (c.ptv)
            s.peer.Plug(0x23, "PTV");
        EXPECT_EQ(ReadInletType(s.gc, 1, c.serial), c.kind) << c.serial;
    }
    // A name of two characters or fewer is no module.
    PeerSession s;
    s.session.RetryCount = 1;
    s.peer.Plug(0x20, "AB");
    EXPECT_EQ(ReadInletType(s.gc, 0, ""), 0);
    EXPECT_EQ(InletTypeName(102), "Gas-Samp-Valve");
    EXPECT_EQ(InletTypeName(3), "SSL-LV");
    EXPECT_EQ(InletTypeName(55), "- Empty -");
}

TEST_F(InletFixture, SerialNumberIsWrittenPaddedAndReadBack) {
    std::string text = " 712301234 ";
    ASSERT_EQ(WriteInletSerialNumber(s.gc, text, 0, inlet_kind::kPtv), 0);
    EXPECT_EQ(text, "712301234");
    EXPECT_EQ(s.peer.At(kPtvFront)->Get(0x10, 0x03), TextToHex("712301234   "));
    EXPECT_EQ(ReadInletSerialNumber(s.gc, 0, inlet_kind::kPtv), "712301234");
    // He saver and GSV use the SSL-type address.
    text = "712341234";
    ASSERT_EQ(WriteInletSerialNumber(s.gc, text, 1, inlet_kind::kGsv), 0);
    EXPECT_EQ(ReadInletSerialNumber(s.gc, 1, inlet_kind::kGsv), "712341234");
    EXPECT_EQ(Last().address, kSslBack);
}

TEST_F(InletFixture, SerialNumberThatDoesNotStickFails) {
    s.peer.At(kSslFront)->OnWrite([](const std::string&) { return TextToHex("OLD"); });
    std::string text = "712301234";
    EXPECT_EQ(WriteInletSerialNumber(s.gc, text, 0, inlet_kind::kSsl), -1);
    EXPECT_EQ(text, "OLD");

    // Kinds without a serial number: nothing is sent.
    s.peer.ClearSent();
    text = "712301234";
    EXPECT_EQ(WriteInletSerialNumber(s.gc, text, 0, 7), 0);
    EXPECT_TRUE(s.peer.Sent().empty());
    EXPECT_EQ(ReadInletSerialNumber(s.gc, 0, 0), "");

    // Longer than the field: refused before the wire.
    text = "7123012345678";
    EXPECT_NE(WriteInletSerialNumber(s.gc, text, 0, inlet_kind::kSsl), 0);
    EXPECT_TRUE(s.peer.Sent().empty());
}

struct RampTables : LinearTableSource {
    std::vector<int> asked;
    bool fail = false;
    bool LinearTable(int tblType, CalibrationTable& table) override {
        asked.push_back(tblType);
        table = Ramp(static_cast<float>(tblType + 1));
        return !fail;
    }
};

TEST_F(InletFixture, DefaultTablesGoToEveryChannelOfTheKind) {
    RampTables tables;
    std::vector<std::string> statuses;
    s.link.Respond([&](const std::string& sent) {
        if (statuses.empty() || statuses.back() != s.session.StatusText)
            statuses.push_back(s.session.StatusText);
        return s.peer.Answer(sent);
    });
    ASSERT_EQ(UploadInletDefaultTables(s.gc, inlet_kind::kGsv, 1, tables), 0);
    EXPECT_EQ(tables.asked, (std::vector<int>{0, 14, 2}));
    EXPECT_EQ(s.session.StatusText, "Default Calibration tables uploaded.");
    EXPECT_EQ(statuses.front(), "Sending Pressure default calibration table to GSV - block 1 of 16");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                        "Sending Purge Flow default calibration table to GSV - block 16 of 16"),
              statuses.end());
    EXPECT_EQ(Count(0x20, 0x1A) + Count(0x28, 0x18) + Count(0x30, 0x18), 48);
}

TEST_F(InletFixture, DefaultTableFailureIsACommunicationError) {
    RampTables tables;
    s.session.RetryCount = 1;
    s.peer.FailBlock(kPtvFront, 3);
    EXPECT_EQ(UploadInletDefaultTables(s.gc, inlet_kind::kPtv, 0, tables), -1);
    EXPECT_EQ(s.session.StatusText, "Communication error sending Calibration tables");
    EXPECT_EQ(tables.asked, (std::vector<int>{0}));

    // No table from the workbook: nothing is sent.
    PeerSession other;
    RampTables missing;
    missing.fail = true;
    EXPECT_EQ(UploadInletDefaultTables(other.gc, inlet_kind::kSsl, 0, missing), -1);
    EXPECT_TRUE(other.peer.Sent().empty());
}

}  // namespace
}  // namespace benchcal
