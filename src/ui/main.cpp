// The desktop program: the main window on the user's program folder.
//
//   benchcal [--folder DIR] [--time-scale X]
//
// The folder may also come from BENCHCAL_HOME; --time-scale speeds time up
// for a simulated bench.
#include "bench/qserialport_channel.h"
#include "core/clock.h"
#include "core/program_folder.h"
#include "core/session.h"
#include "history/results_history.h"
#include "inlets/gas_table_source.h"
#include "modules/modules_available.h"
#include "oven/calibration.h"
#include "protocol/portwire_link.h"
#include "ui/app_session_control.h"
#include "ui/frmAOIDirectCommands.h"
#include "ui/detector_windows.h"
#include "ui/frmAboutADMG6691a.h"
#include "ui/frmMain.h"
#include "ui/frmModulesAvailable.h"
#include "ui/frmOvenCalibration.h"
#include "ui/frmOvenPerformance.h"
#include "ui/frmPTRecorder.h"
#include "ui/frmSerialNumbersandManufacturingDate.h"
#include "ui/gui_operator.h"
#include "ui/inlet_direct_window.h"
#include "ui/report_window_sink.h"
#include "workbook/gas_tables.h"

#include <QApplication>
#include <QCommandLineParser>

#include <clocale>
#include <cstdio>

namespace {

struct Options {
    QString folder;
    double timeScale = 1;
};

bool ParseOptions(const QApplication& app, Options& options) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Service and factory calibration of GC modules"));
    parser.addHelpOption();
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("Program folder (configuration, logs, reports)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption scale(QStringLiteral("time-scale"),
                                   QStringLiteral("Run time faster by this factor (simulated benches only)."),
                                   QStringLiteral("X"), QStringLiteral("1"));
    parser.addOption(folder);
    parser.addOption(scale);
    parser.process(app);
    options.folder = parser.value(folder);
    bool ok = false;
    options.timeScale = parser.value(scale).toDouble(&ok);
    if (!ok || options.timeScale <= 0) {
        std::fprintf(stderr, "benchcal: --time-scale needs a number above 0\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace benchcal;
    QApplication app(argc, argv);
    // Qt takes the user's locale for the C library too; the program writes
    // and reads its numbers with "." whatever the region says.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("benchcal"));

    Options options;
    if (!ParseOptions(app, options))
        return 2;
    RealClock clock(options.timeScale);
    GuiOperator op(clock);
    Session session(clock, op,
                    ResolveProgramFolder(options.folder.toStdString(),
                                         QCoreApplication::applicationDirPath().toStdString()));
    QSerialPortChannelFactory serialFactory;
    AppSessionControl control(session, serialFactory,
                              [](std::string& error) -> std::unique_ptr<Link> { return PortwireLink::Load(error); });

    StartedWindows windows;
    windows.g6691a = [&](QWidget* parent) { ShowAboutADMG6691a(session, parent); };
    windows.recorder = [&](QWidget* parent) {
        frmPTRecorder window(session, control.Ports(), parent);
        window.exec();
    };
    windows.serialNumbers = [&](QWidget* parent) {
        frmSerialNumbersandManufacturingDate window(session, *control.Gc(), parent);
        window.exec();
    };
    // The catalogue's procedures and the direct windows the module families
    // have so far; the modules window offers a command without one disabled.
    ModuleProcedures procedures;
    workbook::frmExcelGasTables gasTables(session);
    WorkbookLinearTables defaultTables(gasTables);
    AddInletDirectCommands(procedures, session, [&] { return control.Gc(); }, control.Ports(), defaultTables);
    AddAuxiliaryDirectCommands(procedures, session, [&] { return control.Gc(); }, control.Ports(), defaultTables);
    AddDetectorWindows(procedures, session, [&] { return control.Gc(); }, control.Ports(), defaultTables);
    ReportWindowSink reports(session);
    // Every run of a catalogue procedure leaves its entry in the station's
    // results history.
    std::string historyNotice;
    history::ResultsHistory results(history::HistoryPlaceOf(session, &historyNotice));
    if (!historyNotice.empty())
        session.StatusLog.push_back({clock.SecondsOfDay(), historyNotice});
    AddCatalogueProcedures(procedures, session, [&] { return control.Gc(); }, control.Ports(), gasTables, reports,
                           &results);
    procedures.SetOvenOffset([&] {
        OvenRun run{session, *control.Gc(), control.Ports(), reports, nullptr, &results};
        AdjustOvenTemperatureOffset(run);
    });
    windows.modules = [&](QWidget* parent) {
        frmModulesAvailable window(session, *control.Gc(), procedures, defaultTables, parent);
        window.SetHistory(results);
        window.exec();
    };
    windows.ovenCalibration = [&](QWidget* parent) {
        frmOvenCalibration window(session, *control.Gc(), control.Ports(), reports, parent);
        window.SetHistory(results);
        window.exec();
    };
    windows.ovenPerformance = [&](QWidget* parent) {
        frmOvenPerformance window(session, *control.Gc(), control.Ports(), reports, parent);
        window.SetHistory(results);
        window.exec();
    };

    frmMain window(session, control, std::move(windows));
    if (!window.Start())
        return 1;
    // The program ends when the main window closes, not when the last
    // visible window does: the main window hides while the session ends.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &frmMain::Closed, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
