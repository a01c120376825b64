#pragma once
// A detector module of every kind in both positions (the fake peers) with
// the jig's serial instruments of the virtual bench: the relay box, the
// current source and the meters on COM 5 to 8. Every line the program
// writes to them is kept, so that the order of relay and source commands
// can be checked.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/meter_ports.h"
#include "detector_peers.h"
#include "direct_bench.h"
#include "sim/bench_instruments.h"
#include "sim/virtual_bench.h"

namespace benchcal::testing {

struct SerialLine {
    std::string device;
    std::string line;
};

struct DetectorJig {
    DetectorJig();
    ~DetectorJig();

    FakeModule& Module(int kind, int side = 0);
    // The lines written to the relay box or the current source since `first`.
    std::vector<std::string> RelayLines(std::size_t first = 0) const;
    std::vector<std::string> SourceLines(std::size_t first = 0) const;
    std::size_t SerialCount() const { return serialLines.size(); }
    const sim::SourceDrive& Source();
    int Jig() { return bench->GetBench().JigOutputs(); }
    void NextTick(int ms) { clock.Advance(ms); }

    DetectorPeers peers;
    Session& session;
    VirtualClock& clock;
    ScriptedOperator& op;
    Instrument& gc;
    std::unique_ptr<sim::VirtualBench> bench;
    std::vector<SerialLine> serialLines;
    std::unique_ptr<SerialChannelFactory> serial;
    std::unique_ptr<MeterPorts> ports;
    SheetTables tables;
};

}  // namespace benchcal::testing
