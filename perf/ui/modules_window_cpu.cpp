// The modules window's share of a core while a procedure waits for a
// stable reading: the status, the log and the plot refresh every second.
// Measured on the wall clock (time scale 1 unless given) against the
// built-in virtual bench, side by side with the same window idle.
//
//   QT_QPA_PLATFORM=offscreen perf_modules_window [SECONDS] [TIME_SCALE]
#include "inlets/calibration.h"
#include "support/station_modules_window.h"
#include "support/virtual_station.h"

#include <QApplication>
#include <QPushButton>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace benchcal;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time over wall time while the clock runs for the given seconds.
double CpuShare(Clock& clock, double seconds, const RealClock& wall) {
    const double cpu0 = CpuSeconds();
    const double wall0 = wall.SecondsOfDay();
    const double end = clock.SecondsOfDay() + seconds * wall.Scale();
    while (clock.SecondsOfDay() < end)
        clock.Idle(100);
    return 100.0 * (CpuSeconds() - cpu0) / ((wall.SecondsOfDay() - wall0) / wall.Scale());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    testing::Station<RealClock> station(testing::BenchChoice::Default(), scale);
    RealClock& clock = station.clock;
    Session& session = station.session;
    session.FactoryMode = true;
    if (!station.Open()) {
        std::fprintf(stderr, "%s\n", station.Error().c_str());
        return 1;
    }
    testing::StationModulesWindow modules(station);
    frmModulesAvailable& window = modules.window;
    window.show();
    clock.Idle(2000);  // the scan

    const double idle = CpuShare(clock, seconds, clock);

    // A pressure calibration: its waits keep the plot busy for minutes.
    session.TaskSelection.fill(false);
    session.TaskSelection[inlet_task::kPressure] = true;
    const testing::TaskWindowWatch accept(testing::ClickTaskOk);
    station.op.Answer(Reply::Ok).Answer(Reply::Ok);
    double waiting = 0;
    const auto measure = clock.StartTimer(static_cast<int>(5000 * scale), [&] {
        if (waiting > 0 || !session.CalibrationBusy)
            return;
        waiting = CpuShare(clock, seconds, clock);
        session.EscPressed = true;
    });
    window.findChild<QPushButton*>("cmdInjCalibrate(0)")->click();

    std::printf("modules window, %.0f s at time scale %g (in-process bench included):\n", seconds, scale);
    std::printf("  waiting, plot updating: %5.2f %% of a core (target below 2 %%, %s)\n", waiting,
                waiting > 0 && waiting < 2 ? "met" : "MISSED");
    std::printf("  idle (reference):       %5.2f %% of a core\n", idle);
    return 0;
}
