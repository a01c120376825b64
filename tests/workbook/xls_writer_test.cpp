/*
 * Writes workbooks with saveXlsFile and reads them back through ReadBackXls. The checks cover
 * values, computed formula results, formats, column widths, and long and repeated strings. They
 * also cover how a save fails: the previous file stays intact, no temporary file is left behind,
 * and a workbook without sheets is refused.
 */
#include "workbook/xls_writer.h"

#include "support/test_session.h"
#include "workbook/xls_readback.h"

#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace benchcal::workbook {
namespace {

using benchcal::testing::ReadBackXls;
using benchcal::testing::TempFolder;

// Full path of a file inside the temporary folder, as a QString.
QString path(const TempFolder& folder, const char* name)
{
    return QString::fromStdString(folder.File(name));
}

TEST(XlsWriter, ValuesFormulasAndFormatsReadBack)
{
    Workbook book;
    Sheet& first = book.addSheet(QStringLiteral("First"));
    first.setNumber(1, 1, 2.5);
    first.setNumber(2, 1, -1e-7);
    first.setText(1, 2, QStringLiteral("plain"));
    first.setText(2, 2, QStringLiteral("Grüße °C µ"));
    first.setText(3, 2, QStringLiteral("Ω and ∑"));
    first.setFormula(1, 3, QStringLiteral("A1*4"));
    first.setFormula(2, 3, QStringLiteral("B1&\"!\""));
    first.setFormula(3, 3, QStringLiteral("A1>1"));
    first.setFormula(4, 3, QStringLiteral("1/0"));
    first.setFormula(5, 3, QStringLiteral("IF(A1>1,\"\",1)"));
    // Expected result: SUM(A1:A2) = 2.5 - 1e-7, ROUND(-2.5,0) = -3, and ($A$1^2)% = 6.25 / 100 =
    // 0.0625.
    first.setFormula(6, 3, QStringLiteral("SUM(A1:A2)+ROUND(-A1,0)-($A$1^2)%"));
    CellFormat red;
    red.bold = true;
    red.fontColor = kRed;
    red.numberFormat = QStringLiteral("##0.000");
    red.align = HAlign::Center;
    red.borders.bottom = BorderStyle::Medium;
    first.setFormat(1, 1, red);
    CellFormat teal;
    teal.fontColor = 0x123456;  // not in the standard palette
    teal.italic = true;
    first.setFormat(1, 2, teal);
    CellFormat blankButFramed;
    blankButFramed.borders.bottom = BorderStyle::Thin;
    // A format on a cell without a value must still be written, and it reads back as a blank cell.
    first.setFormat(8, 4, blankButFramed);
    first.setColumnWidth(2, 20);
    Sheet& second = book.addSheet(QStringLiteral("Second one"));
    // Row 300, column 40 reads back as AN300 on a sheet whose name contains a space.
    second.setText(300, 40, QStringLiteral("far"));

    TempFolder folder;
    QString error;
    ASSERT_TRUE(saveXlsFile(book, path(folder, "book.xls"), &error)) << error.toStdString();
    const auto back = ReadBackXls(path(folder, "book.xls"));
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    ASSERT_EQ(back.book["sheets"].toArray().size(), 2);
    EXPECT_EQ(back.sheet("Second one")["cells"].toObject()["AN300"].toObject()["value"].toString(), QStringLiteral("far"));

    auto cell = [&](const char* name) { return back.cell(QStringLiteral("First"), QString::fromLatin1(name)); };
    EXPECT_EQ(cell("A1")["value"].toDouble(), 2.5);
    EXPECT_EQ(cell("A2")["value"].toDouble(), -1e-7);
    EXPECT_EQ(cell("B2")["value"].toString(), QStringLiteral("Grüße °C µ"));
    EXPECT_EQ(cell("B3")["value"].toString(), QStringLiteral("Ω and ∑"));
    // The reader sees computed results: 2.5*4 = 10, the joined text "plain!", the comparison as
    // bool 1, the division as "#DIV/0!", and the empty string from IF.
    EXPECT_EQ(cell("C1")["value"].toDouble(), 10.0);
    EXPECT_EQ(cell("C2")["value"].toString(), QStringLiteral("plain!"));
    EXPECT_EQ(cell("C3")["type"].toString(), QStringLiteral("bool"));
    EXPECT_EQ(cell("C3")["value"].toInt(), 1);
    EXPECT_EQ(cell("C4")["value"].toString(), QStringLiteral("#DIV/0!"));
    EXPECT_EQ(cell("C5")["value"].toString(), QString());
    EXPECT_NEAR(cell("C6")["value"].toDouble(), 2.5 - 1e-7 - 3 - 0.0625, 1e-12);

    EXPECT_EQ(cell("A1")["format"].toString(), QStringLiteral("##0.000"));
    EXPECT_TRUE(cell("A1")["bold"].toBool());
    EXPECT_EQ(cell("A1")["color"].toArray(), (QJsonArray{255, 0, 0}));
    // The reader reports Center as 2 and Medium as 2. Thin, below, reads as 1.
    EXPECT_EQ(cell("A1")["align"].toInt(), 2);
    EXPECT_EQ(cell("A1")["border_bottom"].toInt(), 2);
    EXPECT_EQ(cell("B1")["color"].toArray(), (QJsonArray{0x12, 0x34, 0x56}));
    EXPECT_TRUE(cell("B1")["italic"].toBool());
    EXPECT_FALSE(cell("B1")["bold"].toBool());
    // A2 has no format set, so it reads as "General".
    EXPECT_EQ(cell("A2")["format"].toString(), QStringLiteral("General"));
    EXPECT_EQ(cell("D8")["type"].toString(), QStringLiteral("blank"));
    EXPECT_EQ(cell("D8")["border_bottom"].toInt(), 1);
    // Widths are keyed by column number as a string.
    EXPECT_EQ(back.sheet(QStringLiteral("First"))["widths"].toObject()["2"].toDouble(), 20.0);
}

TEST(XlsWriter, ManyAndLongStringsSpanContinuationRecords)
{
    Workbook book;
    Sheet& s = book.addSheet(QStringLiteral("Strings"));
    // 3000 distinct labels plus strings of 20000 ASCII and 9000 wide characters test strings too
    // large for one record. Each must read back whole.
    for (int r = 1; r <= 3000; ++r)
        s.setText(r, 1, QStringLiteral("label number %1 of the long list").arg(r));
    const QString longAscii(20000, u'x');
    const QString longWide = QString(9000, u'λ') + QStringLiteral("end");
    s.setText(1, 2, longAscii);
    s.setText(2, 2, longWide);
    s.setText(3, 2, QStringLiteral("label number 7 of the long list"));  // shared with A7

    TempFolder folder;
    ASSERT_TRUE(saveXlsFile(book, path(folder, "s.xls")));
    const auto back = ReadBackXls(path(folder, "s.xls"));
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    const auto cells = back.sheet(QStringLiteral("Strings"))["cells"].toObject();
    EXPECT_EQ(cells["A2999"].toObject()["value"].toString(), QStringLiteral("label number 2999 of the long list"));
    EXPECT_EQ(cells["B1"].toObject()["value"].toString(), longAscii);
    EXPECT_EQ(cells["B2"].toObject()["value"].toString(), longWide);
    // The repeated text must read back identical to A7.
    EXPECT_EQ(cells["B3"].toObject()["value"].toString(), cells["A7"].toObject()["value"].toString());
}

TEST(XlsWriter, AFailedSaveLeavesTheOldFileAndSaysWhy)
{
    Workbook book;
    book.addSheet(QStringLiteral("S")).setNumber(1, 1, 1);
    TempFolder folder;
    QString error;
    // A missing target folder fails the save and fills the error text.
    EXPECT_FALSE(saveXlsFile(book, path(folder, "missing/folder/x.xls"), &error));
    EXPECT_FALSE(error.isEmpty());

    folder.Write("old.xls", "previous content");
    // Saving over an existing file replaces its bytes. Only old.xls remains afterwards, so no
    // temporary file is left.
    ASSERT_TRUE(saveXlsFile(book, path(folder, "old.xls")));
    EXPECT_NE(folder.Read("old.xls"), "previous content");
    EXPECT_EQ(ReadBackXls(path(folder, "old.xls")).cell(QStringLiteral("S"), QStringLiteral("A1"))["value"].toDouble(), 1.0);
    EXPECT_EQ(QDir(QString::fromStdString(folder.Path())).entryList(QDir::Files), QStringList{"old.xls"});

    // A write that fails once the temporary file exists, as on a full disk.
    const std::string saved = folder.Read("old.xls");
    book.sheet(1).setNumber(1, 1, 2);
    {
        // FileSizeLimit caps written file size at 512 bytes for this scope only. After the failed
        // save, the old bytes and the single file are unchanged.
        testing::FileSizeLimit full(512);
        EXPECT_FALSE(saveXlsFile(book, path(folder, "old.xls"), &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(folder.Read("old.xls"), saved);
    EXPECT_EQ(QDir(QString::fromStdString(folder.Path())).entryList(QDir::Files), QStringList{"old.xls"});

    Workbook empty;
    // A workbook without sheets is refused, and no file is created.
    EXPECT_FALSE(saveXlsFile(empty, path(folder, "empty.xls"), &error));
    EXPECT_FALSE(QFile::exists(path(folder, "empty.xls")));
}

}  // namespace
}  // namespace benchcal::workbook
