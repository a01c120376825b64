/*
 * Checks formatNumber against spreadsheet-style patterns, and the Sheet cell store's rules: a
 * format outlives writes and clears, and writes outside the grid are refused without moving
 * lastRow.
 */
#include "workbook/number_format.h"
#include "workbook/sheet.h"

#include <gtest/gtest.h>

namespace benchcal::workbook {
namespace {

TEST(NumberFormat, PatternsShowNumbersAsSpreadsheetsDo)
{
    // The cases fix the pattern rules. "#" drops a leading zero (0.5 gives ".5") and keeps a bare
    // point ("15."). "0" rounds 2.5 to 3, "%" multiplies by 100 (0.0021 gives "0.21%"), and quoted
    // text is copied as is.
    const struct {
        double value;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {15.5, "####.##", "15.5"},     {15, "####.##", "15."},       {1234.567, "##0.00", "1234.57"},
        {0.05, "0.00", "0.05"},        {2.345, "0.00", "2.35"},      {-2.1, "0.00", "-2.10"},
        {0.0021, "0.00%", "0.21%"},    {12.5, "###0.00", "12.50"},    {1234567, "#,##0", "1,234,567"},
        {0.5, "#.##", ".5"},           {2.5, "0", "3"},               {0.05, "General", "0.05"},
        {127500, "General", "127500"}, {123456, "0.000E+00", "1.235E+05"}, {7, "0.0\" ml\"", "7.0 ml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.expected))
            << c.value << " " << c.pattern;
}

TEST(SheetCells, WritesKeepTheFormatAndClearKeepsIt)
{
    Sheet sheet;
    CellFormat f;
    f.numberFormat = QStringLiteral("0.00");
    f.bold = true;
    // The format is set before the value and survives setNumber. clear() then empties the value
    // but keeps both the format and lastRow 3.
    sheet.setFormat(3, 2, f);
    sheet.setNumber(3, 2, 1.234);
    EXPECT_EQ(sheet.displayText(3, 2), QStringLiteral("1.23"));
    EXPECT_TRUE(sheet.format(3, 2).bold);
    sheet.clear(3, 2);
    EXPECT_TRUE(sheet.value(3, 2).isEmpty());
    EXPECT_EQ(sheet.format(3, 2), f);
    EXPECT_EQ(sheet.lastRow(), 3);
}

TEST(SheetCells, WritesOutsideTheGridAreRefused)
{
    Sheet sheet;
    // Rows and columns count from 1: row 0, column 257 and row 65537 are all refused. Reading (0,
    // 0) gives an empty value rather than failing.
    EXPECT_FALSE(sheet.setNumber(0, 1, 1));
    EXPECT_FALSE(sheet.setText(1, 257, QStringLiteral("x")));
    EXPECT_FALSE(sheet.setFormula(65537, 1, QStringLiteral("1")));
    EXPECT_EQ(sheet.lastRow(), 0);
    EXPECT_TRUE(sheet.value(0, 0).isEmpty());
}

}  // namespace
}  // namespace benchcal::workbook
