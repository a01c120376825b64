// The modules window's commands reach the inlet procedures: Calibrate,
// Validate and the heater offset are offered for an inlet, and a
// linearity check ends with the kind's report window on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "inlets/calibration.h"
#include "inlets/default_tables.h"
#include "modules/modules_available.h"
#include "procedure_bench.h"
#include "support/qt_app.h"
#include "ui/frmModulesAvailable.h"
#include "ui/frmReport.h"
#include "ui/plot_widget.h"
#include "ui/report_window_sink.h"

namespace benchcal::testing {
namespace {

// Ticks only the linearity check and report.
struct ReportOnly : TaskChooser {
    bool Choose(const TaskBoxes&, TaskTicks& ticks) override {
        ticks.fill(false);
        ticks[inlet_task::kLinearityReport] = true;
        return true;
    }
};

struct NoTables : LinearTableSource {
    bool LinearTable(int, CalibrationTable&) override { return false; }
};

// An inlet (an SSL unless told) in the front position with the catalogue's
// procedures, as the program registers them.
struct CatalogueBench {
    explicit CatalogueBench(const InletSetup& setup = InletAt("front inlet", "SSL", "US1230010001")) : b(setup) {
        AddCatalogueProcedures(procedures, b.session, [this] { return b.gc.get(); }, *b.ports, *b.book, reports);
    }
    ProcedureBench b;
    ModuleProcedures procedures;
    ReportWindowSink reports{b.session};
    NoTables tables;
};

// The modules window on that bench, its scan done.
struct WindowBench : CatalogueBench {
    WindowBench() { b.clock.Advance(1000); }
    frmModulesAvailable window{b.session, *b.gc, procedures, tables};
};

// Closes the report window a linearity check shows.
void CloseReportsWith(QTimer& closer) {
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* report = qobject_cast<frmReport*>(QApplication::activeModalWidget()))
            report->close();
    });
    closer.start(20);
}

TEST(ModulesWindowCommands, CalibrateEndsWithTheReportWindow) {
    App();
    CatalogueBench c;
    auto& b = c.b;
    ReportOnly chooser;
    ModulesAvailable modules(b.session, *b.gc, c.procedures, chooser, c.tables);
    modules.Identify(ModulePosition::FrontInj);
    ASSERT_EQ(modules.State(ModulePosition::FrontInj).kind, inlet_kind::kSsl);
    EXPECT_TRUE(modules.Command(ModulePosition::FrontInj, ModuleCommand::Calibrate).enabled);
    EXPECT_TRUE(modules.Command(ModulePosition::FrontInj, ModuleCommand::Validate).enabled);
    EXPECT_TRUE(modules.OffsetMenu(1).enabled);

    // The report window is modal: note it and close it.
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (auto* report = qobject_cast<frmReport*>(QApplication::activeModalWidget())) {
            shown = report->objectName();
            report->close();
        }
    });
    closer.start(20);
    b.op.Answer(Reply::Ok);
    modules.Calibrate(ModulePosition::FrontInj);
    EXPECT_EQ(b.session.StatusText, "Finished.");
    EXPECT_EQ(shown, "frmReportSSL");
    EXPECT_TRUE(std::filesystem::exists(b.ReportFile()));
    EXPECT_FALSE(b.session.CalibrationBusy);
}

TEST(ModulesWindowCommands, NoHeaterOffsetForTheGasSamplingValve) {
    App();
    CatalogueBench c(InletAt("front inlet", "GSV", "US1250010004"));
    ReportOnly chooser;
    ModulesAvailable modules(c.b.session, *c.b.gc, c.procedures, chooser, c.tables);
    modules.Identify(ModulePosition::FrontInj);
    ASSERT_EQ(modules.State(ModulePosition::FrontInj).kind, inlet_kind::kGsv);
    EXPECT_TRUE(modules.Command(ModulePosition::FrontInj, ModuleCommand::Calibrate).enabled);
    EXPECT_FALSE(modules.OffsetMenu(1).enabled);
}

