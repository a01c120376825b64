// The report window: menu, filling and automatic save, failed saves, Save
// as, and the sheet on screen and on paper.
#include "ui/access_keys.h"
#include "ui/frmReport.h"

#include "support/test_session.h"
#include "support/qt_app.h"
#include "workbook/sheet_print.h"
#include "workbook/sheet_view.h"
#include "workbook/xls_readback.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace benchcal {
namespace {

using testing::App;
using testing::TestSession;

// Builds a pressure record with five points where module, meter and set point agree, except module
// point 2, which reads 102.1 against 100. The start is 930 s before the clock's 36000, so a report
// finishing at 36000 spans 15.5 minutes.
workbook::InletReportRecord Record(const std::string& serial)
{
    workbook::InletReportRecord r;
    r.Operator = "Operator";
    r.SerialNumber = serial;
    r.Date = "December 13, 2026";
    r.StartTime = 10 * 3600 - 930;  // the test clock stands at 10:00
    const float sp[] = {10, 50, 100, 150, 200};
    for (int i = 0; i < 5; ++i)
        r.Pressure.Set[i] = r.Pressure.Module[i] = r.Pressure.Meter[i] = sp[i];
    r.Pressure.Points = 5;
    r.Pressure.FullScale = 1000;
    r.Pressure.Module[2] = 102.1f;
    return r;
}

class ReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // Appends "Tested modules/" and the file name to the program folder string exactly as it
    // stands.
    QString reportPath(const char* file)
    {
        return QString::fromStdString(ts.session.ProgramFolder()) + "Tested modules/" + file;
    }
    TestSession ts;
};

TEST_F(ReportWindowTest, FileMenuAndCaption)
{
    // The jig prefix leads the window caption.
    ts.session.JigPrefix = "JIG #2 - ";
    frmReport window(ts.session, kReportGSV);
    EXPECT_EQ(window.objectName(), QStringLiteral("frmReportGSV"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("JIG #2 - GSV Test Report"));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "fixed size";
    const QMenu* file = window.findChild<QMenu*>(QStringLiteral("mnuFile"));
    ASSERT_TRUE(file);
    QStringList texts;
    for (const QAction* a : file->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : PlainCaption(a->text()));
    EXPECT_EQ(texts, (QStringList{"Save", "Save as...", "-", "Page Setup...", "Print", "Print preview...", "-", "Exit"}));
    // Save stays hidden until something has been saved.
    EXPECT_FALSE(window.Action("mnuSave")->isVisible());
    EXPECT_TRUE(window.LoadError().isEmpty());
}

TEST_F(ReportWindowTest, InletKindsHaveTheirWindows)
{
    EXPECT_EQ(InletReportKindFor(1), &kReportSSL);
    EXPECT_EQ(InletReportKindFor(4), &kReportPTV);
    EXPECT_EQ(InletReportKindFor(101), &kReportHeConserv);
    EXPECT_EQ(InletReportKindFor(102), &kReportGSV);
    // An inlet code with no report window maps to null.
    EXPECT_EQ(InletReportKindFor(0), nullptr);
    EXPECT_STREQ(kReportGSV.dialogTitle, "Gas Sampling Valve test report");
    EXPECT_STREQ(kReportHeConserv.caption, "He saver Test Report");
}

TEST_F(ReportWindowTest, FillingSavesTheReportAndShowsFailedCells)
{
    frmReport window(ts.session, kReportSSL);
    workbook::InletReportRecord record = Record("US123");
    ASSERT_EQ(window.SetInjReportTableValues(record, false), 0);
    EXPECT_TRUE(record.ReportMade);
    // The fill stamps the end time from the clock, 10:00 = 36000 s.
    EXPECT_EQ(record.EndTime, 36000.0f);
    EXPECT_EQ(window.SavedPath(), reportPath("US123.xls"));
    EXPECT_TRUE(ts.op.History().empty());
    EXPECT_EQ(window.Book().title, QStringLiteral("US123.xls"));

    const auto* view = window.findChild<workbook::SheetView*>(QStringLiteral("F1Book1"));
    ASSERT_TRUE(view);
    // Zero-based (14, 4) is sheet cell E15, which shows the 102.1 − 100 = 2.10 deviation in red
    // bold.
    const QModelIndex e15 = view->model()->index(14, 4);
    EXPECT_EQ(e15.data(Qt::DisplayRole).toString(), QStringLiteral("2.10"));
    EXPECT_EQ(e15.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(e15.data(Qt::FontRole).value<QFont>().bold());
    // Zero-based (41, 6) is G42: 36000 − 35070 = 930 s, shown as 15.5 min.
    EXPECT_EQ(view->model()->index(41, 6).data().toString(), QStringLiteral("15.5 min."));

    // Reads the written file back, so the saved values, formats and cell types are checked as well
    // as the screen.
    const auto back = benchcal::testing::ReadBackXls(window.SavedPath());
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    const QString sheet = window.Book().sheetName(1);
    EXPECT_EQ(back.cell(sheet, "C42")["value"].toString(), QStringLiteral("-- Failed --"));
    EXPECT_TRUE(back.cell(sheet, "E15")["bold"].toBool());
    EXPECT_EQ(back.cell(sheet, "D15")["type"].toString(), QStringLiteral("number"));
}

TEST_F(ReportWindowTest, AReportThatCannotBeWrittenIsReportedAndKept)
{
    frmReport window(ts.session, kReportPTV);
    // The "../" serial makes the automatic save fail. It returns -1 and shows one message with the
    // session's title.
    workbook::InletReportRecord record = Record("../US123");
    EXPECT_EQ(window.SetInjReportTableValues(record, true), -1);
    ASSERT_EQ(ts.op.History().size(), 1u);
    const Message& m = ts.op.History()[0].message;
    EXPECT_EQ(m.text.rfind("Unable to write Report excel file: ../US123.xls", 0), 0u) << m.text;
    EXPECT_EQ(m.title, ts.session.TitleText);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(ts.session.ProgramFolder()) + "US123.xls"));
    // The failed save leaves the filled book in the window.
    EXPECT_EQ(window.Book().sheet(1).value(5, 3).text(), QStringLiteral("PTV module Validation ONLY report"));

    // Save as... offers the dialog with the window's title; cancelling is silent.
    QString askedTitle;
    // Returning an empty path acts as a cancelled dialog: nothing is saved and no message is
    // added.
    window.ChooseSaveFile = [&](const QString& title, const QString&) {
        askedTitle = title;
        return QString();
    };
    window.Action("mnuSaveAs")->trigger();
    EXPECT_EQ(askedTitle, QStringLiteral("PTV test report"));
    EXPECT_EQ(ts.op.History().size(), 1u);

    const QString elsewhere = QString::fromStdString(ts.folder.File("kept.xls"));
    window.ChooseSaveFile = [&](const QString&, const QString&) { return elsewhere; };
    window.Action("mnuSaveAs")->trigger();
    // After a save to a chosen path, the saved path and the book title follow the new file.
    EXPECT_EQ(window.SavedPath(), elsewhere);
    EXPECT_TRUE(benchcal::testing::ReadBackXls(elsewhere).ok);
    EXPECT_EQ(window.Book().title, QStringLiteral("kept.xls"));

    // A folder that doesn't exist makes the save fail. The second message names only the file,
    // x.xls.
    window.ChooseSaveFile = [&](const QString&, const QString&) { return QString::fromStdString(ts.folder.Path() + "no/such/folder/x.xls"); };
    window.Action("mnuSaveAs")->trigger();
    ASSERT_EQ(ts.op.History().size(), 2u);
    EXPECT_EQ(ts.op.History()[1].message.text.rfind("Unable to write Report excel file: x.xls", 0), 0u);
}

