/*
 * Checks the conversions between hexadecimal digit strings and the values and texts they carry.
 * DecodePayload chooses its reading by reply format number. The other helpers cover PayloadValue,
 * text bytes, IEEE singles, 32-, 16- and 24-bit integers, and detector kind names. All decode
 * cases sit in one parameterised table, so each format's rules appear beside the inputs that a
 * numeric format cannot read, which decode to "".
 */
#include <gtest/gtest.h>

#include "protocol/encoding.h"

namespace benchcal {
namespace {

// One row of the table: reply format, data digits, expected text.
struct DecodeCase {
    int format;
    const char* digits;
    const char* text;
};

class DecodePayloadTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodePayloadTest, DecodesByReplyFormat) {
    EXPECT_EQ(DecodePayload(GetParam().format, GetParam().digits), GetParam().text);
}

// Worked rows: format 3 reads millikelvin, so 0x42EE6 = 274150 gives 274150 − 273150 = 1000 mK,
// shown as "1.000". Format 4 reads hundredths: 0x00FF38 = 65336 gives 653.36, while the four-digit
// FF38 is signed (−200 gives −2). Format 12 reads centikelvin: 0x7284 = 29316, and 29316 − 27315 =
// 2001 gives 20.01. Leading zeros before the point are dropped (".5").
INSTANTIATE_TEST_SUITE_P(
    Formats, DecodePayloadTest,
    ::testing::Values(
        DecodeCase{0, "0102", "0102"},
        DecodeCase{1, "53534C", "SSL"},
        DecodeCase{3, "4791E", "20.000"},       // 293150 mK
        DecodeCase{3, "42EE6", "1.000"},
        DecodeCase{4, "FF38", "-2"},            // four digits are signed
        DecodeCase{4, "00FF38", "653.36"},
        DecodeCase{4, "0032", ".5"},
        DecodeCase{4, "FFF", "40.95"},          // three digits never are
        DecodeCase{4, "", "0"},
        DecodeCase{5, "00FA", "25"},
        DecodeCase{6, "FFFF", "-1"},
        DecodeCase{6, "FFFFFFFF", "-1"},
        DecodeCase{6, "FFFFF3", "16777203"},
        DecodeCase{7, "01F4", ".5"},
        DecodeCase{9, "FB", "-.5"},
        DecodeCase{9, "7F", "12.7"},
        DecodeCase{12, "7284", "20.01"},        // 29316 centikelvin
        DecodeCase{12, "008DDB", "90"},
        DecodeCase{14, "FF38", "653.36"},       // the long reading: never negative at four digits
        DecodeCase{14, "9C40", "400"},
        DecodeCase{23, "FFFF", "65535"},
        DecodeCase{23, "FFFFFFFF", "-1"},
        DecodeCase{27, "0441200000", "10"},     // index byte, then the single
        DecodeCase{27, "3F000000", ".5"},
        DecodeCase{28, "0005", "50"},
        DecodeCase{29, "C0490FDB00", "-3.141593"},
        DecodeCase{42, "ABCD", "ABCD"},
        // Data a numeric format cannot read.
        DecodeCase{4, "123456789", ""},
        DecodeCase{14, "12G4", ""},
        DecodeCase{27, "4120", ""},
        DecodeCase{27, "7F800000", ""}));

// The leading number is read as a float. Text that is not a number, a value beyond the single
// range (1E39) or an empty string gives 0.
TEST(PayloadValue, IsTheLeadingNumberWhenItFitsASingle) {
    EXPECT_FLOAT_EQ(PayloadValue("653.36"), 653.36f);
    EXPECT_FLOAT_EQ(PayloadValue(".5"), 0.5f);
    EXPECT_EQ(PayloadValue("SSL"), 0.0f);
    EXPECT_EQ(PayloadValue("1E39"), 0.0f);
    EXPECT_EQ(PayloadValue(""), 0.0f);
}

// Each character becomes two digits, and the explicit length keeps the zero byte. HexToText drops
// a trailing odd digit.
TEST(TextEncoding, RoundTripsSingleByteCharacters) {
    EXPECT_EQ(TextToHex("ABC"), "414243");
    EXPECT_EQ(TextToHex(std::string("\xE9\x00", 2)), "E900");
    EXPECT_EQ(HexToText("414243"), "ABC");
    EXPECT_EQ(HexToText("41424"), "AB");
}

// 10 as an IEEE single is 0x41200000. Blank input gives "", and seven digits are not a single, so
// they decode to "". A small value round-trips to the same text.
TEST(SingleEncoding, WritesAndReadsIeeeSinglesMostSignificantFirst) {
    EXPECT_EQ(SingleToHex("10"), "41200000");
    EXPECT_EQ(SingleToHex("-0.5"), "BF000000");
    EXPECT_EQ(SingleToHex("  "), "");
    EXPECT_EQ(HexToSingle("41200000"), "10");
    EXPECT_EQ(HexToSingle(SingleToHex("1.234567E-05")), "1.234567E-05");
    EXPECT_EQ(HexToSingle("4120000"), "");
}

// Ties round to even (2.5 → 2, 3.5 → 4) and negatives are written as 32-bit two's complement; 1e10
// does not fit in 32 bits. Floor24ToDigits floors −12.7 to −13, which is FFFFF3, pads to six
// digits and rejects 1 << 23. SignExtend24 makes a value negative only when bit 23 is set.
TEST(NumberToDigits, RoundsHalvesToEvenAndWritesThirtyTwoBits) {
    EXPECT_EQ(NumberToDigits(26), "1A");
    EXPECT_EQ(NumberToDigits(2.5), "2");
    EXPECT_EQ(NumberToDigits(3.5), "4");
    EXPECT_EQ(NumberToDigits(36315), "8DDB");
    EXPECT_EQ(NumberToDigits(-1), "FFFFFFFF");
    EXPECT_EQ(NumberToDigits(1e10), std::nullopt);
    EXPECT_EQ(Int16ToDigits(-1), "FFFF");
    EXPECT_EQ(Int16ToDigits(-50), "FFCE");
    EXPECT_EQ(Int16ToDigits(26), "1A");
    EXPECT_EQ(Floor24ToDigits(-12.7), "FFFFF3");
    EXPECT_EQ(Floor24ToDigits(5.9), "000005");
    EXPECT_EQ(Floor24ToDigits(1 << 23), std::nullopt);
    EXPECT_EQ(SignExtend24(0xFFFFF3), -13);
    EXPECT_EQ(SignExtend24(0x7FFFFF), 0x7FFFFF);
}

// Both ends of the code range, 0 and 9, and the out-of-range −1 all name "- Empty -".
TEST(DetectorKindName, NamesEveryKindCode) {
    const char* names[] = {"- Empty -", "FID", "ECD", "TCD", "NPD", "FPD", "PID", "PDD", "GDI", "- Empty -"};
    for (int kind = 0; kind <= 9; ++kind)
        EXPECT_EQ(DetectorKindName(kind), names[kind]);
    EXPECT_EQ(DetectorKindName(-1), "- Empty -");
}

}  // namespace
}  // namespace benchcal
