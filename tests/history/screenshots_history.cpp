// Renders the modules window with its history panel to PNG files for
// review:
//   screenshots_history OUT_DIR
// The window runs against the built-in virtual bench, idle after its scan,
// with the front inlet's module chosen and a few results of it recorded at
// two stations.
#include "bench/meter_ports.h"
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "history/results_history.h"
#include "inlets/default_tables.h"
#include "modules/modules_available.h"
#include "protocol/instrument.h"
#include "sim/sim_link.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/bench_ports.h"
#include "ui/frmModulesAvailable.h"
#include "ui/module_history_panel.h"
#include "ui/report_window_sink.h"
#include "workbook/gas_tables.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUuid>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

using namespace benchcal;

struct NoTables : LinearTableSource {
    bool LinearTable(int, CalibrationTable&) override { return false; }
};

struct Made {
    const char* procedure;
    const char* ended;
    const char* outcome;
    const char* verdict;
    const char* station;
};

RunRecord Entry(const Made& made, const std::string& serial, const std::string& folder) {
    RunRecord r;
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    r.station = made.station;
    r.position = "Front Inj";
    r.family = "Inlet";
    r.kind = 1;
    r.serial = serial;
    r.operatorName = "Operator";
    r.started = r.ended = made.ended;
    r.procedure = made.procedure;
    r.outcome = made.outcome;
    r.verdict = made.verdict;
    r.statusText = std::string(made.outcome) == "finished" ? "Finished." : "Leak found on SSL module Front Inj";
    RecordedFile report;
    report.role = "report";
    report.path = folder + "Tested modules/" + serial + ".xls";
    report.sha256 = "00";
    if (*made.verdict)
        r.files.push_back(report);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_history OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir programFolder;
    const std::string folder = programFolder.path().toStdString() + "/";
    VirtualClock clock;
    ScriptedOperator op;
    Session session(clock, op, folder);
    session.JigPrefix = "JIG #2 - ";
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

    history::ResultsHistory results(history::HistoryPlace{folder, {}, "JIG #2 @ bench-04"});
    const Made made[] = {
        {"calibrate", "2025-03-03T09:12:00.000Z", "finished", "passed", "JIG #3 @ bench-07"},
        {"validate", "2025-03-03T10:02:00.000Z", "failed", "failed", "JIG #3 @ bench-07"},
        {"calibrate", "2025-03-04T08:40:00.000Z", "stopped", "", "JIG #2 @ bench-04"},
        {"calibrate", "2025-03-04T09:31:00.000Z", "finished", "passed", "JIG #2 @ bench-04"},
        {"validate", "2025-03-04T10:05:00.000Z", "finished", "passed", "JIG #2 @ bench-04"},
    };
    for (const Made& m : made)
        results.Record(Entry(m, "US1230010001", folder));

    workbook::frmExcelGasTables book(session);
    ModuleProcedures procedures;
    ReportWindowSink reports(session);
    AddCatalogueProcedures(procedures, session, [&gc] { return &gc; }, ports, book, reports, &results);
    NoTables tables;
    frmModulesAvailable window(session, gc, procedures, tables);
    window.SetHistory(results);
    window.show();
    clock.Advance(1000);  // the scan
    window.findChild<ModuleHistoryPanel*>(QStringLiteral("fraHistory"))->Select(ModulePosition::FrontInj);
    if (auto* rows = window.findChild<QTreeWidget*>(QStringLiteral("lstHistory")); rows && rows->topLevelItemCount())
        rows->setCurrentItem(rows->topLevelItem(0));

    const std::vector<std::pair<QString, QSize>> shots = {
        {QStringLiteral("frmModulesAvailable-history.png"), window.size()},
        {QStringLiteral("frmModulesAvailable-history-1366x768.png"), QSize(1366, 768)}};
    QStringList saved;
    for (const auto& [name, size] : shots) {
        window.resize(size);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString path = QDir(out).filePath(name);
        if (window.grab().save(path))
            saved << path;
    }
    if (saved.size() != static_cast<qsizetype>(shots.size())) {
        std::fprintf(stderr, "cannot write the screenshots to %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(saved.join(QLatin1Char('\n'))));
    return 0;
}
