// Renders the recorder to a PNG file for review:
//   screenshots_recorder OUT_DIR
// The window records pressure and temperature every second from the
// built-in virtual bench's calibrator and is taken four minutes in, and
// again once stopped, with its File menu and where the recording went.
#include "bench/meter_ports.h"
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "ui/frmPTRecorder.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace benchcal;
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_recorder OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir programFolder;
    VirtualClock clock;
    ScriptedOperator op;
    Session session(clock, op, programFolder.path().toStdString() + "/");
    session.FactoryMode = true;
    session.JigPrefix = "JIG #1 - ";
    session.ModulesMode = false;
    session.TMeterComPort = 1;
    session.ComDevices[1] = "ttyBenchPressure";
    auto bench = sim::VirtualBench::Default(clock);
    sim::SimSerialFactory serial(*bench);
    MeterPorts ports(serial);
    if (!OpenMeterPorts(session, ports)) {
        std::fprintf(stderr, "the virtual bench's calibrator did not open\n");
        return 1;
    }

    frmPTRecorder window(session, ports);
    window.show();
    window.findChild<QRadioButton*>("optVariable(2)")->click();
    window.findChild<QPushButton*>("cmdStart")->click();
    clock.Advance(4 * 60 * 1000);
    const auto shoot = [&](const char* name) {
        const QString path = QDir(out).filePath(QString::fromLatin1(name));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    };
    if (!shoot("frmPTRecorder-recording.png"))
        return 1;
    window.findChild<QPushButton*>("cmdStop")->click();
    return shoot("frmPTRecorder-stopped.png") ? 0 : 1;
}
