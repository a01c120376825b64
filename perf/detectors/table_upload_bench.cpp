// A whole calibration table (16 blocks) uploaded to a detector of the
// in-process virtual bench, on the virtual clock so that the pauses between
// blocks cost nothing: the CPU each block costs the program and the bench.
// Beside it, the same upload to an inlet (3 bytes an entry) as the
// reference.
#include <benchmark/benchmark.h>

#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "detectors/detector_commands.h"
#include "inlets/GCInjGlb.h"
#include "protocol/instrument.h"
#include "sim/sim_link.h"
#include "sim/virtual_bench.h"

namespace {

using namespace benchcal;

struct Bench {
    VirtualClock clock;
    ScriptedOperator op;
    Session session{clock, op, "/tmp/"};
    std::unique_ptr<sim::VirtualBench> bench = sim::VirtualBench::Default(clock);
    sim::SimLink link{bench->Instrument(), clock};
    Instrument gc{session, link};
    CalibrationTable table{};

    Bench() {
        session.InstrumentAddress = "10.0.0.5";
        session.CommOpen = gc.OpenInstrument(false);
        for (int i = 0; i < kTableSize; ++i)
            table[static_cast<std::size_t>(i)] = static_cast<float>(i * 100);
    }
};

// Uploads the table for as long as the benchmark runs; the cost per block.
template <typename Upload>
void UploadRepeatedly(benchmark::State& state, Upload upload) {
    Bench b;
    for (auto _ : state)
        if (upload(b) != 0)
            state.SkipWithError("the upload failed");
    state.counters["per block"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTableBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DetectorTableUpload(benchmark::State& state) {
    UploadRepeatedly(state, [](Bench& b) {
        return WriteDetectorCalTable(b.gc, detector_kind::kFid, DetectorChannel::Gas2, 0, b.table);
    });
}
BENCHMARK(BM_DetectorTableUpload)->Unit(benchmark::kMicrosecond);

void BM_InletTableUploadReference(benchmark::State& state) {
    UploadRepeatedly(state, [](Bench& b) {
        return WriteInletCalTable(b.gc, InletFamily::SslType, InletChannel::Split, 0, b.table);
    });
}
BENCHMARK(BM_InletTableUploadReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
