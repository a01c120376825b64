// Renders the detector direct-command windows and the A/D monitor of every
// detector kind, plots included, to PNG files for review:
//   screenshots_detector_windows OUT_DIR
// Each window runs against the shipped virtual benches (the FID and ECD of
// the default bench, the other kinds of the detector bench) for a few
// minutes of bench time after a change of its set-points, so that the plots
// show the readings settling. scripts/screenshots runs it with every other
// renderer.
#include "detectors/ad_monitor.h"
#include "detectors/detector_commands.h"
#include "detectors/direct_commands.h"
#include "support/screenshot.h"
#include "support/virtual_station.h"
#include "ui/direct_window.h"
#include "ui/frmADFreqShow.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace benchcal;
namespace dk = detector_kind;

// A station on a shipped bench; the jig's serial instruments are opened
// with factory meters only.
struct Bench : testing::VirtualStation {
    Bench(bool detectorBench, bool factory)
        : testing::VirtualStation(detectorBench ? testing::BenchChoice::File(DETECTOR_BENCH_FILE)
                                                : testing::BenchChoice::Default()) {
        session.JigPrefix = "(2) ";
        session.UseFactoryMeters = factory;
        if (!Open(factory ? testing::kStationAll : testing::kStationInstrument))
            std::fprintf(stderr, "%s\n", Error().c_str());
    }
    testing::NoLinearTables tables;
};

bool Save(QWidget& window, const QString& out, const QString& file) {
    return testing::SaveShot(window, QDir(out).filePath(file + QStringLiteral(".png")));
}

struct DirectShot {
    int kind;
    bool detectorBench;
    int side;
    bool factory;
    std::vector<std::pair<int, int>> buttons;  // row, value index
    std::vector<std::pair<int, bool>> valves;  // jig output, on
    const char* file;
};

bool RenderDirect(const DirectShot& shot, const QString& out) {
    Bench b(shot.detectorBench, shot.factory);
    if (!b.session.CommOpen)
        return false;
    DirectWindow window(b.session, b.Gc(), b.Ports(), b.tables, *DetectorDirectLayout(shot.kind), shot.side);
    window.show();
    b.clock.Advance(kDirectTickMs);
    for (const auto& [output, on] : shot.valves)
        window.Commands().ValveButton(output, on);
    for (const auto& [row, index] : shot.buttons)
        window.Commands().ChannelButton(row, index);
    // Three minutes of bench time: every line is read many times.
    for (int tick = 0; tick < 90; ++tick)
        b.clock.Advance(kDirectTickMs);
    return Save(window, out, QString::fromLatin1(shot.file));
}

struct MonitorShot {
    int kind;
    bool detectorBench;
    int side;
    // Clicks on the monitor, each followed by its number of ticks.
    std::vector<std::pair<std::function<void(AdMonitor&)>, int>> steps;
    const char* file;
};

bool RenderMonitor(const MonitorShot& shot, const QString& out) {
    Bench b(shot.detectorBench, true);
    if (!b.session.CommOpen)
        return false;
    AdMonitorMemory memory;
    frmADFreqShow window(b.session, b.Gc(), b.Ports(), shot.kind, shot.side, memory);
    window.show();
    bool saved = true;
    // The cell simulator's picture opens over the monitor: it is kept too.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != &window && modal->objectName() == QStringLiteral("frmAboutECDCellSimulator")) {
            saved = Save(*modal, out, modal->objectName()) && saved;
            static_cast<QDialog*>(modal)->accept();
        }
    });
    watcher.start(10);
    for (const auto& [click, ticks] : shot.steps) {
        click(window.Monitor());
        for (int tick = 0; tick < ticks; ++tick)
            b.clock.Advance(kAdMonitorTickMs);
    }
    watcher.stop();
    return Save(window, out, QString::fromLatin1(shot.file)) && saved;
}

std::function<void(AdMonitor&)> Source(int index) {
    return [index](AdMonitor& m) { m.SourceButton(index); };
}
std::function<void(AdMonitor&)> Check(int check) {
    return [check](AdMonitor& m) { m.CellCheckButton(check); };
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_detector_windows OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The gases' inlet valves open and the outlet routed to the flow meter.
    const std::vector<std::pair<int, bool>> flame{{1, true}, {2, true}, {3, true}, {6, true}, {7, false}};
    const std::vector<std::pair<int, bool>> makeup{{3, true}, {6, true}, {7, false}};
    const std::vector<std::pair<int, bool>> helium{{0, true}, {6, true}, {7, false}};
    const DirectShot direct[] = {
        {dk::kFid, false, 0, true, {{0, 4}, {1, 5}, {2, 4}, {3, 2}}, flame, "frmFIDDirectCommands"},
        {dk::kFid, false, 0, false, {{0, 4}, {3, 2}}, {}, "frmFIDDirectCommands-field"},
        {dk::kNpd, true, 0, true, {{0, 3}, {1, 4}, {3, 2}}, flame, "frmNPDDirectCommands"},
        {dk::kGdi, true, 0, true, {{0, 3}, {1, 4}, {2, 5}, {3, 2}}, helium, "frmGDIDirectCommands"},
        {dk::kEcd, false, 1, true, {{0, 4}, {1, 2}}, makeup, "frmECDDirectCommands"},
        {dk::kTcd, true, 1, true, {{0, 3}, {1, 2}}, helium, "frmTCDDirectCommands"},
        {dk::kFpd, true, 0, true, {{0, 4}, {1, 5}, {2, 2}, {3, 3}}, flame, "frmFPDDirectCommands"},
        {dk::kPdd, true, 1, true, {{0, 2}}, {}, "frmPDDDirectCommands"},
    };
    const MonitorShot monitors[] = {
        {dk::kFid, false, 0, {{Source(2), 40}, {Source(3), 40}}, "frmADFreqShow-FID"},
        {dk::kNpd, true, 0, {{Source(3), 40}, {Source(4), 40}}, "frmADFreqShow-NPD"},
        {dk::kEcd, false, 1, {{Source(1), 200}, {Check(1), 20}, {Check(2), 30}}, "frmADFreqShow-ECD"},
        {dk::kTcd, true, 1, {{[](AdMonitor&) {}, 60}}, "frmADFreqShow-TCD"},
        {dk::kFpd, true, 0, {{Source(2), 40}, {Source(3), 40}}, "frmADFreqShow-FPD"},
        {dk::kPdd, true, 1, {{Source(2), 40}, {Source(3), 40}}, "frmADFreqShow-PDD"},
        {dk::kGdi, true, 0, {{Source(4), 40}, {Source(5), 40}}, "frmADFreqShow-GDI"},
    };
    int status = 0;
    for (const DirectShot& shot : direct)
        if (!RenderDirect(shot, out))
            status = 1;
    for (const MonitorShot& shot : monitors)
        if (!RenderMonitor(shot, out))
            status = 1;
    return status;
}
