#pragma once
// A station on the virtual bench in process, as the screenshot programs and
// the window benchmarks run one: its own program folder, a session with a
// scripted operator on the caller's kind of clock, the bench, the
// instrument behind an in-process link and the meter ports on the bench's
// serial instruments (COM 5 to 8 unless the caller points the session
// elsewhere before opening).
#include "bench/meter_ports.h"
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "inlets/default_tables.h"
#include "protocol/instrument.h"
#include "sim/sim_link.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/test_session.h"

#include <memory>
#include <string>
#include <utility>

namespace benchcal::testing {

// Which bench a station or test runs: the built-in one, a description, or
// a description file.
class BenchChoice {
public:
    static BenchChoice Default() { return {From::kDefault, ""}; }
    static BenchChoice Text(std::string json) { return {From::kText, std::move(json)}; }
    static BenchChoice File(std::string path) { return {From::kFile, std::move(path)}; }

    // nullptr with the first problem of the description in error.
    std::unique_ptr<sim::VirtualBench> Make(Clock& clock, std::string& error) const;

private:
    enum class From { kDefault, kText, kFile };
    BenchChoice(From from, std::string source) : from_(from), source_(std::move(source)) {}
    From from_;
    std::string source_;
};

// For windows that are only looked at: no table is ever reset.
struct NoLinearTables : LinearTableSource {
    bool LinearTable(int, CalibrationTable&) override { return false; }
};

// What Open opens, as a set.
using StationParts = unsigned;
inline constexpr StationParts kStationInstrument = 1;
inline constexpr StationParts kStationMeterPorts = 2;
inline constexpr StationParts kStationAll = kStationInstrument | kStationMeterPorts;

// Everything but the clock, which the derived station owns and constructs
// first so that it outlives the rest.
class StationOnClock {
public:
    StationOnClock(Clock& clock, BenchChoice bench);

    // Loads the bench and opens the parts asked for, as the session is set
    // now; the session counts as open (CommOpen) when all of them are. False
    // with Error() saying what did not open.
    bool Open(StationParts parts = kStationAll);
    const std::string& Error() const { return error_; }

    sim::VirtualBench& Bench() { return *bench_; }
    Instrument& Gc() { return *gc_; }
    MeterPorts& Ports() { return *ports_; }

    TempFolder folder;
    ScriptedOperator op;
    Session session;

private:
    Clock& clock_;
    BenchChoice choice_;
    std::string error_;
    // Made by Open, and gone before the session and the clock they use.
    std::unique_ptr<sim::VirtualBench> bench_;
    std::unique_ptr<sim::SimLink> link_;
    std::unique_ptr<Instrument> gc_;
    std::unique_ptr<sim::SimSerialFactory> serial_;
    std::unique_ptr<MeterPorts> ports_;
};

template <typename ClockType>
struct OwnedClock {
    template <typename... Args>
    explicit OwnedClock(Args&&... args) : clock(std::forward<Args>(args)...) {}
    ClockType clock;
};

template <typename ClockType = VirtualClock>
class Station : private OwnedClock<ClockType>, public StationOnClock {
public:
    template <typename... ClockArgs>
    explicit Station(BenchChoice bench, ClockArgs&&... clockArgs)
        : OwnedClock<ClockType>(std::forward<ClockArgs>(clockArgs)...),
          StationOnClock(OwnedClock<ClockType>::clock, std::move(bench)) {}
    using OwnedClock<ClockType>::clock;
};

using VirtualStation = Station<VirtualClock>;

}  // namespace benchcal::testing
