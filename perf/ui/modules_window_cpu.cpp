// The modules window's share of a core while a procedure waits for a
// stable reading: the status, the log and the plot refresh every second.
// Measured on the wall clock (time scale 1 unless given) against the
// built-in virtual bench, side by side with the same window idle.
//
//   QT_QPA_PLATFORM=offscreen perf_modules_window [SECONDS] [TIME_SCALE]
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
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace benchcal;

struct NoTables : LinearTableSource {
    bool LinearTable(int, CalibrationTable&) override { return false; }
};

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time over wall time while the clock runs for the given seconds.
double CpuShare(Clock& clock, double seconds, const RealClock& wall) {
    const double cpu0 = CpuSeconds();
    const double wall0 = wall.SecondsOfDay();
    const double end = clock.SecondsOfDay() + seconds * wall.Scale();
    while (clock.SecondsOfDay() < end)
        clock.Idle(100);
    return 100.0 * (CpuSeconds() - cpu0) / ((wall.SecondsOfDay() - wall0) / wall.Scale());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    QTemporaryDir programFolder;
    RealClock clock(scale);
    ScriptedOperator op;
    Session session(clock, op, programFolder.path().toStdString() + "/");
    session.FactoryMode = true;
    session.InstrumentAddress = "10.0.0.5";
    testing::UseBenchComPorts(session);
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
    clock.Idle(2000);  // the scan

    const double idle = CpuShare(clock, seconds, clock);

    // A pressure calibration: its waits keep the plot busy for minutes.
    session.TaskSelection.fill(false);
    session.TaskSelection[inlet_task::kPressure] = true;
    QTimer accepter;
    QObject::connect(&accepter, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "frmWhatToDo")
            modal->findChild<QPushButton*>("cmdOK")->click();
    });
    accepter.start(20);
    op.Answer(Reply::Ok).Answer(Reply::Ok);
    double waiting = 0;
    const auto measure = clock.StartTimer(static_cast<int>(5000 * scale), [&] {
        if (waiting > 0 || !session.CalibrationBusy)
            return;
        waiting = CpuShare(clock, seconds, clock);
        session.EscPressed = true;
    });
    window.findChild<QPushButton*>("cmdInjCalibrate(0)")->click();

    std::printf("modules window, %.0f s at time scale %g (in-process bench included):\n", seconds, scale);
    std::printf("  waiting, plot updating: %5.2f %% of a core (target below 2 %%, %s)\n", waiting,
                waiting > 0 && waiting < 2 ? "met" : "MISSED");
    std::printf("  idle (reference):       %5.2f %% of a core\n", idle);
    return 0;
}
