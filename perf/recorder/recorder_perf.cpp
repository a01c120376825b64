// Four hours of recording at 0.5 s, pressure and temperature, with the
// recorder window on the offscreen platform, on the virtual clock against
// the built-in virtual bench. Prints, hour by hour, the rows taken, the
// resident memory and the real time spent; then the rows in the file
// against the rows taken, and the memory the Excel book made at STOP costs,
// which is what keeping every row in a sheet while recording would cost.
//
//   perf_recorder [HOURS]
#include "bench/meter_ports.h"
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "ui/frmPTRecorder.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace benchcal;

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double StatusMb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

long long FileRows(const std::string& path) {
    long long rows = 0;
    std::string error;
    ReadRecording(path, [&](const RecorderRow&) { ++rows; }, error);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int hours = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    QTemporaryDir programFolder;
    VirtualClock clock;
    ScriptedOperator op;
    Session session(clock, op, programFolder.path().toStdString() + "/");
    session.ModulesMode = false;
    session.ComDevices[session.TMeterComPort] = "ttyBenchPressure";
    auto bench = sim::VirtualBench::Default(clock);
    sim::SimSerialFactory serial(*bench);
    MeterPorts ports(serial);
    if (!OpenMeterPorts(session, ports)) {
        std::fprintf(stderr, "the virtual bench's calibrator did not open\n");
        return 1;
    }
    frmPTRecorder window(session, ports);
    window.show();
    window.findChild<QRadioButton*>("optSpeed(0)")->click();
    window.findChild<QRadioButton*>("optVariable(2)")->click();
    const double before = StatusMb("VmRSS");
    window.findChild<QPushButton*>("cmdStart")->click();

    std::printf("%d h at 0.5 s, pressure and temperature, recorder window on the virtual bench\n", hours);
    std::printf("hour   rows taken   resident MB   real s\n");
    std::printf("   0  %11lld  %12.1f\n", window.Recorder().RowsTaken(), before);
    double firstHourRss = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int hour = 1; hour <= hours; ++hour) {
        clock.Advance(3600 * 1000);
        QApplication::processEvents();
        const double rss = StatusMb("VmRSS");
        if (hour == 1)
            firstHourRss = rss;
        std::printf("%4d  %11lld  %12.1f  %7.2f\n", hour, window.Recorder().RowsTaken(), rss,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double recordingPeak = StatusMb("VmHWM");
    const double lastRss = StatusMb("VmRSS");
    const auto stopStart = std::chrono::steady_clock::now();
    window.findChild<QPushButton*>("cmdStop")->click();
    const double stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopStart).count();

    const long long taken = window.Recorder().RowsTaken();
    const long long kept = FileRows(window.Recorder().File().Path());
    std::printf("\n                                   measured     reference\n");
    std::printf("rows in the file                  %9lld     %9lld (every row taken, %d an hour)\n", kept, taken,
                2 * 3600);
    const RecorderLimits limits;
    std::printf("growth from hour 1 to hour %d, MB  %9.1f     %9.1f (at most: a grid of %zu rows, a plot of 2 x %zu "
                "points)\n",
                hours, lastRss - firstHourRss,
                static_cast<double>(limits.gridRows * sizeof(RecorderRow) + 2 * limits.plotPoints * 16) / 1e6,
                limits.gridRows, limits.plotPoints + 1);
    std::printf("peak resident while recording, MB %9.1f\n", recordingPeak);
    std::printf("peak resident with the book at STOP, MB %5.1f     (+%.1f MB for every row as sheet cells, "
                "written in %.2f s)\n",
                StatusMb("VmHWM"), StatusMb("VmHWM") - recordingPeak, stopSeconds);
    return kept == taken && window.Recorder().Saved() ? 0 : 1;
}
