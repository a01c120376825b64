/*
 * Checks the program's number and date text. Str, StrTrimmed, PlainNumber and PayloadNumber give
 * fixed forms of one value, and FormatNumber and FormatDate follow pattern strings. LeadingNumber
 * and HasLeadingNumber read a number at the front of text, while Int and RoundHalfEven round.
 * Further checks show that results do not change under a comma locale and that EscapedText
 * rewrites control and high bytes.
 */
#include "core/numtext.h"

#include <gtest/gtest.h>

#include <clocale>

namespace benchcal {
namespace {

struct NumberCase {
    double value;
    const char* status;  // Str
    const char* plain;   // PlainNumber
    const char* payload; // PayloadNumber
};

TEST(NumberText, StatusPlainAndPayloadForms) {
    // Str keeps a space for the sign and drops a leading zero, while PlainNumber keeps the zero.
    // Both give 7 significant digits before switching to E form, so 12345678 becomes 1.234568E+07.
    // PayloadNumber writes the value without an exponent, and 0.1f widened to double shows 15
    // significant digits.
    const NumberCase cases[] = {
        {0.5, " .5", "0.5", ".5"},
        {-0.5, "-.5", "-0.5", "-.5"},
        {0, " 0", "0", "0"},
        {12, " 12", "12", "12"},
        {0.05, " .05", "0.05", ".05"},
        {-2, "-2", "-2", "-2"},
        {653.36, " 653.36", "653.36", "653.36"},
        {1234567, " 1234567", "1234567", "1234567"},
        {12345678, " 1.234568E+07", "1.234568E+07", "12345678"},
        {0.1f, " .1", "0.1", ".100000001490116"},
        {20.01, " 20.01", "20.01", "20.01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Str(c.value), c.status);
        // StrTrimmed drops Str's leading space before a non-negative value and matches Str on a
        // negative one.
        EXPECT_EQ(" " + StrTrimmed(c.value), c.value < 0 ? std::string(" ") + c.status : c.status);
        EXPECT_EQ(PlainNumber(c.value), c.plain);
        EXPECT_EQ(PayloadNumber(c.value), c.payload);
    }
}

TEST(NumberText, FormatPatterns) {
    struct Case {
        double value;
        const char* pattern;
        const char* text;
    };
    // # is an optional digit and 0 a required one, so 0.5 gives .50 under #.00 but 0.50 under
    // ##0.00. % scales by 100 and text after the digits is copied. Rounding is half away from zero
    // on the decimal value (2.5 gives 3), unlike RoundHalfEven.
    const Case cases[] = {
        {1.1, "#.00", "1.10"},
        {0.5, "#.00", ".50"},
        {-0.5, "#.00", "-.50"},
        {0.5, "##0.00", "0.50"},
        {-3.14159, "##0.00", "-3.14"},
        {2.675, "##0.00", "2.68"},   // decided on the decimal form, not the binary one
        {0.125, "##0.00", "0.13"},   // halves away from zero
        {12.5666, "####.##", "12.57"},
        {12, "####.##", "12."},
        {12.5, "####.##", "12.5"},
        {7.25, "###0.0", "7.3"},
        {-0.0001, "##0.00", "0.00"},  // no minus on a zero result
        {0.01234, "#0.000%", "1.234%"},
        {-0.000000001, "0.0000000000000", "-0.0000000010000"},
        {20, "00.0000000000000", "20.0000000000000"},
        {1234.4, "##########0", "1234"},
        {0, "##########0", "0"},
        {123.456, "###########0.00 pA", "123.46 pA"},
        {45.25, "###0.0 s", "45.3 s"},
        {2, "###", "2"},
        {0.9, "##.00", ".90"},
        {1.5, "#######0", "2"},
        {2.5, "#######0", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
        EXPECT_EQ(FormatNumber(c.value, c.pattern), c.text);
    }
}

TEST(NumberText, DatePatterns) {
    const QDate date(2017, 10, 20);
    // mmmm and mmm give the full and short month names. mm is the month in a date pattern but the
    // minutes between hh and ss, taken from the third argument.
    EXPECT_EQ(FormatDate(date, "mmmm dd, yyyy"), "October 20, 2017");
    EXPECT_EQ(FormatDate(QDate(2026, 3, 5), "dd/mmm/yyyy"), "05/Mar/2026");
    EXPECT_EQ(FormatDate(QDate(2026, 3, 5), "mm/dd/yy"), "03/05/26");
    EXPECT_EQ(FormatDate(date, "hh:mm:ss", QTime(9, 7, 3)), "09:07:03");
}

TEST(NumberText, LeadingNumber) {
    struct Case {
        const char* text;
        double value;
        bool has;
    };
    // Leading spaces and a sign are accepted, and an exponent without digits is ignored (2E gives
    // 2). &H reads hex as 32 bits, so &HFFFFFFFF is -1, and a comma ends the number.
    const Case cases[] = {
        {"12.5 kPa", 12.5, true}, {"  -3", -3, true}, {"abc", 0, false},
        {"", 0, false},           {".5", 0.5, true},  {"+7", 7, true},
        {"1e3x", 1000, true},     {"2E", 2, true},    {"&HFF", 255, true},
        {"&HFFFFFFFF", -1, true}, {"-", 0, false},    {"1,5", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value);
        EXPECT_EQ(HasLeadingNumber(c.text), c.has);
    }
}

TEST(NumberText, Rounding) {
    // Int rounds down, not toward zero, so -1.5 gives -2.
    EXPECT_EQ(Int(-1.5), -2);
    EXPECT_EQ(Int(2.99), 2);
    const std::pair<double, double> halves[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4, 2}, {2.6, 3}};
    for (auto [in, out] : halves)
        EXPECT_EQ(RoundHalfEven(in), out) << in;
}

TEST(NumberText, IndependentOfTheUserLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The name is copied at once because the text setlocale returns may be overwritten by the next
    // call.
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no comma locale installed";
    EXPECT_EQ(FormatNumber(1.1, "#.00"), "1.10");
    EXPECT_EQ(Str(0.5), " .5");
    EXPECT_DOUBLE_EQ(LeadingNumber("1.5"), 1.5);
    // The locale is restored only here. A skip returns earlier, but in that case neither setlocale
    // call changed the locale.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(NumberText, EscapedTextKeepsTheTerminalSafe) {
    EXPECT_EQ(EscapedText("712301234"), "712301234");
    // ESC, DEL and bytes above 0x7E become \xHH in upper-case hex, and a backslash is doubled so
    // escapes stay unambiguous. Printable ASCII passes unchanged.
    EXPECT_EQ(EscapedText("\x1b[2J7\\x\x7f\xe9"), "\\x1B[2J7\\\\x\\x7F\\xE9");
}

}  // namespace
}  // namespace benchcal
