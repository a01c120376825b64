// The environment checks of the start.
#include "ui/startup_checks.h"

#include <gtest/gtest.h>

#include <clocale>

namespace benchcal {
namespace {

// Every number in the text must use the point; a single comma anywhere, or an empty text, fails
// the check.
TEST(DecimalSymbolTest, EveryWayOfWritingNumbersMustUseThePoint) {
    EXPECT_TRUE(DecimalSymbolIsPoint("1.10 1.10 1.1"));
    EXPECT_FALSE(DecimalSymbolIsPoint("1.10 1,10 1.1"));
    EXPECT_FALSE(DecimalSymbolIsPoint("1,10"));
    EXPECT_FALSE(DecimalSymbolIsPoint(""));
}

TEST(DecimalSymbolTest, TheProgramsOwnFormattingPassesInTheCLocale) {
    // The locale is process-wide, so each test sets it itself and the comma test puts C back
    // afterwards.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_TRUE(DecimalSymbolIsPoint(FormattedOnePointOne())) << FormattedOnePointOne();
}

TEST(DecimalSymbolTest, AC_LibraryInACommaLocaleIsCaught) {
    // The test is skipped where the system has no such locale installed.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_FALSE(DecimalSymbolIsPoint(FormattedOnePointOne())) << FormattedOnePointOne();
    std::setlocale(LC_NUMERIC, "C");
}

TEST(CodePageTest, DoubleByteCharacterSetsAreRecognised) {
    // Both upper- and lower-case names are recognised, and an empty name is not double-byte.
    for (const char* codeset : {"GBK", "gb18030", "BIG5", "EUC-JP", "SHIFT_JIS", "EUC-KR"})
        EXPECT_TRUE(CodesetIsDoubleByte(codeset)) << codeset;
    for (const char* codeset : {"UTF-8", "ISO-8859-1", "ANSI_X3.4-1968", ""})
        EXPECT_FALSE(CodesetIsDoubleByte(codeset)) << codeset;
}

}  // namespace
}  // namespace benchcal
