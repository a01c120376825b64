// The detector reports in the program: the report sink finds each kind's
// window, fills and saves the report and shows it until it is closed.
#include "ui/frmReport.h"
#include "ui/report_window_sink.h"

#include "detectors/detector_records.h"
#include "detectors/detector_report_request.h"
#include "support/qt_app.h"
#include "support/test_session.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

namespace benchcal {
namespace {

namespace dk = detector_kind;

// Each of the seven kinds gets a fresh session. A zero-interval timer catches the modal report
// that Deliver puts up, records its name and title, and closes it so that Deliver can return.
TEST(DetectorReportWindows, TheSinkShowsEachKindsWindowWithItsSavedReport)
{
    testing::App();
    const struct {
        int kind;
        const char* caption;
    } cases[] = {
        {dk::kFid, "FID Test Report"}, {dk::kNpd, "NPD Test Report"}, {dk::kGdi, "GDI Test Report"},
        {dk::kEcd, "ECD Test Report"}, {dk::kTcd, "TCD Test Report"}, {dk::kFpd, "FPD Test Report"},
        {dk::kPdd, "PDD Test Report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        testing::TestSession ts;
        workbook::DetectorReportRecord record = testing::DetectorRecord(c.kind);
        QString shown;
        QString title;
        QTimer closer;
        // While Deliver runs, the report is the active modal window. The timer, fired by that
        // window's event loop, is what reads and closes it.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* report = qobject_cast<frmReport*>(QApplication::activeModalWidget())) {
                shown = report->objectName();
                title = report->windowTitle();
                report->close();
            }
        });
        // An interval of 0 fires on each pass of the event loop, so the report is closed as soon
        // as it is shown.
        closer.start(0);
        ReportWindowSink sink(ts.session);
        EXPECT_EQ(sink.Deliver(DetectorReportRequest(ts.session, c.kind, record, false)), 0);
        // Every kind's record saves under Tested modules in the session's folder with the same
        // file name. The window title is the caption, a dash and this path.
        const std::string file = ts.session.ProgramFolder() + "Tested modules/US1232030003.xls";
        EXPECT_EQ(shown.toStdString(), DetectorReportWindowName(c.kind));
        EXPECT_EQ(title.toStdString(), std::string(c.caption) + " - " + file);
        EXPECT_TRUE(std::filesystem::exists(file));
        // A report that was filled and saved marks its record as made.
        EXPECT_TRUE(record.ReportMade);
    }
}

// A window opened for an inlet report refuses a detector record with -1. It leaves ReportMade
// false and writes no file.
TEST(DetectorReportWindows, AnInletWindowFillsNoDetectorReport)
{
    testing::App();
    testing::TestSession ts;
    frmReport window(ts.session, kReportSSL);
    workbook::DetectorReportRecord record = testing::DetectorRecord(dk::kFid);
    EXPECT_EQ(window.SetDetReportTableValues(record, false), -1);
    EXPECT_FALSE(record.ReportMade);
    EXPECT_FALSE(std::filesystem::exists(ts.session.ProgramFolder() + "Tested modules/US1232030003.xls"));
}

}  // namespace
}  // namespace benchcal
