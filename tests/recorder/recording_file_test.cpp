// The recording's files: the name, the rows as text, the book made from
// them (read back by an independent reader) and a book past one sheet.
#include "recorder/recording_file.h"

#include "support/test_session.h"
#include "workbook/xls_readback.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace benchcal {
namespace {

using testing::TempFolder;

// The name is month-day-year, a dash, a blank where a minus sign would go, then the seconds cut to
// a whole number: 45296.75 gives 45296, and 5.2 gives an unpadded 5.
TEST(RecordingName, DateThenWholeSecondsWithABlankForTheSign) {
    EXPECT_EQ(RecordingName(QDate(2024, 3, 15), 45296.75), "03-15-2024- 45296");
    EXPECT_EQ(RecordingName(QDate(2025, 12, 1), 5.2), "12-01-2025- 5");
}

class RecordingFileTest : public ::testing::Test {
protected:
    // Reads a recording back through the callback, one RecorderRow per line. If ReadRecording
    // reports a failure, the calling test fails with the reader's message.
    std::vector<RecorderRow> Rows(const std::string& path) {
        std::vector<RecorderRow> rows;
        std::string error;
        EXPECT_TRUE(ReadRecording(path, [&](const RecorderRow& row) { rows.push_back(row); }, error)) << error;
        return rows;
    }

    TempFolder folder;
};

TEST_F(RecordingFileTest, RowsGoOutAsTheyComeAndAnEarlierRecordingIsNeverReplaced) {
    RecordingFile file;
    std::string error;
    ASSERT_TRUE(file.Create(folder.File("Recording_data"), "03-15-2024- 45296", error)) << error;
    // An absent reading is written as an empty field, so the first row ends in a comma and the
    // second has two commas together. Lines end in CR LF.
    ASSERT_TRUE(file.Append({0, 23.5, std::nullopt}, error));
    ASSERT_TRUE(file.Append({0.5, std::nullopt, 101.325}, error));
    // Read while still open: every row is there already.
    EXPECT_EQ(folder.Read("Recording_data/03-15-2024- 45296.csv"),
              "Time (sec.),Temp. (C),Press. (kPa)\r\n0,23.5,\r\n0.5,,101.325\r\n");
    // The workbook path is the text file's path with .xls in place of .csv.
    EXPECT_EQ(file.BookPath(), folder.File("Recording_data/03-15-2024- 45296.xls"));

    RecordingFile second;
    // Creating again under the same name adds " (2)" instead of overwriting, and the first file
    // still reads back its two rows.
    ASSERT_TRUE(second.Create(folder.File("Recording_data"), "03-15-2024- 45296", error));
    EXPECT_EQ(second.Path(), folder.File("Recording_data/03-15-2024- 45296 (2).csv"));
    EXPECT_EQ(Rows(file.Path()).size(), 2u);
}

TEST_F(RecordingFileTest, ALineCutShortByACrashIsSkipped) {
    // The last line, "1,23.", has no line end, as when writing stops mid-row. The reader drops it
    // and keeps the two whole rows.
    folder.Write("r.csv", "Time (sec.),Temp. (C),Press. (kPa)\r\n0,23.5,1\r\n0.5,,2\r\n1,23.");
    const auto rows = Rows(folder.File("r.csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].elapsed, 0.5);
    EXPECT_FALSE(rows[1].temperature);
    EXPECT_EQ(rows[1].pressure, 2.0);
}

TEST_F(RecordingFileTest, SavedAsExcelWithTitlesNumbersAndEmptyCellsOrAsTheSameText) {
    const std::string text = "Time (sec.),Temp. (C),Press. (kPa)\r\n0,23.5,\r\n0.5,,101.325\r\n";
    folder.Write("r.csv", text);
    const workbook::SaveOutcome xls = SaveRecording(folder.File("r.csv"), QString::fromStdString(folder.File("r.xls")));
    ASSERT_TRUE(xls.ok) << xls.error.toStdString();
    const testing::ReadBack back = testing::ReadBackXls(xls.path);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    const QString sheet = QStringLiteral("Sheet1");
    EXPECT_EQ(back.cell(sheet, "A1")["value"].toString(), "Time (sec.)");
    EXPECT_EQ(back.cell(sheet, "B1")["value"].toString(), "Temp. (C)");
    EXPECT_EQ(back.cell(sheet, "C1")["value"].toString(), "Press. (kPa)");
    // Row 1 holds the titles, so data row n is sheet row n+1. The 0.5 row therefore lands in row
    // 3, and empty fields give cells with no entry.
    EXPECT_EQ(back.cell(sheet, "A3")["type"].toString(), "number");
    EXPECT_DOUBLE_EQ(back.cell(sheet, "A3")["value"].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(back.cell(sheet, "B2")["value"].toDouble(), 23.5);
    EXPECT_DOUBLE_EQ(back.cell(sheet, "C3")["value"].toDouble(), 101.325);
    EXPECT_TRUE(back.cell(sheet, "C2").isEmpty());
    EXPECT_TRUE(back.cell(sheet, "B3").isEmpty());

    // The target's extension picks the format even in upper case, so .CSV gets a byte-for-byte
    // copy of the text.
    const workbook::SaveOutcome csv =
        SaveRecording(folder.File("r.csv"), QString::fromStdString(folder.File("copy.CSV")));
    ASSERT_TRUE(csv.ok) << csv.error.toStdString();
    EXPECT_EQ(folder.Read("copy.CSV"), text);
}

TEST_F(RecordingFileTest, ARecordingLongerThanASheetGoesOnOnTheNextSheet) {
    {
        std::ofstream out(folder.File("long.csv"), std::ios::binary);
        out << "Time (sec.),Temp. (C),Press. (kPa)\r\n";
        for (int i = 0; i < kRowsPerSheet + 3; ++i)
            out << i << ",20,\r\n";
    }
    QString error;
    const auto book = RecordingBook(folder.File("long.csv"), error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->sheetCount(), 2);
    // Value i sits in row i+2, so row 65536 holding kRowsPerSheet-1 means a sheet carries the
    // title plus kRowsPerSheet data rows.
    EXPECT_EQ(book->sheet(1).lastRow(), 65536);
    EXPECT_EQ(book->sheet(1).number(65536, 1), kRowsPerSheet - 1);
    // The second sheet repeats the title row and takes the three leftover values, starting at
    // kRowsPerSheet and ending in row 4.
    EXPECT_EQ(book->sheet(2).value(1, 1).text(), QStringLiteral("Time (sec.)"));
    EXPECT_EQ(book->sheet(2).lastRow(), 4);
    EXPECT_EQ(book->sheet(2).number(2, 1), kRowsPerSheet);
}

}  // namespace
}  // namespace benchcal