TEST_F(ReportWindowTest, SaveAsSuggestsTheSerialNumberInTheReportFolder)
{
    frmReport window(ts.session, kReportHeConserv);
    workbook::InletReportRecord record = Record("HS-9");
    ASSERT_EQ(window.SetInjReportTableValues(record, false), 0);
    QString suggested;
    window.ChooseSaveFile = [&](const QString&, const QString& s) {
        suggested = s;
        return QString();
    };
    // Called directly rather than through the menu. The suggestion is the serial number in the
    // reports folder, and the file is already there from the automatic save.
    window.mnuSaveAs_Click();
    EXPECT_EQ(suggested, reportPath("HS-9.xls"));
    const auto back = benchcal::testing::ReadBackXls(reportPath("HS-9.xls"));
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(back.cell(window.Book().sheetName(1), "C43")["value"].toString(), QStringLiteral("-- Failed --"));
}

TEST_F(ReportWindowTest, ExitClosesTheWindow)
{
    frmReport window(ts.session, kReportSSL);
    window.show();
    ASSERT_TRUE(window.isVisible());
    window.Action("mnuExit")->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ReportWindowTest, TheReportPrintsOnOnePage)
{
    frmReport window(ts.session, kReportSSL);
    workbook::InletReportRecord record = Record("P1");
    ASSERT_EQ(window.SetInjReportTableValues(record, false), 0);
    EXPECT_TRUE(benchcal::testing::ReadBackXls(window.SavedPath()).ok);
    const QString pdf = QString::fromStdString(ts.folder.File("report.pdf"));
    {
        // The writer lives in its own block, so the PDF is finished when it is destroyed, before
        // the file is read.
        QPdfWriter writer(pdf);
        writer.setPageLayout(workbook::pageLayoutFor(window.Book().current().pageSetup()));
        // printSheet returns the number of pages printed.
        EXPECT_EQ(workbook::printSheet(window.Book().current(), writer), 1);
    }
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    EXPECT_GT(file.size(), 1000);
}

}  // namespace
}  // namespace benchcal
