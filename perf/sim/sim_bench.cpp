// What the virtual bench costs a test: one module transaction in process,
// and an hour of bench time sampled the way a stability wait samples it
// (a read of the actual value every 500 ms). Procedure tests run many such
// hours; they must stay far below a second each.
#include "core/clock.h"
#include "sim/sim_link.h"
#include "sim/virtual_bench.h"

#include <benchmark/benchmark.h>

namespace {

using namespace benchcal;
using namespace benchcal::sim;

const std::string kReadSplitActual = "\x02" "232002280" "78C\r";

void BM_Transaction(benchmark::State& state) {
    VirtualClock clock;
    auto bench = VirtualBench::Default(clock);
    SimLink link(bench->Instrument(), clock);
    link.SetRemoteTCPPort(2551);
    link.Connect();
    for (auto _ : state) {
        link.Output(kReadSplitActual);
        benchmark::DoNotOptimize(link.InputUntil(255, 0x0D));
    }
}
BENCHMARK(BM_Transaction);

void BM_HourOfStabilitySampling(benchmark::State& state) {
    for (auto _ : state) {
        VirtualClock clock;
        auto bench = VirtualBench::Default(clock);
        SimLink link(bench->Instrument(), clock);
        link.SetRemoteTCPPort(2551);
        link.Connect();
        for (int sample = 0; sample < 7200; ++sample) {
            clock.Idle(500);
            link.Output(kReadSplitActual);
            benchmark::DoNotOptimize(link.InputUntil(255, 0x0D));
        }
    }
    state.SetLabel("7200 reads over 3600 s of bench time");
}
BENCHMARK(BM_HourOfStabilitySampling)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
