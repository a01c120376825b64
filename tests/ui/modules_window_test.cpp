// The modules window and the task window on the offscreen platform,
// against the virtual bench.
#include "bench_session.h"
#include "inlets/gas_table_source.h"
#include "sim/sim_serial.h"
#include "ui/app_session_control.h"
#include "ui/frmMain.h"
#include "ui/frmModulesAvailable.h"
#include "ui/frmWhatToDo.h"
#include "support/bench_ports.h"
#include "support/qt_app.h"
#include "workbook/gas_tables.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace benchcal {
namespace {

using testing::App;
using testing::BenchSession;
using testing::BenchWith;
using testing::Child;

// Member order matters: the bench session s comes first, the gas-table book is built on its
// session, and the tables read the book. procedures starts empty, so no procedure command is
// registered.
struct ModulesWindow : ::testing::Test {
    explicit ModulesWindow(const std::string& json = "") : s(json), book(s.session), tables(book) { App(); }
    std::unique_ptr<frmModulesAvailable> Open() {
        return std::make_unique<frmModulesAvailable>(s.session, *s.gc, procedures, tables);
    }
    QString Text(const QObject& w, const char* name) { return Child<QLabel>(w, name)->text(); }
    QPushButton* Button(const QObject& w, const char* name) { return Child<QPushButton>(w, name); }

    BenchSession s;
    workbook::frmExcelGasTables book;
    WorkbookLinearTables tables;
    ModuleProcedures procedures;
};

TEST_F(ModulesWindow, LoadsWaitingThenScansEveryPosition) {
    s.session.JigPrefix = "JIG #3 - ";
    auto w = Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("JIG #3 - GC Available Modules"));
    // Opening the window asks the operator, before any scan, to confirm the inlet pressure.
    ASSERT_EQ(s.op.History().size(), 1U);
    EXPECT_EQ(s.op.History()[0].message.title, "GC modules calibration");
    EXPECT_EQ(s.op.History()[0].message.text,
              "Please make sure the Inlet Pressure is\n\nat least 600 kPa\n\n\nPlease press OK when ready.");
    // Until the scan, each position shows "Unknown", the commands are off and the AOI frame is
    // hidden.
    EXPECT_EQ(Text(*w, "lblFL"), QStringLiteral("Unknown"));
    EXPECT_FALSE(Button(*w, "cmdDetValidate(0)")->isEnabled());
    EXPECT_TRUE(Child<QGroupBox>(*w, "fraAOI")->isHidden());

    // The 300 virtual milliseconds let the scan reach every position and fill its type and serial
    // labels.
    s.clock.Advance(300);
    EXPECT_EQ(Text(*w, "lblFL"), QStringLiteral("FID"));
    EXPECT_EQ(Text(*w, "lblSNFL"), QStringLiteral("US1232030003"));
    EXPECT_EQ(Text(*w, "lblBL"), QStringLiteral("ECD"));
    EXPECT_EQ(Text(*w, "lblFR"), QStringLiteral("SSL"));
    EXPECT_EQ(Text(*w, "lblBR"), QStringLiteral("PTV"));
    EXPECT_EQ(Text(*w, "lblSNEP(1)"), QStringLiteral("US1234050006"));
    EXPECT_FALSE(Child<QGroupBox>(*w, "fraAOI")->isHidden());
    EXPECT_TRUE(Child<QGroupBox>(*w, "fraAuxTemperature(1)")->isHidden());
    EXPECT_EQ(s.session.RetryCount, 7);

    // Nothing is registered: every procedure command says why it is off.
    QPushButton* calibrate = Button(*w, "cmdInjCalibrate(1)");
    EXPECT_FALSE(calibrate->isEnabled());
    EXPECT_EQ(calibrate->toolTip(), QString::fromLatin1(kNotAvailableTip));
    // Outside the factory "Edit S/N" and "Show A/D" are hidden.
    EXPECT_TRUE(Button(*w, "cmdFDetSN")->isHidden());
    EXPECT_TRUE(Button(*w, "cmdShowFreq(0)")->isHidden());
    EXPECT_FALSE(Button(*w, "cmdEPCalibrate(0)")->isHidden());

