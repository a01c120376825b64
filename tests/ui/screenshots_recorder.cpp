// Renders the recorder to a PNG file for review:
//   screenshots_recorder OUT_DIR
// The window records pressure and temperature every second from the
// built-in virtual bench's calibrator and is taken four minutes in, and
// again once stopped, with its File menu and where the recording went.
#include "support/screenshot.h"
#include "support/virtual_station.h"
#include "ui/frmPTRecorder.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace benchcal;
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_recorder OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    testing::VirtualStation station(testing::BenchChoice::Default());
    Session& session = station.session;
    session.FactoryMode = true;
    session.JigPrefix = "JIG #1 - ";
    session.ModulesMode = false;
    session.TMeterComPort = 1;
    session.ComDevices[1] = "ttyBenchPressure";
    if (!station.Open(testing::kStationMeterPorts)) {
        std::fprintf(stderr, "%s\n", station.Error().c_str());
        return 1;
    }

    frmPTRecorder window(session, station.Ports());
    window.show();
    window.findChild<QRadioButton*>("optVariable(2)")->click();
    window.findChild<QPushButton*>("cmdStart")->click();
    station.clock.Advance(4 * 60 * 1000);
    const auto shoot = [&](const char* name) {
        return testing::SaveShot(window, QDir(out).filePath(QString::fromLatin1(name)));
    };
    if (!shoot("frmPTRecorder-recording.png"))
        return 1;
    window.findChild<QPushButton*>("cmdStop")->click();
    return shoot("frmPTRecorder-stopped.png") ? 0 : 1;
}
