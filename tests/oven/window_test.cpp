// The oven windows offscreen against the virtual oven: what starts a run,
// what the operator sees while it runs and after, the result file's choice
// and its viewer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "oven/result_file.h"
#include "oven_bench.h"
#include "support/qt_app.h"
#include "ui/access_keys.h"
#include "ui/frmOvenCalibration.h"
#include "ui/frmOvenPerformance.h"
#include "ui/frmReportOvenPerformanceDatabase.h"
#include "ui/plot_widget.h"

namespace benchcal::testing {
namespace {

// A bench for the window tests. Its report shares the bench's session, and JigPrefix is the text
// the window titles start with.
struct WindowBench : OvenBench {
    explicit WindowBench(const std::string& json = OvenBenchJson(
                             R"("thermal": {"heatingSeconds": 250.5, "coolingSeconds": 170.5}, "board": {"noise": 0})"))
        : OvenBench(json), report(session) {
        App();
        session.JigPrefix = "JIG #2 - ";
    }
    ReportFile report;
};

// The windows' status text comes from the child named StatusBar.
QString Status(const QWidget& w) { return Child<QPlainTextEdit>(w, "StatusBar")->toPlainText(); }

TEST(OvenCalibrationWindow, StartAsksForASerialNumberFirstAndRunsOnlyWithOne) {
    WindowBench b;
    frmOvenCalibration window(b.session, *b.gc, *b.ports, b.report);
    EXPECT_EQ(window.windowTitle(), "JIG #2 - Oven Calibration");
    EXPECT_EQ(Child<QLabel>(window, "lblPhase")->text(), "--- St-by ---");
    // Clearing the wire log means only frames sent by the start clicks are counted.
    b.wire->Clear();
    // "ABC" is taken as the serial number but starts no calibration; the window still keeps what
    // was typed.
    b.op.Type("ABC");
    Child<QPushButton>(window, "cmdStartCalibration")->click();
    EXPECT_TRUE(b.wire->Frames().empty()) << "no serial number, no calibration";
    EXPECT_EQ(window.SerialNumber(), "ABC");

    b.op.Type("712101234");
    Child<QPushButton>(window, "cmdStartCalibration")->click();
    // A run with a valid serial makes nine waits, the same count as the plot's nine marks below.
    EXPECT_EQ(window.Record().waits, 9);
    EXPECT_TRUE(b.report.Passed());
    EXPECT_TRUE(Status(window).startsWith("Finished.  Time for calibration: ")) << Status(window).toStdString();
    EXPECT_EQ(Child<QLabel>(window, "lblPhase")->text(), "--- St-by ---");
    EXPECT_TRUE(Child<QPushButton>(window, "cmdDone")->isEnabled());
    auto* plot = Child<PlotWidget>(window, "plotOven");
    // The meter curve must have more than 100 points after a full calibration.
    EXPECT_GT(plot->PointCount(QString::fromUtf8("Oven (meter) \u00B0C")), 100);
    EXPECT_EQ(plot->MarkCount(), 9);
}

TEST(OvenCalibrationWindow, EscapeAsksAndStopsTheRun) {
    WindowBench b;
    frmOvenCalibration window(b.session, *b.gc, *b.ports, b.report);
    // Answers are queued in order: the serial for the prompt, then Ok for the stop question. At
    // 120 s the timer calls reject, which asks that question, second in the history after the
    // serial prompt.
    b.op.Type("712101234").Answer(Reply::Ok);
    const auto escape = b.clock.StartTimer(120'000, [&] { window.reject(); });
    Child<QPushButton>(window, "cmdStartCalibration")->click();
    EXPECT_EQ(b.op.History().at(1).message.text, "You pressed the ESC key. Do you really want to stop?");
    EXPECT_EQ(Status(window), "Escape pressed by the user.");
    EXPECT_FALSE(b.report.Made());
}

TEST(OvenPerformanceWindow, ShowsTheUnitAndConfirmsALocalResultFile) {
    // An E model on 230 V. The label shows the 4600E, and the single message at construction is
    // the local result file's confirmation.
    WindowBench b(OvenBenchJson(R"("unit": {"model": "E", "mains": 230})"));
    b.op.Answer(Reply::Ok);
    frmOvenPerformance window(b.session, *b.gc, *b.ports, b.report);
    EXPECT_EQ(window.windowTitle(), "JIG #2 - Oven Performance Evaluation");
    EXPECT_EQ(Child<QLabel>(window, "lblSN")->text(), "Kestrel 4600E S/N:");
    EXPECT_EQ(Child<QLineEdit>(window, "SNText")->text(), "712001234");
    ASSERT_EQ(b.op.History().size(), 1u);
    EXPECT_EQ(b.op.History()[0].message.title, "Oven Performance");
    // With no stored path, the result file is the default name in the program folder.
    EXPECT_EQ(window.DatabasePath(), b.folder.Path() + kOvenDatabaseName);
    EXPECT_EQ(Child<QLabel>(window, "lblDataBaseFilename")->text().toStdString(),
              "Database filename: " + b.folder.Path() + kOvenDatabaseName);
}

TEST(OvenPerformanceWindow, ChoosingTheResultFileRefusesOtherNamesAndRemembersTheChoice) {
    WindowBench b;
    b.op.Answer(Reply::Ok);
    frmOvenPerformance window(b.session, *b.gc, *b.ports, b.report);
    std::vector<std::string> offered;
    std::vector<std::string> chosen{b.folder.File("results.txt"), b.folder.File("shared.DBF")};
    // The stub records each folder and name offered, then hands back the next queued choice.
    // results.txt comes first and is refused, then shared.DBF.
    window.ChooseDatabaseFile = [&](const std::string& folder, const std::string& name) {
        offered.push_back(folder + name);
        const std::string next = chosen.front();
        chosen.erase(chosen.begin());
        return next;
    };
    // One Ok answer is queued for each message the selection shows.
    b.op.Answer(Reply::Ok).Answer(Reply::Ok);
    window.SelectOvenPerformanceDatabaseFilename(true);
    ASSERT_EQ(offered.size(), 2u);
    // After the refusal the dialog is offered the default name again, not the refused one.
    EXPECT_EQ(offered[1], b.folder.Path() + kOvenDatabaseName) << "the default name comes back";
    EXPECT_NE(b.op.MessageTexts().at(1).find("is not valid"), std::string::npos);
    EXPECT_EQ(window.DatabasePath(), b.folder.File("shared.DBF"));
    EXPECT_EQ(StoredOvenDatabasePath(b.session), b.folder.File("shared.DBF"));

    // Cancelled: the path stays.
    window.ChooseDatabaseFile = [](const std::string&, const std::string&) { return std::string(); };
    window.SelectOvenPerformanceDatabaseFilename(true);
    EXPECT_EQ(window.DatabasePath(), b.folder.File("shared.DBF"));
}

TEST(OvenPerformanceWindow, ARunAppendsItsRecordWhichTheViewerShows) {
    WindowBench b;
    b.op.Answer(Reply::Ok);
    frmOvenPerformance window(b.session, *b.gc, *b.ports, b.report);
    Child<QPushButton>(window, "cmdStartOvenPerformance")->click();
    EXPECT_EQ(Status(window), "Finished.");
    EXPECT_EQ(window.Record().HeatingTime, 250);
    auto* plot = Child<PlotWidget>(window, "plotOven");
    EXPECT_GT(plot->PointCount(QStringLiteral("Power %")), 100);
    int records = -1;
    // The stub stands in for showing the viewer and only reads its record count.
    window.ShowViewer = [&](QDialog& viewer) {
        records = dynamic_cast<frmReportOvenPerformanceDatabase&>(viewer).Records();
    };
    window.mnuViewDatabase_Click();
    EXPECT_EQ(records, 1);
}

TEST(OvenDatabaseWindow, SaveWritesTheSheetBesideTheResultFile) {
    WindowBench b;
    const std::string path = b.folder.File(kOvenDatabaseName);
    frmReportOvenPerformanceDatabase viewer(b.session, path);
    // With no result file the viewer has no records, yet Save stays visible and works.
    EXPECT_EQ(viewer.Records(), 0);
    EXPECT_TRUE(viewer.Action("mnuSave")->isVisible());
    EXPECT_EQ(PlainCaption(viewer.Action("mnuPrintPreview")->text()), "Print Preview...");
    ASSERT_TRUE(viewer.mnuSave_Click());
    // The sheet is saved in the result file's folder, under the name
    // Kestrel4600OvenPerformance.xls.
    EXPECT_EQ(viewer.SavedPath().toStdString(), b.folder.File("Kestrel4600OvenPerformance.xls"));
}

}  // namespace
}  // namespace benchcal::testing
