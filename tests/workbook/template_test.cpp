/*
 * Checks the template loader: every shipped template parses, and parseTemplate's statement
 * language builds sheets, cells, formulas, formats and column widths. Blocks are named groups of
 * statements placed with "use". An optional row shifts every row a block writes, including
 * relative formula references, and nested placements add up. A failed parse gives no workbook and
 * an error prefixed with the source name and line.
 */
#include "workbook/template_loader.h"

#include <gtest/gtest.h>

namespace benchcal::workbook {
namespace {

TEST(Templates, EveryShippedTemplateLoads)
{
    for (const char* name : {"gas_setpoints.wbt", "report_ssl.wbt", "report_ptv.wbt", "report_gsv.wbt",
                             "report_heconserv.wbt", "report_fid.wbt", "report_npd.wbt", "report_gdi.wbt",
                             "report_ecd.wbt", "report_tcd.wbt", "report_fpd.wbt", "report_pdd.wbt"}) {
        const TemplateLoad load = loadNamedTemplate(QString::fromLatin1(name));
        EXPECT_TRUE(load.workbook) << name << ": " << load.error.toStdString();
    }
}

TEST(Templates, StatementsBuildCellsFormatsAndFills)
{
    // Worked through: "use twice" writes B1 = A1*2 = 6. D1:D3 gives each row its own formula with
    // B shifted, so D1 = 3 + 6 = 9 and D3 holds =$A$1+B3. series counts %1 from 0, so F3 reads
    // "2,". Doubled quotes inside text yield one quote.
    const TemplateLoad load = parseTemplate(QStringLiteral(R"(
format money number="0.00" bold color=#FF0000 align=right border-bottom=thin
block twice
  B1 =A1*2
end
sheet "One"
  width A:B 12.5
  A1 3
  use twice
  C1 "say ""hi"""
  D1:D3 =$A$1+B1
  down E1 1 2.5 "x"
  series F1:F3 "%1,"
  style A1:B1 money
sheet "Two"
)"),
                                             QStringLiteral("inline"), QString());
    ASSERT_TRUE(load.workbook) << load.error.toStdString();
    const Workbook& book = *load.workbook;
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheetName(2), QStringLiteral("Two"));
    const Sheet& s = book.sheet(1);
    // number() returns the computed formula result, not the formula text.
    EXPECT_EQ(s.number(1, 2), 6.0);
    EXPECT_EQ(s.value(1, 3).text(), QStringLiteral("say \"hi\""));
    EXPECT_EQ(s.entryText(3, 4), QStringLiteral("=$A$1+B3"));
    EXPECT_EQ(s.number(1, 4), 9.0);
    EXPECT_EQ(s.number(2, 5), 2.5);
    EXPECT_EQ(s.value(3, 5).text(), QStringLiteral("x"));
    EXPECT_EQ(s.value(3, 6).text(), QStringLiteral("2,"));
    EXPECT_EQ(s.columnWidth(2), 12.5);
    const CellFormat f = s.format(1, 2);
    EXPECT_EQ(f.numberFormat, QStringLiteral("0.00"));
    EXPECT_TRUE(f.bold);
    EXPECT_EQ(f.fontColor, kRed);
    EXPECT_EQ(f.align, HAlign::Right);
    EXPECT_EQ(f.borders.bottom, BorderStyle::Thin);
    EXPECT_EQ(f.borders.top, BorderStyle::None);
}

TEST(Templates, ABlockPlacedAtARowMovesEveryRowItWrites)
{
    // "at 11" moves a block's row 1 to row 11, so B3:B4 lands on B13:B14 and B14 = A14*2 = 2*2 =
    // 4. The series then gives D13 "p0" and D14 "p1".
    const TemplateLoad load = parseTemplate(QStringLiteral(R"(
format head bold
block table
  B1 "Title"
  style B2:C2 head
  B3:B4 =A3*2
  down C3 7 8
  series D3:D4 "p%1"
end
block twice
  use table
  use table at 6
end
sheet "S"
  use table at 11
  use twice at 21
  A13 1
  A14 2
)"),
                                             QStringLiteral("inline"), QString());
    ASSERT_TRUE(load.workbook) << load.error.toStdString();
    const Sheet& s = load.workbook->sheet(1);
    EXPECT_EQ(s.value(11, 2).text(), QStringLiteral("Title"));
    EXPECT_TRUE(s.value(1, 2).isEmpty()) << "nothing stays at the block's own rows";
    EXPECT_TRUE(s.format(12, 3).bold);
    EXPECT_FALSE(s.format(2, 3).bold);
    EXPECT_EQ(s.entryText(14, 2), QStringLiteral("=A14*2")) << "relative references move with the block";
    EXPECT_EQ(s.number(14, 2), 4.0);
    EXPECT_EQ(s.number(13, 3), 7.0);
    EXPECT_EQ(s.value(14, 4).text(), QStringLiteral("p1"));
    // Placements add up: "table at 6" inside "twice at 21" lands at row 26.
    EXPECT_EQ(s.value(21, 2).text(), QStringLiteral("Title"));
    EXPECT_EQ(s.value(26, 2).text(), QStringLiteral("Title"));
    EXPECT_EQ(s.entryText(28, 2), QStringLiteral("=A28*2"));
    EXPECT_TRUE(s.value(6, 2).isEmpty());
}

TEST(Templates, MistakesAreReportedWithTheirLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"A1 1", "t:1:"},
        {"sheet \"S\"\nA1 =1+", "t:2: formula ends too early"},
        {"sheet \"S\"\n\nA1 word", "t:3:"},
        {"sheet \"S\"\nuse nothing", "t:2: unknown block"},
        {"block b\nA1 1", "t:1: block without end"},
        {"format f colour=red", "t:1: bad format option"},
        {"include \"missing.wbt\"", "t:1: cannot read"},
        {"block b\nuse b\nend\nsheet \"S\"\nuse b", "blocks used too deeply"},
        {"block b\nA1 1\nend\nsheet \"S\"\nuse b at 0", "t:5: a block is placed at a row"},
        {"block b\nA2 1\nend\nsheet \"S\"\nuse b at 65536", "t:2: unknown statement"},
    };
    for (const auto& c : cases) {
        const TemplateLoad load = parseTemplate(QString::fromLatin1(c.text), QStringLiteral("t"), QStringLiteral("/nonexistent"));
        EXPECT_FALSE(load.workbook) << c.text;
        EXPECT_TRUE(load.error.contains(QString::fromLatin1(c.error))) << c.text << " -> " << load.error.toStdString();
    }
}

}  // namespace
}  // namespace benchcal::workbook
