/*
 * Tests the gas calibration workbook, a 13-sheet template in which a table selector picks the
 * sheet; selectors 3, 13, -1, 15 and 255 have no sheet. Set points and the full scale are read
 * from a sheet. SetBlockT writes the block temperature into the sheet, and ReadTab writes
 * MeasuredValues into it and reads back a 256-point linear table, the calibration table and a
 * correlation factor. SaveCalibrationTableFile writes the book as an .xls named after the module
 * serial that belongs to the sheet. Unload drops all edits, so the template is loaded again.
 */
#include "workbook/gas_tables.h"

#include "support/test_session.h"
#include "workbook/xls_readback.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace benchcal::workbook {
namespace {

using benchcal::testing::TestSession;

// The fixture holds one gas-table object on a test session; its helpers reach a selector's sheet
// by name and set the measured values or read the set points.
class GasTablesTest : public ::testing::Test {
protected:
    // Column C of the sheet: the full scale in hundredths.
    double C2(int tbl) { return sheetOf(tbl).number(2, 3); }
    // Sheets are numbered from 1, and the sheet name for a selector comes from GasSheetFor.
    Sheet& sheetOf(int tbl)
    {
        Workbook* book = tables.Book();
        return book->sheet(book->sheetNumber(QString::fromLatin1(GasSheetFor(tbl)->name)));
    }
    // Zero-filling first means a shorter list leaves no old readings behind, and measure({})
    // clears them all.
    void measure(const std::vector<float>& values)
    {
        tables.MeasuredValues.fill(0);
        std::copy(values.begin(), values.end(), tables.MeasuredValues.begin());
    }
    // Only the first n entries are returned, without the terminating zero.
    std::vector<float> setPoints(int tbl)
    {
        std::array<float, 100> sp{};
        int n = 0;
        float fs = 0;
        tables.ReadSetPointsTab(tbl, sp, n, fs);
        std::vector<float> points;
        for (int i = 0; i < n; ++i)
            points.push_back(sp[i]);
        return points;
    }

