// The inlet command set against the virtual bench: addressing, the
// write-and-verify rounds, the encodings with their edge values, table
// transfers in blocks, identification and serial numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "bench_session.h"
#include "inlets/GCInjGlb.h"
#include "inlets/default_tables.h"
#include "inlets/gas_table_source.h"
#include "protocol/encoding.h"
#include "workbook/gas_tables.h"

namespace benchcal {
namespace {

using testing::BenchSession;
using testing::BenchWith;
using testing::SentCommand;

// Frame address per family and position. Each back address is the front address plus one.
constexpr int kSslFront = 0x20, kSslBack = 0x21, kPtvFront = 0x22, kPtvBack = 0x23;

// SSL in front, PTV at the back.
struct InletBench : ::testing::Test {
    // Each entry gives a position, an inlet kind and the serial number the bench reports for it.
    BenchSession s{BenchWith({{"front inlet", "SSL", "712301234"}, {"back inlet", "PTV", "712301235"}})};
    const SentCommand& Last() const { return s.link->Sent().back(); }
    int Count(int address, int group, int type) const { return s.link->Count(address, group, type); }
};

// Entry i is i * step. With step 392.16, entry 255 is about 100000.8.
CalibrationTable Ramp(float step) {
    CalibrationTable table{};
    for (int i = 0; i < kTableSize; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<float>(i) * step;
    return table;
}

TEST_F(InletBench, PositionSelectsTheAddress) {
    float value = -1;
    // SSL-type at position 0 is sent to 0x20; PTV at position 1 is sent to 0x23.
    ASSERT_EQ(InletRead(*s.gc, InletFamily::SslType, ChannelOp::ReadActual, InletChannel::Pressure, 0, value), 0);
    EXPECT_EQ(Last().address, kSslFront);
    ASSERT_EQ(InletRead(*s.gc, InletFamily::Ptv, ChannelOp::ReadActual, InletChannel::Pressure, 1, value), 0);
    EXPECT_EQ(Last().address, kPtvBack);
    // A stale literal checksum in a PTV template is recomputed: the bench
    // answers the split set-point read.
    ASSERT_EQ(InletRead(*s.gc, InletFamily::Ptv, ChannelOp::ReadSetpoint, InletChannel::Split, 1, value), 0);
    // Exactly one read means the first attempt was answered.
    EXPECT_EQ(Count(kPtvBack, 0x28, 0x01), 1);
    // Nothing answers at the front PTV or the back SSL-type address.
    s.session.RetryCount = 1;
    EXPECT_NE(InletRead(*s.gc, InletFamily::Ptv, ChannelOp::ReadActual, InletChannel::Pressure, 0, value), 0);
    EXPECT_NE(InletRead(*s.gc, InletFamily::SslType, ChannelOp::ReadActual, InletChannel::Pressure, 1, value), 0);
}

TEST_F(InletBench, SetpointThatTheFieldCarriesVerifiesInOneRound) {
    s.session.RetryCount = 7;
    // 12.34 fits the field's hundredths, so the first read-back matches and only one write is
    // sent.
    EXPECT_EQ(InletWrite(*s.gc, InletFamily::SslType, ChannelOp::WriteSetpoint, InletChannel::Pressure, 0, 12.34), 0);
    EXPECT_EQ(Count(kSslFront, 0x20, 0x02), 1);
    float value = 0;
    ASSERT_EQ(InletRead(*s.gc, InletFamily::SslType, ChannelOp::ReadSetpoint, InletChannel::Pressure, 0, value), 0);
    EXPECT_FLOAT_EQ(value, 12.34F);
}

TEST_F(InletBench, SetpointFinerThanTheResolutionCostsEveryRound) {
    s.session.RetryCount = 7;
    // 12.345 cannot be held in hundredths, so every read-back differs. All 7 rounds each send one
    // write and one verify read before the call returns -1.
    EXPECT_EQ(InletWrite(*s.gc, InletFamily::Ptv, ChannelOp::WriteSetpoint, InletChannel::Pressure, 1, 12.345), -1);
    EXPECT_EQ(Count(kPtvBack, 0x20, 0x02), 7);
    EXPECT_EQ(Count(kPtvBack, 0x20, 0x01), 7);
}

TEST_F(InletBench, PurgeSetpointBeyondItsTwoByteFieldNeverVerifies) {
    s.session.RetryCount = 3;
    // 5.25 travels as 525 and fits. 655.36 would be 65536, one more than two bytes can hold.
    EXPECT_EQ(InletWrite(*s.gc, InletFamily::SslType, ChannelOp::WriteSetpoint, InletChannel::Purge, 0, 5.25), 0);
    EXPECT_EQ(InletWrite(*s.gc, InletFamily::SslType, ChannelOp::WriteSetpoint, InletChannel::Purge, 0, 655.36), -1);
    // The value never reached the wire: the field refused it every round.
    EXPECT_EQ(Count(kSslFront, 0x30, 0x02), 1);
    // One verify read from the accepted write, plus one read in each of the three refused rounds.
    EXPECT_EQ(Count(kSslFront, 0x30, 0x01), 1 + 3);
}

TEST_F(InletBench, EveryChannelSwitchesOnAndOff) {
    for (InletChannel channel :
         {InletChannel::Heater, InletChannel::Pressure, InletChannel::Split, InletChannel::Purge}) {
        // The same write, read and parameter calls are expected to succeed for all four channels
        // at the back PTV.
        EXPECT_EQ(InletWrite(*s.gc, InletFamily::Ptv, ChannelOp::WriteOnState, channel, 1, 1), 0);
        float on = 0;
        ASSERT_EQ(InletRead(*s.gc, InletFamily::Ptv, ChannelOp::ReadOnState, channel, 1, on), 0);
        EXPECT_EQ(on, 1.0F);
        EXPECT_EQ(InletWrite(*s.gc, InletFamily::Ptv, ChannelOp::WriteParamA, channel, 1, 0.1), 0);
        EXPECT_EQ(InletWrite(*s.gc, InletFamily::Ptv, ChannelOp::WriteParamB, channel, 1, 1), 0);
    }
}

TEST_F(InletBench, HeaterSetpointTravelsInKelvinHundredths) {
    ASSERT_EQ(InletWrite(*s.gc, InletFamily::SslType, ChannelOp::WriteSetpoint, InletChannel::Heater, 0, 90), 0);
    // The write is second to last because the verify read follows it. 90 °C + 273.15 = 363.15 K,
    // which is 36315 = 0x8DDB.
    EXPECT_EQ(s.link->Sent()[s.link->Sent().size() - 2].data, "008DDB");
    float value = 0;
    ASSERT_EQ(InletRead(*s.gc, InletFamily::SslType, ChannelOp::ReadSetpoint, InletChannel::Heater, 0, value), 0);
    EXPECT_FLOAT_EQ(value, 90.0F);
    float manifold = 0;
    ASSERT_EQ(ReadManifoldTemperature(*s.gc, InletFamily::SslType, 0, manifold), 0);
    EXPECT_NEAR(manifold, 30.0F, 1.0F);
}

TEST_F(InletBench, NegativeValuesAreTwosComplement) {
    // Heater offset: 16 bits, one attempt.
    ASSERT_EQ(InletWrite(*s.gc, InletFamily::Ptv, ChannelOp::WriteHeaterOffset, InletChannel::Heater, 1, -1.5), 0);
    // Only one write is sent, even though the default retry count would allow more.
    EXPECT_EQ(Count(kPtvBack, 0x18, 0x09), 1);
    float offset = 0;
    ASSERT_EQ(InletRead(*s.gc, InletFamily::Ptv, ChannelOp::ReadHeaterOffset, InletChannel::Heater, 1, offset), 0);
    EXPECT_FLOAT_EQ(offset, -1.5F);

    // Sensor offset: Int() as 24 bits, read back to its sign.
    ASSERT_EQ(WriteSensorOffset(*s.gc, 1, -12.7), 0);
    // -12.7 is first taken by Int() down to -13. In 24-bit two's complement that is 0x1000000 - 13
    // = 0xFFFFF3.
    EXPECT_EQ(s.link->Sent()[s.link->Sent().size() - 2].data, "FFFFF3");
    ASSERT_EQ(ReadSensorOffset(*s.gc, 1, offset), 0);
    // The read sign-extends the 24 bits, giving -13 rather than the written -12.7.
    EXPECT_FLOAT_EQ(offset, -13.0F);

    ASSERT_EQ(WriteSensorGain(*s.gc, 1, 1234), 0);
    float gain = 0;
    ASSERT_EQ(ReadSensorGain(*s.gc, 1, gain), 0);
    EXPECT_EQ(gain, 1234.0F);
}

TEST_F(InletBench, SplitValveOffsetIsVerified) {
    // 1000123 needs more than 16 bits, so this checks the wider field round-trips exactly.
    ASSERT_EQ(WriteSplitValveOffset(*s.gc, InletFamily::SslType, 0, 1000123), 0);
    float offset = 0;
    ASSERT_EQ(ReadSplitValveOffset(*s.gc, InletFamily::SslType, 0, offset), 0);
    EXPECT_EQ(offset, 1000123.0F);
}

TEST_F(InletBench, TableGoesOutAndComesBackInSixteenBlocksWithProgress) {
    std::vector<std::string> statuses;
    // Captures the status text at the moment each block frame is sent.
    s.link->SetObserver([&](const SentCommand&) { statuses.push_back(s.session.StatusText); });
    s.session.StatusText = "Sending";
    const CalibrationTable table = Ramp(392.16F);
    ASSERT_EQ(WriteInletCalTable(*s.gc, InletFamily::Ptv, InletChannel::Pressure, 1, table), 0);
    EXPECT_EQ(Count(kPtvBack, 0x20, 0x1A), 16);
    // The last block frame carries 2 digits of block number plus 16 values of 3 bytes, or 6
    // digits, each.
    EXPECT_EQ(Last().data.size(), 2U + 16 * 6);
    ASSERT_EQ(statuses.size(), 16U);
    EXPECT_EQ(statuses.front(), "Sending - block 1 of 16");
    EXPECT_EQ(statuses[6], "Sending - block 7 of 16");
    EXPECT_EQ(statuses.back(), "Sending - block 16 of 16");
    // The base status text is restored once the upload has finished.
    EXPECT_EQ(s.session.StatusText, "Sending");

    CalibrationTable back{};
    ASSERT_EQ(ReadInletCalTable(*s.gc, InletFamily::Ptv, InletChannel::Pressure, 1, back), 0);
    EXPECT_EQ(Count(kPtvBack, 0x20, 0x19), 16);
    for (int i = 0; i < kTableSize; ++i)
        EXPECT_EQ(back[static_cast<std::size_t>(i)], std::nearbyint(table[static_cast<std::size_t>(i)])) << i;
}

TEST_F(InletBench, FlowTablesCarryThreeAndTwoBytesAValue) {
    for (auto [channel, bytes] : {std::pair{InletChannel::Split, 3}, std::pair{InletChannel::Purge, 2}}) {
        const CalibrationTable table = Ramp(19.6F);
        ASSERT_EQ(WriteInletCalTable(*s.gc, InletFamily::SslType, channel, 0, table), 0);
        // Split values take 3 bytes and purge values 2 bytes: 16 values times 2 digits per byte,
        // plus the block number.
        EXPECT_EQ(Last().data.size(), 2U + 16U * 2U * static_cast<unsigned>(bytes));
        CalibrationTable back{};
        ASSERT_EQ(ReadInletCalTable(*s.gc, InletFamily::SslType, channel, 0, back), 0);
        // 255 * 19.6 = 4998, small enough for the two-byte purge field.
        EXPECT_EQ(back[255], std::nearbyint(255 * 19.6F));
    }
}

TEST_F(InletBench, FailedBlockEndsTheUpload) {
    s.session.RetryCount = 2;
    // Drops every upload frame for block 5 (data starting "05") at all four addresses.
    s.link->SetDrop([](const SentCommand& c) { return c.type == 0x18 && c.data.rfind("05", 0) == 0; });
    EXPECT_EQ(WriteInletCalTable(*s.gc, InletFamily::SslType, InletChannel::Split, 0, Ramp(100)), -1);
    // Blocks 0 to 4 went through, block 5 was tried with every attempt,
    // nothing after it.
    EXPECT_EQ(Count(kSslFront, 0x28, 0x18), 5 + 2);
    EXPECT_EQ(Last().data.substr(0, 2), "05");
}

TEST_F(InletBench, FailedBlockFailsTheReadButNotTheOtherBlocks) {
    // Uploads first so that every block has values to read back.
    ASSERT_EQ(WriteInletCalTable(*s.gc, InletFamily::SslType, InletChannel::Split, 0, Ramp(100)), 0);
    s.session.RetryCount = 2;
    // Drops only the read of block 7.
    s.link->SetDrop([](const SentCommand& c) { return c.type == 0x17 && c.data == "07"; });
    CalibrationTable back{};
    back.fill(-1);
    EXPECT_EQ(ReadInletCalTable(*s.gc, InletFamily::SslType, InletChannel::Split, 0, back), -1);
    // Sixteen block reads, plus the one retry that block 7 gets with RetryCount 2.
    EXPECT_EQ(Count(kSslFront, 0x28, 0x17), 16 + 1);
    // Block 4 starts at index 64, and Ramp(100) puts 6400 there.
    EXPECT_EQ(back[16 * 4], 6400.0F);   // read before the failure
    EXPECT_EQ(back[16 * 8], 12800.0F);  // read after it
    EXPECT_EQ(back[16 * 7], -1.0F);     // the failed block is left alone
}

TEST_F(InletBench, DefaultTablesAreTheWorkbooksLinearTables) {
    workbook::frmExcelGasTables book(s.session);
    WorkbookLinearTables tables(book);
    // Takes the default tables from the workbook gas tables of the session.
    ASSERT_EQ(UploadInletDefaultTables(*s.gc, inlet_kind::kPtv, 1, tables), 0);
    EXPECT_EQ(s.session.StatusText, "Default Calibration tables uploaded.");
    CalibrationTable pressure{};
    ASSERT_EQ(ReadInletCalTable(*s.gc, InletFamily::Ptv, InletChannel::Pressure, 1, pressure), 0);
    EXPECT_EQ(pressure[0], 0.0F);
    // Full scale of the pressure table; the purge check below does the same for its table.
    EXPECT_NEAR(pressure[255], 100000.0F, 1.0F);  // "Inlet-P": full scale 1000 kPa in hundredths
    CalibrationTable purge{};
    ASSERT_EQ(ReadInletCalTable(*s.gc, InletFamily::Ptv, InletChannel::Purge, 1, purge), 0);
    EXPECT_NEAR(purge[255], 5000.0F, 1.0F);
}

TEST_F(InletBench, SerialNumberIsWrittenPaddedAndReadBack) {
    std::string text = " 712301299 ";
    // The surrounding spaces are trimmed and the caller's string is updated to the trimmed text.
    ASSERT_EQ(WriteInletSerialNumber(*s.gc, text, 1, inlet_kind::kPtv), 0);
    EXPECT_EQ(text, "712301299");
    // On the wire the serial is padded with spaces to twelve characters.
    EXPECT_EQ(s.link->Sent()[s.link->Sent().size() - 2].data, TextToHex("712301299   "));
    EXPECT_EQ(ReadInletSerialNumber(*s.gc, 1, inlet_kind::kPtv), "712301299");
    // Longer than the field: refused before the wire.
    s.link->ClearSent();
    // Thirteen characters is longer than the field.
    text = "7123012345678";
    EXPECT_NE(WriteInletSerialNumber(*s.gc, text, 0, inlet_kind::kSsl), 0);
    EXPECT_TRUE(s.link->Sent().empty());
}

TEST(InletIdentificationOnBench, KindFollowsTheAnswerAndTheSerialNumber) {
    BenchSession s(BenchWith({{"front inlet", "HeSaver", "712341234"}, {"back inlet", "GSV", "712351234"}}));
    s.session.RetryCount = 2;
    // With no serial number to go on, an answering front module reads as SSL.
    EXPECT_EQ(ReadInletType(*s.gc, 0, ""), inlet_kind::kSsl);
    const std::string front = ReadInletSerialNumber(*s.gc, 0, inlet_kind::kSsl);
    EXPECT_EQ(front, "712341234");
    // Given the serial number, the same module reads as HeSaver.
    EXPECT_EQ(ReadInletType(*s.gc, 0, front), inlet_kind::kHeSaver);
    EXPECT_EQ(ReadInletType(*s.gc, 1, ReadInletSerialNumber(*s.gc, 1, inlet_kind::kSsl)), inlet_kind::kGsv);
    // A serial number this short is not used to pick the kind, so the answer falls back to SSL.
    EXPECT_EQ(ReadInletType(*s.gc, 1, "712331"), inlet_kind::kSsl);  // too short to carry the kind
    ASSERT_EQ(WriteHeSaverValve(*s.gc, 0, 1), 0);
    float open = 0;
    ASSERT_EQ(ReadHeSaverValve(*s.gc, 0, open), 0);
    EXPECT_EQ(open, 1.0F);

    BenchSession ptv(BenchWith({{"back inlet", "PTV", "712301234"}}));
    ptv.session.RetryCount = 2;
    EXPECT_EQ(ReadInletType(*ptv.gc, 1, ""), inlet_kind::kPtv);
    // Nothing answers at the front of this bench, so the kind is none.
    EXPECT_EQ(ReadInletType(*ptv.gc, 0, ""), inlet_kind::kNone);
}

}  // namespace
}  // namespace benchcal
