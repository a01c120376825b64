// Renders the oven windows to PNG files for review:
//   screenshots_oven OUT_DIR
// Both run against a virtual oven GC: the calibration window is taken while
// the oven heats to 300 °C after the 75 °C steps, the performance window
// while the oven heats from 50 to 350 °C the second time, timed; then the
// performance report and the result file's viewer once the run is done.
#include "oven/result_file.h"
#include "procedures/report_sink.h"
#include "support/screenshot.h"
#include "support/virtual_station.h"
#include "ui/frmOvenCalibration.h"
#include "ui/frmOvenPerformance.h"
#include "ui/frmReportOvenPerformance.h"
#include "ui/frmReportOvenPerformanceDatabase.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

#include <cstdio>
#include <functional>

namespace {

using namespace benchcal;

constexpr char kBench[] = R"({"name": "oven GC", "seed": 5,
  "unit": {"instrumentSerial": "712001234"},
  "modules": [{"position": "oven", "kind": "Oven", "serial": "OV0001",
               "board": {"offset": 1.2, "gain": 0.004, "noise": 0.03, "powerNoise": 0.3}}],
  "instruments": {"pressureMeter": {"link": "ttyOvenMeter", "noise": 0.02}}})";

// A station on the oven GC, its meter on the first port.
struct OvenGc : testing::VirtualStation {
    OvenGc() : testing::VirtualStation(testing::BenchChoice::Text(kBench)) {
        session.JigPrefix = "JIG #2 - ";
        session.FactoryMode = true;
        session.ModulesMode = false;
        session.ModeTitle = "Oven pcba calibration";
        session.OperatorName = "Ann";
        session.TMeterComPort = 1;
        session.ComDevices[1] = "ttyOvenMeter";
        if (!Open())
            std::fprintf(stderr, "%s\n", Error().c_str());
    }
};

// Clicks start and takes the picture `atMs` into the run; with `stop` the
// run is stopped there.
bool ShotWhileRunning(OvenGc& g, QWidget& window, const char* start, std::int64_t atMs, const QString& path,
                      bool stop) {
    bool saved = false;
    const auto shot = g.clock.StartTimer(static_cast<int>(atMs), [&] {
        if (saved || !(g.session.CalibrationBusy || g.session.ValidationBusy))
            return;
        window.resize(1100, 720);
        saved = testing::SaveShot(window, path);
        g.session.EscPressed = stop;
    });
    window.findChild<QPushButton*>(QString::fromLatin1(start))->click();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_oven OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    OvenGc calibration;
    if (!calibration.session.CommOpen)
        return 1;
    ReportFile calibrationReport(calibration.session);
    frmOvenCalibration calibrate(calibration.session, calibration.Gc(), calibration.Ports(), calibrationReport);
    calibration.op.Type("712101234");
    calibrate.show();
    if (!ShotWhileRunning(calibration, calibrate, "cmdStartCalibration", 10 * 60 * 1000,
                          out.filePath(QStringLiteral("frmOvenCalibration-calibrating.png")), true))
        return 1;

    OvenGc performance;
    if (!performance.session.CommOpen)
        return 1;
    ReportFile performanceReport(performance.session);
    performance.op.Answer(Reply::Ok);
    frmOvenPerformance evaluate(performance.session, performance.Gc(), performance.Ports(), performanceReport);
    evaluate.show();
    if (!ShotWhileRunning(performance, evaluate, "cmdStartOvenPerformance", 13 * 60 * 1000,
                          out.filePath(QStringLiteral("frmOvenPerformance-heating.png")), false))
        return 1;
    evaluate.resize(1100, 720);
    if (!testing::SaveShot(evaluate, out.filePath(QStringLiteral("frmOvenPerformance-finished.png"))))
        return 1;

    frmReportOvenPerformance report(performance.session);
    report.SetOvenPerformanceTableValues(evaluate.Record());
    report.show();
    frmReportOvenPerformanceDatabase viewer(performance.session, evaluate.DatabasePath());
    viewer.show();
    return testing::SaveShot(report, out.filePath(QStringLiteral("frmReportOvenPerformance.png"))) &&
                   testing::SaveShot(viewer, out.filePath(QStringLiteral("frmReportOvenPerformanceDatabase.png")))
               ? 0
               : 1;
}
