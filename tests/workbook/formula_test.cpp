/*
 * Checks the sheet's formula engine from the outside: setFormula parses a formula into a cell, the
 * sheet works it out, and value() gives back a number or an error kind. The fixture fills a few
 * cells and computes each formula in the spare cell T20, with the row given before the column in
 * every call. Other tests cover refused syntax, circular and very deep references, shifting
 * relative references, and recalculation of dependents after a write.
 */
#include "workbook/sheet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace benchcal::workbook {
namespace {

// A1 = 2, A2 = 3, A3 = "4" (numeric text), A4 = "abc", B1 = 10.
class FormulaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sheet.setNumber(1, 1, 2);
        sheet.setNumber(2, 1, 3);
        sheet.setText(3, 1, QStringLiteral("4"));
        sheet.setText(4, 1, QStringLiteral("abc"));
        sheet.setNumber(1, 2, 10);
    }
    // A refused formula fails the test and shows the parser's error text before any value is read.
    Value calc(const QString& formula)
    {
        QString error;
        EXPECT_TRUE(sheet.setFormula(20, 20, formula, &error)) << formula.toStdString() << ": " << error.toStdString();
        return sheet.value(20, 20);
    }
    Sheet sheet{QStringLiteral("S")};
};

TEST_F(FormulaTest, ArithmeticFollowsSpreadsheetPrecedence)
{
    // 2^3^2 = 64 shows that ^ groups left to right, (2^3)^2, and -2^2 = 4 shows that the sign
    // binds before ^. A3 holds the text 4, which counts in arithmetic (A3+1 = 5) but is skipped by
    // SUM over a range. SUM(A1:B2,1) is 2+3+10+1 because B2 is empty, and the empty Z99 reads as
    // 0.
    const struct {
        const char* formula;
        double expected;
    } cases[] = {
        {"1+2*3", 7},         {"(1+2)*3", 9},       {"2^3^2", 64},      {"-2^2", 4},
        {"2*-3", -6},         {"A1*B1+A2", 23},     {"$A$1+A$2", 5},    {"10/4", 2.5},
        {"50%*B1", 5},        {"SUM(A1:A3)", 5},    {"SUM(A1:B2,1)", 16}, {"MAX(A1:A2)-MIN(A1:B1)", 1},
        {"A3+1", 5},          {"1*((B1/A1)^2)", 25}, {"IF(A1>A2,1,2)", 2}, {"MIN(MAX(-5,0),3)", 0},
        {"ABS(-2.5)", 2.5},   {"INT(-1.5)", -2},    {"ROUND(2.345,2)", 2.35}, {"AVERAGE(A1:A2)", 2.5},
        {"SQRT(16)", 4},      {"Z99+1", 1},
    };
    for (const auto& c : cases) {
        const Value v = calc(QString::fromLatin1(c.formula));
        ASSERT_TRUE(v.isNumber()) << c.formula;
        EXPECT_NEAR(v.number(), c.expected, 1e-12) << c.formula;
    }
}

TEST_F(FormulaTest, ErrorsPropagateAsErrorValues)
{
    // Literal text passed straight to SUM is an error, unlike text reached through a reference,
    // and an error anywhere in an expression becomes the whole result.
    const struct {
        const char* formula;
        CellError expected;
    } cases[] = {
        {"1/0", CellError::Div0}, {"A4+1", CellError::Value}, {"SQRT(-1)", CellError::Num},
        {"SUM(A1,\"abc\")", CellError::Value}, {"0^-1", CellError::Div0}, {"(1/0)+A1", CellError::Div0},
    };
    for (const auto& c : cases) {
        const Value v = calc(QString::fromLatin1(c.formula));
        ASSERT_TRUE(v.isError()) << c.formula;
        EXPECT_EQ(v.error(), c.expected) << c.formula;
    }
}

TEST_F(FormulaTest, SumSkipsTextInReferences)
{
    EXPECT_EQ(calc(QStringLiteral("SUM(A1:A4)")).number(), 5.0);  // "4" and "abc" are text
    // The result is 2 + 4: the text in A4 is skipped, but the literal "4" is taken as a number.
    EXPECT_EQ(calc(QStringLiteral("SUM(A1,A4,\"4\")")).number(), 6.0);
}