    TestSession ts;
    frmExcelGasTables tables{ts.session};
};

TEST_F(GasTablesTest, SheetsStandInTheirOrder)
{
    Workbook* book = tables.Book();
    ASSERT_TRUE(book) << tables.LoadError().toStdString();
    const QStringList order = {"Inlet-P", "Split-Flow", "GSVSplit-Flow", "Purge-Flow", "FID-H2", "FID-Air", "Aux-P",
                               "ECD-Mkup", "NPD-H2", "NPD-Air", "NPD-Mkup", "TCD-Mkup", "FID-Mkup"};
    ASSERT_EQ(book->sheetCount(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(book->sheetName(i + 1), order[i]);
}

TEST_F(GasTablesTest, SetPointsAndFullScaleOfEverySheet)
{
    // Full scales are given in set-point units, but the sheet keeps them in hundredths, so 1250
    // appears as 125000 at the top of the linear table.
    const struct {
        int tbl;
        float fullScale;
        std::vector<float> setPoints;
        const char* title;
    } cases[] = {
        {0, 1000, {10, 50, 100, 150, 200, 250}, "INLET PRESSURE"},
        {1, 1250, {5, 10, 25, 50, 75, 100, 150}, "SPLIT FLOW"},
        {2, 50, {1, 1.5, 2.5, 4, 5}, "PURGE FLOW"},
        {4, 100, {2, 5, 10, 15, 25, 30}, "FID HYDROGEN"},
        {5, 500, {5, 10, 50, 75, 100, 150}, "FID AIR"},
        {6, 50, {2.5, 5, 7, 10, 15, 20}, "FID MAKE-UP (N2)"},
        {7, 10, {0.5, 1, 2, 3, 4, 5}, "NPD HYDROGEN"},
        {8, 500, {5, 10, 50, 75, 100, 150}, "NPD AIR"},
        {9, 50, {2.5, 5, 7, 10, 15, 20}, "NPD MAKE-UP (N2)"},
        {10, 500, {5, 10, 15, 20, 30, 150}, "ECD MAKE-UP (N2)"},
        {11, 5, {0.75, 1, 1.25, 1.5, 1.75, 2}, "TCD MAKE-UP (N2)"},
        {12, 1000, {50, 75, 100, 150, 200, 250}, "INLET PRESSURE"},
        {14, 1250, {5, 10, 25, 50, 70, 85, 100}, "SPLIT FLOW GSV"},
    };
    for (const auto& c : cases) {
        std::array<float, 100> sp{};
        sp.fill(-1);
        int n = -1;
        float fs = 0;
        EXPECT_EQ(tables.ReadSetPointsTab(c.tbl, sp, n, fs), 0);
        EXPECT_EQ(fs, c.fullScale) << c.tbl;
        EXPECT_EQ(std::vector<float>(sp.begin(), sp.begin() + n), c.setPoints) << c.tbl;
        EXPECT_EQ(sp[n], 0.0f) << "the terminating zero is stored";
        EXPECT_EQ(sp[n + 1], -1.0f) << "nothing after it";
        EXPECT_EQ(sheetOf(c.tbl).value(1, 1).text(), QString::fromLatin1(c.title));
        const bool flow = c.tbl != 0 && c.tbl != 12;
        EXPECT_EQ(sheetOf(c.tbl).number(26, flow ? 6 : 9), c.setPoints.size()) << "n of " << c.tbl;
    }
}

TEST_F(GasTablesTest, AZeroSetPointEndsTheList)
{
    // Set points start at row 10 of column A, so a zero in row 12 keeps only the first two.
    sheetOf(1).setNumber(12, 1, 0);
    EXPECT_EQ(setPoints(1), (std::vector<float>{5, 10}));
}

TEST_F(GasTablesTest, SelectorsWithoutSheetDoNothing)
{
    // ReadTab(1) runs first so that there is a selected table and a linear table for the refused
    // selectors to leave unchanged.
    tables.ReadTab(1);
    const auto linear = tables.LinearTable;
    for (int tbl : {3, 13, -1, 15, 255}) {
        std::array<float, 100> sp{};
        int n = 7;
        float fs = 9;
        EXPECT_EQ(tables.ReadSetPointsTab(tbl, sp, n, fs), 0);
        EXPECT_EQ(n, 7);
        EXPECT_EQ(fs, 9);
        EXPECT_EQ(tables.ReadTab(tbl), 0);
        // A selector with no sheet gets success from ReadTab but changes nothing; the save is the
        // call that reports -1.
        EXPECT_EQ(tables.CurrentTblType, 1);
        EXPECT_EQ(tables.LinearTable, linear);
        EXPECT_EQ(tables.SetBlockT(tbl, 25), 0);
        EXPECT_EQ(tables.ReadCorrelationFactor(tbl), 0.0f);
        EXPECT_EQ(tables.SaveCalibrationTableFile(tbl, {"S1", "S2", "S3"}), -1);
    }
}

TEST_F(GasTablesTest, WithoutMeasurementsTheTemplateGivesTheIdentityTable)
{
    // With no readings, ReadTab leaves column B as it is and the linear table is C2 * k / 255; for
    // split flow, C2 = 125000 gives about 490.2 at k = 1.
    for (int tbl : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}) {
        const double before = sheetOf(tbl).number(11, 2);
        EXPECT_EQ(tables.ReadTab(tbl), 0);
        EXPECT_TRUE(tables.TablesRead);
        EXPECT_EQ(tables.CurrentTblType, tbl);
        EXPECT_EQ(sheetOf(tbl).number(11, 2), before) << "nothing written";
        const double c2 = C2(tbl);
        for (int k = 0; k < 256; ++k) {
            EXPECT_NEAR(tables.LinearTable[k], c2 * k / 255, c2 * 1e-6) << tbl << " " << k;
            EXPECT_NEAR(tables.CalibrationTable[k], tables.LinearTable[k], c2 * 1e-5) << tbl << " " << k;
        }
        EXPECT_NEAR(tables.ReadCorrelationFactor(tbl), 1.0, 1e-6) << tbl;
    }
}

TEST_F(GasTablesTest, SplitFlowTwoPercentHigh)
{
    std::vector<float> measured;
    for (float sp : setPoints(1))
        measured.push_back(sp * 1.02f);
    // Readings 2 % above every set point fit with Kb = 1.02 in H29, so the top of the calibration
    // table is 1.02 * 125000 = 127500.
    measure(measured);
    tables.SetBlockT(1, 20);
    tables.ReadTab(1);
    // SetBlockT wrote 20 into B3. Measured values go in column B from row 10, so the seventh lands
    // in B16 as 150 * 1.02 = 153.
    EXPECT_EQ(sheetOf(1).number(3, 2), 20.0);
    EXPECT_NEAR(sheetOf(1).number(29, 8), 1.02, 1e-5);  // Kb
    EXPECT_NEAR(tables.ReadCorrelationFactor(1), 1.0, 1e-6);
    EXPECT_NEAR(tables.CalibrationTable[255], 1.02 * 125000, 0.5);
    EXPECT_NEAR(tables.LinearTable[255], 125000, 0.01);
    EXPECT_EQ(sheetOf(1).number(16, 2), 153.0) << "the seventh value is written too";
}

TEST_F(GasTablesTest, TableIsClampedToItsCeiling)
{
    const struct {
        int tbl;
        double ceiling;
    } cases[] = {{1, 1.2 * 125000}, {0, 1.1 * 100000}, {12, 1.1 * 100000}};
    for (const auto& c : cases) {
        std::vector<float> measured;
        for (float sp : setPoints(c.tbl))
            measured.push_back(sp * 1.5f);
        measure(measured);
        tables.ReadTab(c.tbl);
        EXPECT_NEAR(tables.CalibrationTable[255], c.ceiling, 1e-3) << c.tbl;
        // The table still climbs from entry 150 up towards the ceiling.
        EXPECT_GT(tables.CalibrationTable[254], tables.CalibrationTable[150]) << c.tbl;
        // A large negative offset pushes the low end below 0.
        for (float& v : measured)
            v -= 40;
        measure(measured);
        tables.ReadTab(c.tbl);
        // Lowering the readings by 40 sends the first entries below zero, and they are held at 0.
        EXPECT_EQ(tables.CalibrationTable[0], 0.0f) << c.tbl;
        EXPECT_EQ(tables.CalibrationTable[1], 0.0f) << c.tbl;
    }
}

TEST_F(GasTablesTest, PressureSheetsUseTheLinearFit)
{
    // Curved readings: the pressure table must follow the straight line
    // through them, not the parabola.
    const std::vector<float> sp = setPoints(0);
    std::vector<float> measured;
    for (float x : sp)
        measured.push_back(x + 0.002f * x * x);
    measure(measured);
    tables.ReadTab(0);
    const Sheet& s = sheetOf(0);
    // Least squares by hand, in hundredths.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < sp.size(); ++i) {
        const double x = sp[i] * 100.0, y = static_cast<double>(measured[i]) * 100.0;
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double n = sp.size();
    const double slope = (sxy - sx * sy / n) / (sxx - sx * sx / n);
    const double intercept = (sy - sx * slope) / n;
    // K32 holds the slope and L32 the intercept of that line, and G34 must equal J34 exactly.
    EXPECT_NEAR(s.number(32, 11), slope, 1e-9 * slope);
    EXPECT_NEAR(s.number(32, 12), intercept, 1e-5 * std::fabs(intercept));
    EXPECT_NEAR(s.number(34, 7), s.number(34, 10), 0.0);
    // Each checked entry is the line applied to the linear table, clamped between 0 and 110 % of
    // the 100000 full scale.
    for (int k : {0, 100, 255})
        EXPECT_NEAR(tables.CalibrationTable[k], std::clamp(slope * tables.LinearTable[k] + intercept, 0.0, 110000.0), 0.05);
    // CF rates the quadratic fit, which these readings match exactly.
    EXPECT_NEAR(tables.ReadCorrelationFactor(0), 1.0f, 1e-6);
}

TEST_F(GasTablesTest, TemperatureAndGasCorrectionsOnDataWithOffset)
{
    // Make-up sheets correct both axes by temperature and gas factor; an
    // offset of 1 ml/min then shows as a corrected offset of the fit.
    const struct {
        int tbl;
        double gasFactor;
    } cases[] = {{6, 1 / 0.9}, {9, 1 / 0.9}, {10, 1 / 0.9}, {11, 1.0}, {5, 1.0}};
    for (const auto& c : cases) {
        std::vector<float> measured;
        for (float sp : setPoints(c.tbl))
            measured.push_back(sp + 1.0f);
        measure(measured);
        tables.SetBlockT(c.tbl, 45.5f);
        tables.ReadTab(c.tbl);
        const Sheet& s = sheetOf(c.tbl);
        // The temperature factor, about 1.15 here, is kept in B5. C10 and D10 are A10 and B10
        // multiplied by it and by the gas factor.
        const double tempFactor = std::pow((45.5 + 273.16) / (20 + 273.16), 1.667);
        EXPECT_NEAR(s.number(5, 2), tempFactor, 1e-12) << c.tbl;
        const double factor = tempFactor * c.gasFactor;
        EXPECT_NEAR(s.number(10, 3), s.number(10, 1) * factor, 1e-9) << c.tbl;
        EXPECT_NEAR(s.number(10, 4), s.number(10, 2) * factor, 1e-9) << c.tbl;
        // The 1 ml/min offset is 100 in hundredths. The fit therefore gives Ka 0 in G29, Kb 1 in
        // H29, and Kc = 100 times the factor in I29, which is added to every calibration entry.
        EXPECT_NEAR(s.number(29, 7), 0.0, 1e-9) << "Ka of " << c.tbl;
        EXPECT_NEAR(s.number(29, 8), 1.0, 1e-6) << "Kb of " << c.tbl;
        EXPECT_NEAR(s.number(29, 9), 100 * factor, 1e-2) << "Kc of " << c.tbl;
        EXPECT_NEAR(tables.CalibrationTable[100], tables.LinearTable[100] + 100 * factor, 0.05) << c.tbl;
    }
}

TEST_F(GasTablesTest, HydrogenSheetsFitWithSwappedAxes)
{
    // On hydrogen selectors 4 and 7 the fit runs measured against set, so readings 5 % high give
    // Kb = 1/1.05 and a table top of C2/1.05.
    for (int tbl : {4, 7}) {
        std::vector<float> measured;
        for (float sp : setPoints(tbl))
            measured.push_back(sp * 1.05f);
        measure(measured);
        tables.ReadTab(tbl);
        EXPECT_NEAR(sheetOf(tbl).number(29, 8), 1 / 1.05, 1e-5) << tbl;
        EXPECT_NEAR(tables.CalibrationTable[255], C2(tbl) / 1.05, C2(tbl) * 1e-5) << tbl;
        EXPECT_EQ(sheetOf(tbl).value(9, 3).text(), QStringLiteral("act corr T"));
    }
}

TEST_F(GasTablesTest, SetBlockTLeavesThePressureSheetAlone)
{
    // SetBlockT skips selector 0: B3 stays empty and the book does not move off sheet 1.
    tables.SetBlockT(0, 55);
    EXPECT_TRUE(sheetOf(0).value(3, 2).isEmpty());
    EXPECT_EQ(tables.Book()->currentSheetNumber(), 1);
    tables.SetBlockT(2, 41.25f);
    EXPECT_EQ(sheetOf(2).number(3, 2), 41.25);
}

TEST_F(GasTablesTest, UnloadReturnsToTheTemplate)
{
    measure({6, 11, 26, 51, 76, 101, 151});
    tables.SetBlockT(1, 40);
    tables.ReadTab(1);
    const float changed = tables.CalibrationTable[128];
    // Unload drops the edited book, so the next ReadTab starts from the template, whose B3 holds
    // 30.2.
    tables.Unload();
    EXPECT_FALSE(tables.IsLoaded());
    measure({});
    tables.ReadTab(1);
    EXPECT_NE(tables.CalibrationTable[128], changed);
    EXPECT_NEAR(tables.CalibrationTable[128], tables.LinearTable[128], 0.01);
    EXPECT_EQ(sheetOf(1).number(3, 2), 30.2);
}

class GasTablesSaveTest : public GasTablesTest {
protected:
    // Calibration files go under the program folder, in the sub-folder kCalibrationFileFolder.
    QString folder() { return QString::fromStdString(ts.session.ProgramFolder()) + kCalibrationFileFolder; }
};

TEST_F(GasTablesSaveTest, FlowSelectorsOfTheInletWriteNothing)
{
    // Selector 2 is refused before any file or message is produced.
    EXPECT_EQ(tables.SaveCalibrationTableFile(2, {"INL1", "DET1", "AUX1"}), -1);
    EXPECT_FALSE(QDir(folder()).exists() && !QDir(folder()).isEmpty());
    EXPECT_TRUE(ts.op.History().empty());
}

TEST_F(GasTablesSaveTest, FileIsNamedAfterTheModuleOfTheSheet)
{
    const struct {
        int tbl;
        const char* file;
    } cases[] = {{0, "INL1.xls"}, {5, "DET1.xls"}, {12, "AUX1.xls"}};
    for (const auto& c : cases) {
        ASSERT_EQ(tables.SaveCalibrationTableFile(c.tbl, {"INL1", "DET1", "AUX1"}), 0) << c.tbl;
        EXPECT_EQ(tables.LastSavedPath(), folder() + "/" + c.file);
        const auto back = benchcal::testing::ReadBackXls(folder() + "/" + c.file);
        ASSERT_TRUE(back.ok) << back.error.toStdString();
        EXPECT_EQ(back.book["sheets"].toArray().size(), 13);
        // After a save, the book takes the file name as its title, is tagged 11 and counts as
        // unmodified.
        EXPECT_EQ(tables.Book()->title, QString::fromLatin1(c.file));
        EXPECT_EQ(tables.Book()->tag, QStringLiteral("11"));
        EXPECT_FALSE(tables.Book()->modified);
    }
}

TEST_F(GasTablesSaveTest, SavedWorkbookReadsBackWithMeasuredValuesAndResults)
{
    measure({5.1f, 10.2f, 25.5f, 51, 76.5f, 102, 153});
    tables.SetBlockT(1, 20);
    tables.ReadTab(1);
    // Saving with selector 0 names the file after the inlet serial but still writes every sheet,
    // including the split-flow readings.
    ASSERT_EQ(tables.SaveCalibrationTableFile(0, {"INL-7", "", ""}), 0);
    const auto back = benchcal::testing::ReadBackXls(folder() + "/INL-7.xls");
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    const auto sheets = back.book["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 13);
    EXPECT_EQ(sheets[6].toObject()["name"].toString(), QStringLiteral("Aux-P"));
    EXPECT_EQ(back.cell("Split-Flow", "B16")["value"].toDouble(), 153.0);
    EXPECT_EQ(back.cell("Split-Flow", "B3")["value"].toDouble(), 20.0);
    // V259 holds calibration entry 255, which is 1.02 * 125000 = 127500 on Split-Flow; Inlet-P was
    // never measured and keeps its identity top of 100000.
    EXPECT_NEAR(back.cell("Split-Flow", "V259")["value"].toDouble(), 127500, 0.5);
    EXPECT_NEAR(back.cell("Split-Flow", "G34")["value"].toDouble(), 1.0, 1e-6);
    EXPECT_EQ(back.cell("Split-Flow", "R259")["value"].toString(), QStringLiteral("255,"));
    EXPECT_EQ(back.cell("Inlet-P", "A1")["value"].toString(), QStringLiteral("INLET PRESSURE"));
    EXPECT_NEAR(back.cell("Inlet-P", "V259")["value"].toDouble(), 100000, 1e-6);

    // Every formula of every sheet, as an independent decoder reads its
    // tokens, with its stored result.
    const auto normalized = [](QString text) {
        // Brackets are dropped and a .0 after a digit is removed, so 10.0 and 10 compare equal
        // while 1.05 is left as it is.
        text.remove(u'(').remove(u')');
        return text.replace(QRegularExpression(QStringLiteral("(\\d)\\.0(?!\\d)")), QStringLiteral("\\1"));
    };
    Workbook* book = tables.Book();
    int checked = 0;
    for (int n = 1; n <= book->sheetCount(); ++n) {
        const QJsonObject cells = back.sheet(book->sheetName(n))["cells"].toObject();
        // Only formula cells are compared, and their numeric results must match the stored values
        // to double precision.
        book->sheet(n).forEachCell([&](const Sheet::CellView& c) {
            if (c.content.kind != CellKind::Formula)
                return;
            const QJsonObject stored = cells[cellName(c.row, c.col)].toObject();
            ASSERT_EQ(normalized(stored["formula"].toString()), normalized(c.content.formula->text()))
                << book->sheetName(n).toStdString() << "!" << cellName(c.row, c.col).toStdString();
            if (c.value.isNumber()) {
                ASSERT_DOUBLE_EQ(stored["value"].toDouble(), c.value.number());
            }
            ++checked;
        });
    }
    EXPECT_GT(checked, 13 * 800);
}

TEST_F(GasTablesSaveTest, SerialNumbersThatLeaveTheFolderAreRefused)
{
    // Serials with separators, dot-dot, only blanks, no characters or a tab are each refused, with
    // a message that names the serial number.
    for (const char* serial : {"../escape", "a/b", "a\\b", "..", "  ", "", "x\ty"}) {
        EXPECT_EQ(tables.SaveCalibrationTableFile(0, {serial, "", ""}), -1) << serial;
        ASSERT_FALSE(ts.op.History().empty());
        const std::string text = ts.op.History().back().message.text;
        EXPECT_EQ(text.rfind("Unable to write calibration excel file: ", 0), 0u) << text;
        EXPECT_NE(text.find("serial number"), std::string::npos) << text;
    }
    // No escape.xls appears in the program folder itself.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(ts.session.ProgramFolder()) + "escape.xls"));
}

TEST_F(GasTablesSaveTest, AFailedWriteIsReported)
{
    // A folder standing at the file's path makes the write fail, and the single message carries
    // the session's title.
    QDir().mkpath(folder() + "/INL1.xls");  // a folder where the file should go
    EXPECT_EQ(tables.SaveCalibrationTableFile(0, {"INL1", "", ""}), -1);
    ASSERT_EQ(ts.op.History().size(), 1u);
    EXPECT_EQ(ts.op.History()[0].message.text.rfind("Unable to write calibration excel file: INL1.xls", 0), 0u);
    EXPECT_EQ(ts.op.History()[0].message.title, ts.session.TitleText);
}

}  // namespace
}  // namespace benchcal::workbook
