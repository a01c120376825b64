// How much processor a long wait costs. A calibration waits for most of its
// twenty minutes; the wait must sleep, not spin. Reported side by side with
// a polling loop that checks the time without sleeping, the way a wait
// built on "let events run" alone behaves.
#include "core/clock.h"
#include "core/operator.h"
#include "core/services.h"
#include "core/session.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace {

constexpr int kWaitMs = 5000;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <typename Wait>
void MeasureCpuFraction(benchmark::State& state, Wait wait) {
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpu0 = CpuSeconds();
        const double wall0 = WallSeconds();
        wait();
        cpu += CpuSeconds() - cpu0;
        wall += WallSeconds() - wall0;
    }
    state.counters["cpu_fraction"] = cpu / wall;
}

void BM_WaitMs(benchmark::State& state) {
    benchcal::RealClock clock;
    benchcal::ScriptedOperator op;
    benchcal::Session session(clock, op, QDir::tempPath().toStdString() + "/");
    MeasureCpuFraction(state, [&] { benchcal::WaitMs(session, kWaitMs); });
}

void BM_PollingReference(benchmark::State& state) {
    benchcal::RealClock clock;
    MeasureCpuFraction(state, [&] {
        const double end = clock.SecondsOfDay() + kWaitMs / 1000.0;
        while (clock.SecondsOfDay() < end)
            clock.ProcessEvents();
    });
}

}  // namespace

BENCHMARK(BM_WaitMs)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollingReference)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
