// The modules window's history panel: the chosen position's last results,
// a run's entry appearing once it ends, and a past report opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "history/results_history.h"
#include "inlets/calibration.h"
#include "inlets/default_tables.h"
#include "modules/modules_available.h"
#include "procedure_bench.h"
#include "scenario_runs.h"
#include "support/qt_app.h"
#include "ui/frmModulesAvailable.h"
#include "ui/module_history_panel.h"
#include "ui/report_window_sink.h"

namespace benchcal::testing {
namespace {

// A table source with no linear table for any inlet.
struct NoTables : LinearTableSource {
    bool LinearTable(int, CalibrationTable&) override { return false; }
};

constexpr char kSerial[] = "US1230010001";

// The window on a bench with an SSL in front, recording into its program
// folder's history, which already holds two entries of that module.
struct HistoryWindowBench {
    // Records two entries before the window sees the history. One is from another station, with a
    // report path elsewhere; the other is from this station, and its report is a real file in the
    // bench folder, so opening it can be checked.
    HistoryWindowBench() {
        RunRecord other = MadeUpEntry(kSerial, "JIG #3 @ bench-b", "2025-01-10T08:00:00.000Z");
        RecordedFile report;
        report.role = "report";
        report.path = "/elsewhere/Tested modules/US1230010001.xls";
        report.sha256 = "ab";
        other.files.push_back(report);
        EXPECT_EQ(results.Record(other), "");
        b.folder.Write("kept.xls", "an earlier report");
        RunRecord here = MadeUpEntry(kSerial, results.Station(), "2025-02-10T08:00:00.000Z");
        here.procedure = "validate";
        here.verdict = "failed";
        // The report record is reused, keeping its role and hash; only the path changes to the
        // local file.
        report.path = b.folder.File("kept.xls");
        here.files = {report};
        EXPECT_EQ(results.Record(here), "");
        AddCatalogueProcedures(procedures, b.session, [this] { return b.gc.get(); }, *b.ports, *b.book, reports,
                               &results);
        // SetHistory comes before the clock advance, so the scan fills the panel before it is
        // looked up.
        window.SetHistory(results);
        b.clock.Advance(1000);  // the scan
        panel = window.findChild<ModuleHistoryPanel*>("fraHistory");
        rows = Child<QTreeWidget>(window, "lstHistory");
    }

    // Texts of every column of one top-level row; column 0 holds the time.
    QStringList Row(int index) const {
        QStringList texts;
        for (int column = 0; column < rows->columnCount(); ++column)
            texts << rows->topLevelItem(index)->text(column);
        return texts;
    }

    QApplication& app = App();
    ProcedureBench b{InletAt("front inlet", "SSL", kSerial)};
    // Program folder, default database settings, station name.
    history::ResultsHistory results{history::HistoryPlace{b.folder.Path(), {}, "JIG #2 @ bench-a"}};
    ModuleProcedures procedures;
    ReportWindowSink reports{b.session};
    NoTables tables;
    frmModulesAvailable window{b.session, *b.gc, procedures, tables};
    ModuleHistoryPanel* panel = nullptr;
    QTreeWidget* rows = nullptr;
};

TEST(ModuleHistoryPanel, ShowsTheModulesLastResultsAndTheRunJustEnded) {
    HistoryWindowBench w;
    ASSERT_NE(w.panel, nullptr);
    const auto* position = Child<QComboBox>(w.window, "cboHistoryPosition");
    ASSERT_EQ(position->count(), 1);
    // The position list shows the position followed by the serial.
    EXPECT_EQ(position->itemText(0), QStringLiteral("Front Inj   US1230010001"));
    ASSERT_EQ(w.rows->topLevelItemCount(), 2);
    // Newest first: this station's February validate that failed, then the other station's January
    // calibrate.
    EXPECT_EQ(w.Row(0).mid(1), (QStringList{"Validate", "failed", "JIG #2 @ bench-a"}));
    EXPECT_EQ(w.Row(1).mid(1), (QStringList{"Calibrate", "passed", "JIG #3 @ bench-b"}));
    EXPECT_TRUE(w.Row(1)[0].startsWith(QStringLiteral("2025-01-10")));

    // A pressure calibration stopped a minute and a half in.
    w.b.session.TaskSelection.fill(false);
    w.b.session.TaskSelection[inlet_task::kPressure] = true;
    // Polls every 20 ms for the modal frmWhatToDo and presses OK, since a modal dialog would
    // otherwise hold up the click below.
    QTimer accepter;
    QObject::connect(&accepter, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "frmWhatToDo")
            modal->findChild<QPushButton*>("cmdOK")->click();
    });
    accepter.start(20);
    // Two answers are queued, used in order by the operator prompts.
    w.b.op.Answer(Reply::Ok).Answer(Reply::Ok);  // the preparation message, then "stop?"
    bool hiddenWhileRunning = false;
    // At 90 s on the bench clock, if a calibration is running and no stop is pending yet, this
    // notes whether the panel is hidden and presses Stop.
    const auto stopper = w.b.clock.StartTimer(90'000, [&] {
        if (w.b.session.CalibrationBusy && !w.b.session.EscPressed) {
            hiddenWhileRunning = w.panel->isHidden();
            Child<QPushButton>(w.window, "cmdStop")->click();
        }
    });
    // The click returns only once the run has ended, which the ASSERT just below relies on.
    Child<QPushButton>(w.window, "cmdInjCalibrate(0)")->click();
    ASSERT_FALSE(w.b.session.CalibrationBusy);
    EXPECT_TRUE(hiddenWhileRunning) << "the run's plot and log have the room";
    EXPECT_FALSE(w.panel->isHidden());

    // The stopped run goes on top as a third row, with its verdict column drawn in red.
    ASSERT_EQ(w.rows->topLevelItemCount(), 3);
    EXPECT_EQ(w.Row(0).mid(1), (QStringList{"Calibrate", "stopped", "JIG #2 @ bench-a"}));
    EXPECT_EQ(w.rows->topLevelItem(0)->foreground(2).color(), QColor(Qt::red));
}

TEST(ModuleHistoryPanel, OpensAReportOfThisStationAndSaysWhereAnotherStationsLies) {
    HistoryWindowBench w;
    QStringList opened;
    // The opener records each path instead of opening it, and reports success.
    w.panel->SetOpener([&opened](const QString& path) {
        opened << path;
        return true;
    });
    auto* open = Child<QPushButton>(w.window, "cmdOpenReport");
    EXPECT_FALSE(open->isEnabled()) << "no row chosen yet";
    w.rows->setCurrentItem(w.rows->topLevelItem(0));
    ASSERT_TRUE(open->isEnabled());
    open->click();
    // Row 0 is this station's entry, whose report is the local kept.xls.
    EXPECT_EQ(opened, QStringList{QString::fromStdString(w.b.folder.File("kept.xls"))});

    w.rows->setCurrentItem(w.rows->topLevelItem(1));
    open->click();
    // Row 1 belongs to another station, so nothing is opened; the note names that station and the
    // path instead.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(Child<QLabel>(w.window, "lblHistoryNote")->text(),
              QStringLiteral("That report lies on the station JIG #3 @ bench-b: /elsewhere/Tested modules/"
                             "US1230010001.xls"));
}

}  // namespace
}  // namespace benchcal::testing
