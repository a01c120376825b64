// Renders the modules window to a PNG file for review:
//   screenshots_modules OUT_DIR
// The window runs against the built-in virtual bench and is taken two and
// a half minutes into a pressure calibration of the front inlet, with its status,
// phase and Stop button as the operator sees them then.
#include "inlets/calibration.h"
#include "support/screenshot.h"
#include "support/station_modules_window.h"
#include "support/virtual_station.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSize>

#include <cstdio>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    using namespace benchcal;
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_modules OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    testing::VirtualStation station(testing::BenchChoice::Default());
    Session& session = station.session;
    session.JigPrefix = "(2) ";
    session.FactoryMode = true;
    if (!station.Open()) {
        std::fprintf(stderr, "%s\n", station.Error().c_str());
        return 1;
    }
    testing::StationModulesWindow modules(station);
    frmModulesAvailable& window = modules.window;
    window.show();
    station.clock.Advance(1000);  // the scan

    // The task window takes the pressure calibration alone; the procedure is
    // stopped once the picture is taken.
    session.TaskSelection.fill(false);
    session.TaskSelection[inlet_task::kPressure] = true;
    const testing::TaskWindowWatch accept(testing::ClickTaskOk);
    station.op.Answer(Reply::Ok).Answer(Reply::Ok);
    // The window as it opens, and filling the two screens it must suit.
    const std::vector<std::pair<QString, QSize>> shots = {
        {QStringLiteral("frmModulesAvailable-calibrating.png"), window.size()},
        {QStringLiteral("frmModulesAvailable-calibrating-1600x1000.png"), QSize(1600, 1000)},
        {QStringLiteral("frmModulesAvailable-calibrating-1366x768.png"), QSize(1366, 768)}};
    int saved = 0;
    const auto shot = station.clock.StartTimer(150'000, [&] {
        if (saved > 0 || !session.CalibrationBusy)
            return;
        for (const auto& [name, size] : shots) {
            window.resize(size);
            saved += testing::SaveShot(window, QDir(out).filePath(name)) ? 1 : 0;
        }
        session.EscPressed = true;
    });
    window.findChild<QPushButton*>("cmdInjCalibrate(0)")->click();
    return saved == static_cast<int>(shots.size()) ? 0 : 1;
}
