// Renders the modules window with its history panel to PNG files for
// review:
//   screenshots_history OUT_DIR
// The window runs against the built-in virtual bench, idle after its scan,
// with the front inlet's module chosen and a few results of it recorded at
// two stations.
#include "history/results_history.h"
#include "support/screenshot.h"
#include "support/station_modules_window.h"
#include "support/virtual_station.h"
#include "ui/module_history_panel.h"

#include <QApplication>
#include <QDir>
#include <QTreeWidget>
#include <QUuid>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

using namespace benchcal;

// One made-up history row: procedure, the end time (also used as the start), outcome, verdict
// (empty when the run has none) and the station that recorded it.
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
    // Only the outcome "finished" gets the normal status text; every other outcome gets the leak
    // message.
    r.statusText = std::string(made.outcome) == "finished" ? "Finished." : "Leak found on SSL module Front Inj";
    RecordedFile report;
    report.role = "report";
    report.path = folder + "Tested modules/" + serial + ".xls";
    report.sha256 = "00";
    // A report file is attached only when the verdict is non-empty, so the stopped row carries no
    // file.
    if (*made.verdict)
        r.files.push_back(report);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Exit code 2 is for wrong usage; 1 is for a station that fails to open or a screenshot that
    // fails to save.
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_history OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    testing::VirtualStation station(testing::BenchChoice::Default());
    Session& session = station.session;
    const std::string folder = station.folder.Path();
    // The jig prefix and factory mode are set on the session before the station is opened.
    session.JigPrefix = "JIG #2 - ";
    session.FactoryMode = true;
    if (!station.Open()) {
        std::fprintf(stderr, "%s\n", station.Error().c_str());
        return 1;
    }

    // The history is kept in the station's folder and seen from JIG #2 @ bench-04, while the first
    // two rows come from another station, so the panel shows results from both stations.
    history::ResultsHistory results(history::HistoryPlace{folder, {}, "JIG #2 @ bench-04"});
    const Made made[] = {
        {"calibrate", "2025-03-03T09:12:00.000Z", "finished", "passed", "JIG #3 @ bench-07"},
        {"validate", "2025-03-03T10:02:00.000Z", "failed", "failed", "JIG #3 @ bench-07"},
        {"calibrate", "2025-03-04T08:40:00.000Z", "stopped", "", "JIG #2 @ bench-04"},
        {"calibrate", "2025-03-04T09:31:00.000Z", "finished", "passed", "JIG #2 @ bench-04"},
        {"validate", "2025-03-04T10:05:00.000Z", "finished", "passed", "JIG #2 @ bench-04"},
    };
    // All five rows are recorded for the one serial before the window is built.
    for (const Made& m : made)
        results.Record(Entry(m, "US1230010001", folder));

    testing::StationModulesWindow modules(station, &results);
    frmModulesAvailable& window = modules.window;
    window.SetHistory(results);
    window.show();
    // Advancing the virtual clock one second lets the window finish its scan and go idle before
    // the module is selected.
    station.clock.Advance(1000);  // the scan
    window.findChild<ModuleHistoryPanel*>(QStringLiteral("fraHistory"))->Select(ModulePosition::FrontInj);
    // A row is selected only when the list widget exists and has at least one row.
    if (auto* rows = window.findChild<QTreeWidget*>(QStringLiteral("lstHistory")); rows && rows->topLevelItemCount())
        rows->setCurrentItem(rows->topLevelItem(0));

    // Two shots are taken: the window at its shown size, then at 1366x768; the window is resized
    // before each save.
    const std::vector<std::pair<QString, QSize>> shots = {
        {QStringLiteral("frmModulesAvailable-history.png"), window.size()},
        {QStringLiteral("frmModulesAvailable-history-1366x768.png"), QSize(1366, 768)}};
    for (const auto& [name, size] : shots) {
        window.resize(size);
        // The first save that fails ends the program with code 1, and the remaining shots are
        // skipped.
        if (!testing::SaveShot(window, QDir(out).filePath(name)))
            return 1;
    }
    return 0;
}
