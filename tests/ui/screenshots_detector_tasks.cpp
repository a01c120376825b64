// Renders the task window of every detector kind to PNG files for review:
//   screenshots_detector_tasks OUT_DIR
// The modules window, with the program's direct windows, runs in factory
// mode against the built-in bench (FID and ECD) and the detector bench (NPD
// and TCD found first by the scan; the FPD, GDI and PDD each alone at their
// position), and is taken after its scan; then Calibrate of each detector
// opens the task window, which is taken and cancelled. scripts/screenshots
// runs it with every other renderer.
#include "support/screenshot.h"
#include "support/station_modules_window.h"
#include "support/virtual_station.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace benchcal;

// The detector bench with only `kind` at its position, so that the scan
// finds it there.
testing::BenchChoice DetectorBenchWithOnly(const QString& kind) {
    QFile file(QStringLiteral(DETECTOR_BENCH_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return testing::BenchChoice::File(DETECTOR_BENCH_FILE);
    QJsonObject bench = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray modules = bench[QStringLiteral("modules")].toArray();
    QString position;
    for (const QJsonValue& module : modules)
        if (module[QStringLiteral("kind")].toString() == kind)
            position = module[QStringLiteral("position")].toString();
    QJsonArray kept;
    for (const QJsonValue& module : modules)
        if (module[QStringLiteral("position")].toString() != position ||
            module[QStringLiteral("kind")].toString() == kind)
            kept.append(module);
    bench[QStringLiteral("modules")] = kept;
    return testing::BenchChoice::Text(QJsonDocument(bench).toJson().toStdString());
}

struct Detector {
    const char* kind;
    int side;  // 0 front, 1 back
};

struct Setup {
    testing::BenchChoice bench;
    const char* name;
    std::vector<Detector> detectors;  // the ones whose task window is taken
};

bool Render(const Setup& setup, const QString& out) {
    testing::VirtualStation station(setup.bench);
    station.session.JigPrefix = "(2) ";
    station.session.FactoryMode = true;
    if (!station.Open()) {
        std::fprintf(stderr, "%s: %s\n", setup.name, station.Error().c_str());
        return false;
    }
    testing::StationModulesWindow modules(station);
    frmModulesAvailable& window = modules.window;
    window.show();
    station.clock.Advance(1000);  // the scan
    bool ok = testing::SaveShot(window, QDir(out).filePath(QStringLiteral("frmModulesAvailable-%1.png")
                                                                .arg(QLatin1String(setup.name))));
    for (const Detector& detector : setup.detectors) {
        bool shown = false;
        const testing::TaskWindowWatch take([&](QWidget& tasks) {
            if (shown)
                return;
            shown = true;
            const QString file = QStringLiteral("frmWhatToDo-%1.png").arg(QLatin1String(detector.kind));
            ok = testing::SaveShot(tasks, QDir(out).filePath(file)) && ok;
            tasks.findChild<QPushButton*>("cmdCancel")->click();
        });
        window.findChild<QPushButton*>(QStringLiteral("cmdDetCalibrate(%1)").arg(detector.side))->click();
        if (!shown) {
            std::fprintf(stderr, "%s: Calibrate opened no task window\n", detector.kind);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_detector_tasks OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const Setup setups[] = {
        {testing::BenchChoice::Default(), "detectors-default", {{"FID", 0}, {"ECD", 1}}},
        {testing::BenchChoice::File(DETECTOR_BENCH_FILE), "detectors", {{"NPD", 0}, {"TCD", 1}}},
        {DetectorBenchWithOnly(QStringLiteral("FPD")), "detectors-FPD", {{"FPD", 0}}},
        {DetectorBenchWithOnly(QStringLiteral("GDI")), "detectors-GDI", {{"GDI", 0}}},
        {DetectorBenchWithOnly(QStringLiteral("PDD")), "detectors-PDD", {{"PDD", 1}}},
    };
    int status = 0;
    for (const Setup& setup : setups)
        if (!Render(setup, out))
            status = 1;
    return status;
}
