// Renders the modules window to a PNG file for review:
//   screenshots_modules OUT_DIR
// The window runs against the built-in virtual bench and is taken two and
// a half minutes into a pressure calibration of the front inlet, with its status,
// phase and Stop button as the operator sees them then.
#include "bench/meter_ports.h"
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "inlets/calibration.h"
#include "inlets/default_tables.h"
#include "modules/modules_available.h"
#include "protocol/instrument.h"
#include "sim/sim_link.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/bench_ports.h"
#include "ui/frmModulesAvailable.h"
#include "ui/report_window_sink.h"
#include "workbook/gas_tables.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSize>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

using namespace benchcal;

struct NoTables : LinearTableSource {
    bool LinearTable(int, CalibrationTable&) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_modules OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir programFolder;
    VirtualClock clock;
    ScriptedOperator op;
    Session session(clock, op, programFolder.path().toStdString() + "/");
    session.JigPrefix = "(2) ";
    session.FactoryMode = true;
    session.InstrumentAddress = "10.0.0.5";
    testing::UseBenchComPorts(session);
    std::vector<std::string> errors;
    auto bench = sim::VirtualBench::Default(clock);
    sim::SimLink link(bench->Instrument(), clock);
    Instrument gc(session, link);
    sim::SimSerialFactory serial(*bench);
    MeterPorts ports(serial);
    std::string error;
    if (!gc.OpenInstrument(false) || !ports.Open(session, error)) {
        std::fprintf(stderr, "the virtual bench did not open: %s\n", error.c_str());
        return 1;
    }
    session.CommOpen = true;

    workbook::frmExcelGasTables book(session);
    ModuleProcedures procedures;
    ReportWindowSink reports(session);
    AddCatalogueProcedures(procedures, session, [&gc] { return &gc; }, ports, book, reports);
    NoTables tables;
    frmModulesAvailable window(session, gc, procedures, tables);
    window.show();
    clock.Advance(1000);  // the scan

    // The task window takes the pressure calibration alone; the procedure is
    // stopped once the picture is taken.
    session.TaskSelection.fill(false);
    session.TaskSelection[inlet_task::kPressure] = true;
    QTimer accepter;
    QObject::connect(&accepter, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "frmWhatToDo")
            modal->findChild<QPushButton*>("cmdOK")->click();
    });
    accepter.start(20);
    op.Answer(Reply::Ok).Answer(Reply::Ok);
    // The window as it opens, and filling the two screens it must suit.
    const std::vector<std::pair<QString, QSize>> shots = {
        {QStringLiteral("frmModulesAvailable-calibrating.png"), window.size()},
        {QStringLiteral("frmModulesAvailable-calibrating-1600x1000.png"), QSize(1600, 1000)},
        {QStringLiteral("frmModulesAvailable-calibrating-1366x768.png"), QSize(1366, 768)}};
    QStringList saved;
    const auto shot = clock.StartTimer(150'000, [&] {
        if (!saved.isEmpty() || !session.CalibrationBusy)
            return;
        for (const auto& [name, size] : shots) {
            window.resize(size);
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            const QString path = QDir(out).filePath(name);
            if (window.grab().save(path))
                saved << path;
        }
        session.EscPressed = true;
    });
    window.findChild<QPushButton*>("cmdInjCalibrate(0)")->click();
    if (saved.size() != static_cast<qsizetype>(shots.size())) {
        std::fprintf(stderr, "cannot write the screenshots to %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(saved.join(QLatin1Char('\n'))));
    return 0;
}
