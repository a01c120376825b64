#pragma once
// A session on the virtual bench in process: the bench's instrument behind
// a link that records every module frame on its way and can drop chosen
// ones, and on request the jig's serial adapter with the bench's
// instruments on COM 5 to 8.
#include <memory>
#include <string>
#include <vector>

#include "bench/meter_ports.h"
#include "protocol/instrument.h"
#include "sent_frames.h"
#include "sim/sim_link.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/test_session.h"

namespace benchcal::testing {

struct BenchSession : TestSession {
    // A bench from a description; the built-in one when json is empty.
    explicit BenchSession(const std::string& json = "");

    // Points COM 5 to 8 at the bench's serial instruments and, when asked,
    // opens them as the program does.
    void UseJigPorts(bool open);

    std::unique_ptr<sim::VirtualBench> bench;
    std::unique_ptr<sim::SimLink> simLink;
    std::unique_ptr<TapLink> link;
    std::unique_ptr<Instrument> gc;
    std::unique_ptr<sim::SimSerialFactory> serial;
    std::unique_ptr<MeterPorts> ports;
};

// A module of a bench description: {"front inlet", "PTV", "712301234"}.
struct Placed {
    std::string position;
    std::string kind;
    std::string serial;
};
// A bench with these modules; `more` adds top-level entries, e.g.
// BenchInstruments().
std::string BenchWith(const std::vector<Placed>& modules, const std::string& more = "");

}  // namespace benchcal::testing