// A click delivered while a timer's callback lets events run (as the
// keep-alive's transaction does) must not run its procedure inside that
// callback: the timer could not fire again, and a status line it drives
// would freeze for the whole run.
TEST(ModulesWindowCommands, AProcedureClickedInsideATimersCallbackLeavesThatTimerRunning) {
    App();
    WindowBench w;
    auto& b = w.b;
    auto& window = w.window;
    QTimer closer;
    CloseReportsWith(closer);

    std::vector<std::string> seen;
    std::vector<QString> steps;
    int mostPlotted = 0;
    QString longest;
    bool bandShown = false;
    bool clicked = false;
    const auto watcher = b.clock.StartTimer(1000, [&] {
        const std::string status = window.findChild<QPlainTextEdit*>("StatusBar")->toPlainText().toStdString();
        if (seen.empty() || seen.back() != status)
            seen.push_back(status);
        const auto* plot = window.findChild<PlotWidget*>("plotWait");
        mostPlotted = std::max(mostPlotted, plot->PointCount(QStringLiteral("Reading")));
        bandShown = bandShown || plot->HasBand();
        longest = std::max(longest, window.findChild<QLabel*>("lblElapsed")->text());
        const auto* bar = window.findChild<QProgressBar*>("prgRun");
        const QString step = window.findChild<QLabel*>("lblStep")->text() +
                             (!bar->isHidden() ? QStringLiteral(" [%1/%2]").arg(bar->value()).arg(bar->maximum())
                                               : QString());
        if (steps.empty() || steps.back() != step)
            steps.push_back(step);
        if (!std::exchange(clicked, true))
            window.findChild<QPushButton*>("cmdInjValidate(0)")->click();
    });
    b.clock.Advance(2000);
    EXPECT_EQ(b.session.StatusText, "Finished.");
    // The watcher saw the steps go by, not just the text before the click,
    // and the waits' readings on the plot with the band they settle in.
    EXPECT_GT(seen.size(), 5u);
    EXPECT_GT(mostPlotted, 10);
    EXPECT_TRUE(bandShown);
    // The plan's steps in order, the bar half-way through each.
    EXPECT_EQ(steps, (std::vector<QString>{QString(), QStringLiteral("Step 1 of 3: Temperature control check [1/6]"),
                                           QStringLiteral("Step 2 of 3: Valves leak check [3/6]"),
                                           QStringLiteral("Step 3 of 3: Linearity check and report [5/6]")}));
    // The validation runs for minutes; the label counted them.
    EXPECT_GE(longest, QStringLiteral("Elapsed 00:05:00")) << longest.toStdString();
    b.clock.Advance(1000);  // the status line's next tick
    const QString log = window.findChild<QPlainTextEdit*>("lstLog")->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral(" Testing general tightness"))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral(" Finished."))) << log.toStdString();
    EXPECT_TRUE(window.findChild<QLabel*>("lblElapsed")->text().isEmpty()) << "nothing runs any more";
    EXPECT_TRUE(window.findChild<QLabel*>("lblStep")->text().isEmpty());
    EXPECT_TRUE(window.findChild<QProgressBar*>("prgRun")->isHidden());
    EXPECT_NE(std::find_if(seen.begin(), seen.end(),
                           [](const std::string& text) { return text.starts_with("Testing general tightness"); }),
              seen.end());
}

// Stop beside the status does what Escape does: the same question, and the
// calibration's table swap puts the module's own table back.
TEST(ModulesWindowCommands, StopEndsACalibrationLikeEscapeAndRestoresTheTable) {
    App();
    WindowBench w;
    auto& b = w.b;
    auto& window = w.window;
    const CalibrationTable marked = b.MarkTable(inlet_kind::kSsl, InletChannel::Pressure);
    auto* stop = window.findChild<QPushButton*>("cmdStop");
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isEnabled()) << "nothing runs yet";

    // The task window: the pressure calibration alone.
    b.session.TaskSelection.fill(false);
    b.session.TaskSelection[inlet_task::kPressure] = true;
    QTimer accepter;
    QObject::connect(&accepter, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "frmWhatToDo")
            modal->findChild<QPushButton*>("cmdOK")->click();
    });
    accepter.start(20);
    b.op.Answer(Reply::Ok).Answer(Reply::Ok);  // the preparation message, then "stop?"
    bool enabledWhileRunning = false;
    const auto stopper = b.clock.StartTimer(90'000, [&] {
        if (b.session.CalibrationBusy && !b.session.EscPressed) {
            enabledWhileRunning = stop->isEnabled();
            stop->click();
        }
    });
    window.findChild<QPushButton*>("cmdInjCalibrate(0)")->click();
    EXPECT_TRUE(enabledWhileRunning);
    EXPECT_NE(b.session.StatusText, "Finished.");
    EXPECT_FALSE(b.session.CalibrationBusy);
    EXPECT_FALSE(stop->isEnabled());
    b.session.EscPressed = false;
    EXPECT_EQ(b.ModuleTable(inlet_kind::kSsl, InletChannel::Pressure), marked);
}

}  // namespace
}  // namespace benchcal::testing
