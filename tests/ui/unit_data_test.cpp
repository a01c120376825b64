// Identification and unit data against a unit in process.
#include "fake_unit.h"
#include "protocol/board_frame.h"
#include "protocol/identification.h"
#include "protocol/instrument.h"
#include "protocol/unit_data.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

namespace benchcal {
namespace {

// The fixture places the instrument over a fake unit, and gc is declared after the objects it is
// built from.
class UnitDataTest : public ::testing::Test {
protected:
    UnitDataTest() : gc(s.session, unit) { s.session.CommOpen = true; }
    testing::TestSession s;
    testing::FakeUnit unit;
    Instrument gc;
};

TEST_F(UnitDataTest, ProbeAsksEachDetectorAddressInOrderAtTheBack) {
    s.session.RetryCount = 1;
    // For position 1 the probe asks 0x03, 0x05, 0x09, 0x07 and 0x0B in that order; only the fifth
    // answers here, which gives kind 5.
    unit.Plug(0x0B, {"FPD Module", "FPD0001"});
    EXPECT_EQ(ProbeDetectorKind(gc, 1), 5);
    EXPECT_EQ(unit.NameQueries(), (std::vector<int>{0x03, 0x05, 0x09, 0x07, 0x0B}));
}

TEST_F(UnitDataTest, ProbeNeedsANameAndFindsNothingInAnEmptyPosition) {
    s.session.RetryCount = 1;
    // The name at 0x02 is too short to count, so position 0 goes on to 0x0E and gets kind 8, while
    // position 1 finds nothing and gives 0.
    unit.Plug(0x02, {"ok", ""});  // two characters are no name
    unit.Plug(0x0E, {"GDI", ""});
    EXPECT_EQ(ProbeDetectorKind(gc, 0), 8);
    EXPECT_EQ(ProbeDetectorKind(gc, 1), 0);
}

TEST_F(UnitDataTest, DetectorSerialWriteIsReadBackWhateverTheKind) {
    unit.Plug(0x09, {"TCD", "OLD"});
    // Blanks around the serial are dropped before it is written.
    EXPECT_EQ(WriteDetectorSerial(gc, "  US12345678 ", 1, 3), 0);
    EXPECT_EQ(ReadDetectorSerial(gc, 1, 3), "US12345678");
    EXPECT_EQ(WriteDetectorSerial(gc, "X", 0, 6), 0) << "no serial command for PID";
    EXPECT_EQ(ReadDetectorSerial(gc, 0, 0), "");

    unit.Plug(0x02, {"FID", "KEEP", false});
    EXPECT_EQ(WriteDetectorSerial(gc, "NEW", 0, 1), -1) << "the module kept its old number";
}

TEST_F(UnitDataTest, TotalRunsReadAndResetUseTheFixedFrames) {
    // The four bytes 0xFFFFFFFE read as the signed count -2.
    unit.SetNumber(127, 13, 4, 0xFFFFFFFE);
    EXPECT_EQ(ReadTotalRuns(gc), "-2");
    // The frames are compared as hex text so that a mismatch prints readably.
    EXPECT_EQ(HexBytes(unit.BoardFrames().back()), HexBytes(std::string("\x21\x00\x04\x45\x01\x7F\x0D\x00\xD2", 9)));
    EXPECT_EQ(ResetTotalRuns(gc), 0);
    EXPECT_EQ(HexBytes(unit.BoardFrames().back()),
              HexBytes(std::string("\x21\x00\x09\x35\x01\x7F\x0D\x04\x00\x00\x00\x00\x00\xC6", 14)));
    EXPECT_EQ(ReadTotalRuns(gc), "0");
    ASSERT_EQ(s.op.History().size(), 1u);
    EXPECT_EQ(s.op.History()[0].message.text, "Total runs zeroed!!!!!");
    EXPECT_TRUE(s.op.History()[0].message.callsBack);
}

TEST_F(UnitDataTest, SilentUnitGivesNoRunsAndAFailedReset) {
    s.session.RetryCount = 3;
    unit.SetSilent(true);
    const auto before = s.clock.ElapsedMs();
    EXPECT_EQ(ReadTotalRuns(gc), "");
    // Three attempts of 1500 ms with 1000 ms between them take 3*1500 + 2*1000 = 6500 ms, since no
    // pause follows the last attempt.
    EXPECT_EQ(s.clock.ElapsedMs() - before, 3 * 1500 + 2 * 1000) << "three attempts with their pauses";
    EXPECT_EQ(ResetTotalRuns(gc), -1);
    EXPECT_EQ(s.op.MessageTexts().back(), "Error resetting the total runs");
}

TEST_F(UnitDataTest, PressureOffsetIsAThreeByteSignedNumber) {
    // 0xF0 is 240 hundredths, or 2.40; 0xFFFF6A has its top bit set and is -150, or -1.50.
    unit.SetNumber(127, 242, 3, 0x0000F0);
    EXPECT_DOUBLE_EQ(ReadPressureOffset(gc), 2.40);
    EXPECT_EQ(OffsetText(ReadPressureOffset(gc)), "2.40");
    unit.SetNumber(127, 242, 3, 0xFFFF6A);
    EXPECT_DOUBLE_EQ(ReadPressureOffset(gc), -1.50);
    EXPECT_EQ(OffsetText(-1.509), "-1.50") << "cut, not rounded";
    // -0.07 is -7 hundredths, written as the three-byte two's complement 0xFFFFF9.
    WritePressureOffset(gc, -0.07);
    EXPECT_EQ(unit.Number(127, 242), 0xFFFFF9u);
}

TEST_F(UnitDataTest, OvenValuesComeFromRawReplies) {
    unit.SetRawReply(BoardFrame(std::string("\x45\x01\x70\x17\x03\x00\x8D\xDB", 8)));
    EXPECT_NEAR(ReadOvenTemperature(gc).value_or(0), 90.0, 1e-9);
    unit.SetRawReply(BoardFrame(std::string("\x45\x01\x7F\x53\x01\x08", 6)));
    EXPECT_EQ(ReadUnitStatusBit(gc), 0);
    unit.SetRawReply(BoardFrame(std::string("\x45\x01\x7F\x53\x01\x00", 6)));
    EXPECT_EQ(ReadUnitStatusBit(gc), -1);
    // The unit oven value is kept in tenths, so 1234 reads as 123.4.
    unit.SetNumber(127, 5, 2, 1234);
    EXPECT_DOUBLE_EQ(ReadUnitOvenValue(gc).value_or(0), 123.4);
    unit.SetNumber(112, 42, 3, 1234);  // wrong size: not the value
    EXPECT_EQ(ReadOvenBoardValue(gc), std::nullopt);
    // 90 degrees is written as (90 + 273.15) * 100 = 36315, that is, in hundredths of a kelvin.
    EXPECT_EQ(WriteOvenSetpoint(gc, 90), 0);
    EXPECT_EQ(unit.Number(132, 1), 36315u);
    EXPECT_EQ(WriteOvenSetpoint(gc, -300), -1) << "below absolute zero is never sent";
}

struct CheckCase {
    UnitValue which;
    const char* text;
    bool accepted;
};

class UnitValueCheckTest : public ::testing::TestWithParam<CheckCase> {};

// CheckUnitValue returns a refusal message, so an empty result means the text was accepted.
TEST_P(UnitValueCheckTest, RefusesMalformedValues) {
    EXPECT_EQ(!CheckUnitValue(GetParam().which, GetParam().text).has_value(), GetParam().accepted)
        << GetParam().text;
}

// Dates must be eight digits with a real month, so 13 and 00 fail, and 1999 is refused; instrument
// serials need nine characters; the pressure must be numeric, so 49.9 is refused and 150 accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, UnitValueCheckTest,
    ::testing::Values(CheckCase{UnitValue::ManufacturingDate, "13012019", false},
                      CheckCase{UnitValue::ManufacturingDate, "00122019", false},
                      CheckCase{UnitValue::ManufacturingDate, "12312019", true},
                      CheckCase{UnitValue::ManufacturingDate, "12311999", false},
                      CheckCase{UnitValue::ManufacturingDate, "1231201", false},
                      CheckCase{UnitValue::ManufacturingDate, "1a312019", false},
                      CheckCase{UnitValue::InstrumentSerial, "S1201234", false},
                      CheckCase{UnitValue::InstrumentSerial, "712341234", false},
                      CheckCase{UnitValue::InstrumentSerial, "712001234", true},
                      CheckCase{UnitValue::InstrumentSerial, "S12011234", true},
                      CheckCase{UnitValue::CassetteSerial, "712001234", false},
                      CheckCase{UnitValue::CassetteSerial, "712111234", true},
                      CheckCase{UnitValue::BarometricPressure, "49.9", false},
                      CheckCase{UnitValue::BarometricPressure, "150", true},
                      CheckCase{UnitValue::BarometricPressure, "abc", false}));

TEST_F(UnitDataTest, SerialIsWrittenBlankPaddedToTwelve) {
    // Blanks around the serial are dropped, then it is padded to twelve: nine characters plus
    // three blanks.
    const UnitSendResult sent = SendUnitValue(gc, UnitValue::InstrumentSerial, " 712001234 ");
    EXPECT_FALSE(sent.refused);
    EXPECT_EQ(unit.Text(134, 112), "712001234   ");
    EXPECT_EQ(ReadUnitIdentity(gc).instrumentSerial, "712001234");
}

TEST_F(UnitDataTest, PressureOffsetMakesTheUnitReadTheEnteredPressure) {
    // With the unit reading 99.87, entering 101.3 gives 101.3 - 99.87 = 1.43, which is written as
    // 143.
    unit.SetNumber(127, 6, 2, 9987);
    EXPECT_FALSE(SendUnitValue(gc, UnitValue::BarometricPressure, "101.3").refused);
    EXPECT_EQ(unit.Number(127, 242), 143u);

    // The old offset is set to 50 so that the refused send can be seen to leave 0 behind, not 50.
    unit.SetNumber(127, 242, 3, 50);
    unit.SetNumber(127, 6, 2, 9129);  // 91.29 read: 101.3 needs 10.01
    const UnitSendResult refused = SendUnitValue(gc, UnitValue::BarometricPressure, "101.3");
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.message,
              "Sorry the calculated offset is out of limits\r"
              "Can compensate +/- 10kPa, the calculated offset is:10.01\r"
              "There is a problem on entered ambient pressure or internal P sensor.");
    EXPECT_EQ(unit.Number(127, 242), 0u) << "the offset stays 0 in the unit";
}

}  // namespace
}  // namespace benchcal
