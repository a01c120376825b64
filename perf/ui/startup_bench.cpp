// How quickly the main window is up. The first window is timed from the
// start of the process (libraries, platform, fonts included) against the
// 300 ms target; the benchmark then times building, starting and showing
// the main window again on a warm process.
//
//   QT_QPA_PLATFORM=offscreen perf_ui     (or under xvfb-run)
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "ui/frmMain.h"
#include "support/idle_session_control.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace benchcal;

// Seconds since this process started, from the kernel's start time.
double ProcessAgeSeconds() {
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const double startTicks = std::stod(field);
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    return uptime - startTicks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Builds, starts and shows the main window on a fresh program folder, and
// lets the first paint happen.
void ShowMainWindow(const std::string& folder) {
    RealClock clock;
    ScriptedOperator op;
    Session session(clock, op, folder);
    testing::IdleSessionControl control;
    frmMain window(session, control);
    window.Start();
    window.show();
    QApplication::processEvents();
    (void)window.grab();
}

void BM_MainWindowShown(benchmark::State& state) {
    QTemporaryDir folder;
    for (auto _ : state)
        ShowMainWindow(folder.path().toStdString() + "/");
}
BENCHMARK(BM_MainWindowShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    {
        QTemporaryDir folder;
        ShowMainWindow(folder.path().toStdString() + "/");
        const double ms = ProcessAgeSeconds() * 1000;
        std::printf("process start to main window shown: %.0f ms (target 300 ms, %s)\n", ms,
                    ms <= 300 ? "met" : "MISSED");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