    // A further second of status updates shows the stand-by phase.
    s.clock.Advance(1000);
    EXPECT_EQ(Child<QLabel>(*w, "lblPhase")->text(), QStringLiteral("--- St-by ---"));
}

struct EdgeCaseWindow : ModulesWindow {
    EdgeCaseWindow()
        : ModulesWindow(BenchWith({{"back detector", "FPD", "712401111"}, {"front inlet", "PTV", "712301112"}})) {}
};

TEST_F(EdgeCaseWindow, ShowsOnlyTheModulesThatAnswer) {
    // Factory mode with every detector and inlet task registered leaves the missing modules as the
    // only reason for a disabled button.
    s.session.FactoryMode = true;
    for (ModuleFamily family : {ModuleFamily::Detector, ModuleFamily::Inlet})
        for (ModuleTask task : {ModuleTask::Calibrate, ModuleTask::Validate, ModuleTask::Manual,
                                ModuleTask::ShowAD, ModuleTask::TemperatureOffset})
            procedures.Add(family, task, [](const ModuleSelection&) {});
    auto w = Open();
    s.clock.Advance(300);
    EXPECT_EQ(Text(*w, "lblFL"), QStringLiteral("- Empty -"));
    EXPECT_EQ(Text(*w, "lblBL"), QStringLiteral("FPD"));
    EXPECT_EQ(Text(*w, "lblFR"), QStringLiteral("PTV"));
    EXPECT_EQ(Text(*w, "lblBR"), QStringLiteral("- Empty -"));
    for (const char* name : {"cmdDetValidate(1)", "cmdDetCalibrate(1)", "cmdBDetSN", "cmdBDetManual",
                             "cmdShowFreq(1)", "cmdInjValidate(0)", "cmdInjCalibrate(0)", "cmdFInjSN",
                             "cmdFInjManual"})
        EXPECT_TRUE(Button(*w, name)->isEnabled()) << name;
    for (const char* name : {"cmdDetValidate(0)", "cmdDetCalibrate(0)", "cmdFDetSN", "cmdFDetManual",
                             "cmdShowFreq(0)", "cmdInjValidate(1)", "cmdInjCalibrate(1)", "cmdBInjSN",
                             "cmdBInjManual"})
        EXPECT_FALSE(Button(*w, name)->isEnabled()) << name;
    // With these two modules, only offset items 1 and 4 are enabled.
    EXPECT_TRUE(Child<QAction>(*w, "mnuOffsetIdx(1)")->isEnabled());
    EXPECT_FALSE(Child<QAction>(*w, "mnuOffsetIdx(2)")->isEnabled());
    EXPECT_FALSE(Child<QAction>(*w, "mnuOffsetIdx(3)")->isEnabled());
    EXPECT_TRUE(Child<QAction>(*w, "mnuOffsetIdx(4)")->isEnabled());
}

TEST_F(EdgeCaseWindow, CalibrateAsksForTasksInTheTaskWindow) {
    std::vector<ModuleSelection> runs;
    procedures.Add(ModuleFamily::Inlet, ModuleTask::Calibrate,
                   [&](const ModuleSelection& selection) { runs.push_back(selection); });
    // Factory meters make task box 4 visible in the task window.
    s.session.UseFactoryMeters = true;
    auto w = Open();
    s.clock.Advance(300);
    std::string shownBox4;
    // The task window opens modally from the click. The queued callback records box 4's caption,
    // unticks box 0 and presses OK.
    QTimer::singleShot(0, [&] {
        auto* tasks = qobject_cast<frmWhatToDo*>(QApplication::activeModalWidget());
        // If no task window is up, the callback leaves runs empty and the size check below fails.
        if (tasks == nullptr)
            return;
        QCheckBox* box = Child<QCheckBox>(*tasks, "chkWhatToDo(4)");
        shownBox4 = box->isVisible() ? box->text().toStdString() : "";
        Child<QCheckBox>(*tasks, "chkWhatToDo(0)")->setChecked(false);
        Child<QPushButton>(*tasks, "cmdOK")->click();
    });
    Button(*w, "cmdInjCalibrate(0)")->click();
    ASSERT_EQ(runs.size(), 1U);
    // The registered procedure runs once for the front inlet's PTV, given kind 4 and that module's
    // serial.
    EXPECT_EQ(runs[0].kind, 4);
    EXPECT_EQ(runs[0].serial, "712301112");
    EXPECT_EQ(shownBox4, "Temperature Calibration");
    // The untick of box 0 is kept in the session, and the busy flag is cleared once the procedure
    // returns.
    EXPECT_FALSE(s.session.TaskSelection[0]);
    EXPECT_FALSE(s.session.CalibrationBusy);
}