TEST_F(FormulaTest, BadFormulasAreRefusedAndLeaveTheCell)
{
    sheet.setNumber(5, 5, 1);
    // Each refusal must set an error text and leave the cell's earlier number, 1, in place.
    for (const char* bad : {"1+", "SUM(A1", "FOO(1)", "A1:", "\"open", "1 2", "SUM()", "ABS(1,2)", "A0", "IW1"}) {
        QString error;
        EXPECT_FALSE(sheet.setFormula(5, 5, QString::fromLatin1(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
        EXPECT_EQ(sheet.value(5, 5).number(), 1.0) << bad;
    }
}

TEST_F(FormulaTest, CircularReferencesGiveAnErrorInsteadOfHanging)
{
    sheet.setFormula(7, 1, QStringLiteral("A8+1"));
    sheet.setFormula(8, 1, QStringLiteral("A7+1"));
    EXPECT_TRUE(sheet.value(7, 1).isError());
    EXPECT_TRUE(sheet.value(8, 1).isError());
    sheet.setNumber(8, 1, 1);  // breaking the circle heals the other cell
    EXPECT_EQ(sheet.value(7, 1).number(), 2.0);
}

TEST(FormulaChains, LongChainsCalculateOrFailWithoutCrashing)
{
    Sheet sheet;
    constexpr int kRows = 20000;
    // Downwards, in calculation order: every link resolves at once.
    sheet.setNumber(1, 1, 0);
    for (int r = 2; r <= kRows; ++r)
        sheet.setFormula(r, 1, QStringLiteral("A%1+1").arg(r - 1));
    // A20000 is 19999, one step per row up from the 0 in A1.
    EXPECT_EQ(sheet.number(kRows, 1), kRows - 1.0);
    // Upwards, against it: too deep to follow, an error instead of a crash.
    sheet.setNumber(kRows, 2, 0);
    for (int r = 1; r < kRows; ++r)
        sheet.setFormula(r, 2, QStringLiteral("B%1+1").arg(r + 1));
    EXPECT_TRUE(sheet.value(1, 2).isError());
    // B19999 is only one step from the constant in B20000, so it still resolves to 1 while B1
    // fails.
    EXPECT_EQ(sheet.number(kRows - 1, 2), 1.0);
}

TEST(FormulaShift, RelativeReferencesMoveAbsoluteOnesStay)
{
    // shifted takes rows then columns, so (3, 1) moves A10 to B13; only the unanchored parts of
    // C$1 and $D2 move, and $B$5 stays. A shift that takes a reference above row 1 turns it, or
    // its whole range, into #REF!.
    const auto parsed = Formula::parse(QStringLiteral("A10*$B$5+SUM(C$1:$D2)"));
    ASSERT_TRUE(parsed.formula);
    EXPECT_EQ(parsed.formula->shifted(3, 1)->text(), QStringLiteral("B13*$B$5+SUM(D$1:$D5)"));
    EXPECT_EQ(parsed.formula->shifted(-20, 0)->text(), QStringLiteral("#REF!*$B$5+SUM(#REF!)"));
}

TEST(FormulaShift, WritingRecalculatesDependentsAtOnce)
{
    Sheet sheet;
    sheet.setNumber(1, 1, 1);
    sheet.setFormula(1, 2, QStringLiteral("A1*2"));
    sheet.setFormula(1, 3, QStringLiteral("B1+1"));
    EXPECT_EQ(sheet.number(1, 3), 3.0);
    // setEntry reads the text " 5" as the number 5, so B1 = 10 and C1 = 11.
    sheet.setEntry(1, 1, QStringLiteral(" 5"));
    EXPECT_EQ(sheet.number(1, 3), 11.0);
    // Non-numeric text makes A1*2 an error, and C1 inherits that error.
    sheet.setEntry(1, 1, QStringLiteral("x"));
    EXPECT_TRUE(sheet.value(1, 3).isError());
    EXPECT_EQ(sheet.number(1, 1), 0.0);  // non-numeric text reads as 0
}

}  // namespace
}  // namespace benchcal::workbook