TEST_F(ModulesWindow, EscapeAsksOnlyWhileBusyAndDoneConfirms) {
    auto w = Open();
    w->show();
    s.clock.Advance(300);
    const std::size_t asked = s.op.History().size();
    // While idle, Escape neither asks nor closes.
    w->reject();  // Escape while idle
    EXPECT_EQ(s.op.History().size(), asked);
    EXPECT_TRUE(w->isVisible());

    s.session.CalibrationBusy = true;
    // While a calibration is busy, Escape asks whether to stop, and the queued Cancel leaves
    // EscPressed false.
    s.op.Answer(Reply::Cancel);
    w->reject();
    EXPECT_EQ(s.op.History().back().message.text, "You pressed the ESC key. Do you really want to stop?");
    EXPECT_FALSE(s.session.EscPressed);
    // Busy: the close box does not close the window.
    w->close();
    EXPECT_TRUE(w->isVisible());

    s.session.CalibrationBusy = false;
    // Two replies are queued. Cancel answers the close box's quit question, so the window stays
    // open, and Ok answers Done's, which closes the window with Accepted.
    s.op.Answer(Reply::Cancel).Answer(Reply::Ok);
    w->close();
    EXPECT_TRUE(w->isVisible());
    Child<QAction>(*w, "mnuDone")->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(s.op.History().back().message.text, "Do you really want to quit?");
}

TEST_F(ModulesWindow, StatusLineFollowsTheSession) {
    auto w = Open();
    s.clock.Advance(300);
    s.session.StatusText = "Sending Pressure default calibration table to SSL - block 3 of 16";
    s.session.ValidationBusy = true;
    // The status line and phase label catch up with the session on the next one-second update, and
    // Done is disabled while validation runs.
    s.clock.Advance(1000);
    EXPECT_EQ(Child<QPlainTextEdit>(*w, "StatusBar")->toPlainText().toStdString(), s.session.StatusText);
    EXPECT_EQ(Child<QLabel>(*w, "lblPhase")->text(), QStringLiteral("Validation procedure in progress...."));
    EXPECT_FALSE(Child<QAction>(*w, "mnuDone")->isEnabled());
    // The flag is cleared again before the window is destroyed.
    s.session.ValidationBusy = false;
}

// Open in the main window runs the modules window; Done there ends the
// session with the reboot.
TEST(MainWindowWithModules, OpenShowsTheModulesWindowAndDoneEndsTheSession) {
    App();
    testing::TestSession s;
    auto bench = sim::VirtualBench::Default(s.clock);
    s.folder.Write("InjdetJigConfig.cfg",
                   "10.0.0.5\r\n2551\r\n 5\r\n1\r\nAnn\r\n 20 \r\n0\r\n 2 \r\n1\r\n 1\r\n>0-00\r\n");
    s.folder.Write("SerialPorts.cfg", testing::BenchComPortsFile());
    sim::SimSerialFactory serial(*bench);
    // Each link the control asks for is a simulated link to the bench instrument, driven by the
    // shared clock.
    AppSessionControl control(s.session, serial, [&](std::string&) -> std::unique_ptr<Link> {
        return std::make_unique<sim::SimLink>(bench->Instrument(), s.clock);
    });
    ModuleProcedures procedures;
    workbook::frmExcelGasTables gasTables(s.session);
    WorkbookLinearTables defaultTables(gasTables);
    QString frontDetector;
    bool modal = false;
    StartedWindows windows;
    windows.modules = [&](QWidget* parent) {
        frmModulesAvailable window(s.session, *control.Gc(), procedures, defaultTables, parent);
        // Queued before exec, so it runs inside the modal loop. It checks that this window is the
        // active modal one, lets the scan run, answers the quit question OK and triggers Done.
        QTimer::singleShot(0, [&] {
            modal = QApplication::activeModalWidget() == &window;
            s.clock.Advance(300);
            frontDetector = Child<QLabel>(window, "lblFL")->text();
            s.op.Answer(Reply::Ok);
            Child<QAction>(window, "mnuDone")->trigger();
        });
        window.exec();
    };
    MainWindowOptions options;
    options.codeset = [] { return std::string("UTF-8"); };
    frmMain w(s.session, control, windows, options);
    ASSERT_TRUE(w.Start());
    w.show();
    // This answers the load message, which is the first operator message; the quit question
    // follows it.
    s.op.Answer(Reply::Ok);  // the load message
    Child<QPushButton>(w, "cmd_Open")->click();

    EXPECT_TRUE(modal);
    EXPECT_EQ(frontDetector, QStringLiteral("FID"));
    EXPECT_EQ(s.op.MessageTexts()[1], "Do you really want to quit?");
    // Done ends the session with the bypass-mode message, and the ports are closed.
    EXPECT_NE(s.op.MessageTexts().back().find("specific bypass mode"), std::string::npos);
    EXPECT_TRUE(w.SessionEnded());
    EXPECT_FALSE(s.session.CommOpen);
}

TEST(TaskWindow, BoxesFollowTheKindAndOkOrCancelDecide) {
    App();
    testing::TestSession t;
    t.session.UseFactoryMeters = false;
    frmWhatToDo w(t.session);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tell me what do you want to perform?"));
    // Kind 102 hides box 3 and unticks it, and labels box 2 for split flow.
    w.DoItForInj(102);
    EXPECT_TRUE(Child<QCheckBox>(w, "chkWhatToDo(3)")->isHidden());
    EXPECT_FALSE(Child<QCheckBox>(w, "chkWhatToDo(3)")->isChecked());
    EXPECT_EQ(Child<QCheckBox>(w, "chkWhatToDo(2)")->text(), QStringLiteral("Split Flow Calibration"));
    w.DoItForDet(2);
    EXPECT_EQ(Child<QCheckBox>(w, "chkWhatToDo(3)")->text(), QStringLiteral("N2 Make-Up Gas Calibration)"));
    EXPECT_TRUE(Child<QCheckBox>(w, "chkWhatToDo(0)")->isHidden());
    // Each DoItFor call relabels and shows or hides boxes for its own module, replacing the
    // previous call's layout.
    w.DoItForAuxP();
    EXPECT_TRUE(Child<QCheckBox>(w, "chkWhatToDo(6)")->isHidden());
    EXPECT_EQ(Child<QCheckBox>(w, "chkWhatToDo(1)")->text(), QStringLiteral("Pressure Channel 1"));

    w.show();
    // Until OK is pressed, the window reports its input as cancelled.
    EXPECT_TRUE(w.InputCancelled());
    Child<QCheckBox>(w, "chkWhatToDo(2)")->setChecked(false);
    Child<QPushButton>(w, "cmdOK")->click();
    EXPECT_FALSE(w.InputCancelled());
    // Under the aux-pressure layout, boxes 0, 1, 3 and 5 are ticked, box 2 was unticked by the
    // test, and boxes 4 and 6 are off.
    EXPECT_EQ(w.Ticks(), (TaskTicks{true, true, false, true, false, true, false}));

    w.show();
    // Cancel and the close box both count as cancelled, even right after an earlier OK.
    Child<QPushButton>(w, "cmdCancel")->click();
    EXPECT_TRUE(w.InputCancelled());
    w.show();
    w.close();
    EXPECT_TRUE(w.InputCancelled());
}

}  // namespace
}  // namespace benchcal
