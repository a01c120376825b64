#pragma once
// An inlet direct-command session on the virtual bench in process: the
// instrument link, the jig's serial adapter with the relay box and the
// meters, every module frame recorded as it goes out, and default tables
// that tell which sheet each came from.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/meter_ports.h"
#include "inlets/default_tables.h"
#include "protocol/instrument.h"
#include "sim/sim_link.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/test_session.h"

namespace benchcal::testing {

// A module frame as it went out.
struct Frame {
    int address = 0;
    int group = 0;
    int type = 0;
    std::string data;
};

// The linear table of each sheet, different per sheet so that an upload
// shows which sheet it came from; sheets listed in `failing` give nothing
// for as many calls as their count says.
struct SheetTables : LinearTableSource {
    static CalibrationTable Of(int tblType);
    bool LinearTable(int tblType, CalibrationTable& table) override;

    std::vector<int> asked;
    std::map<int, int> failing;
};

struct DirectBench : TestSession {
    // The built-in bench, or one from a description.
    explicit DirectBench(const std::string& json = "");

    std::vector<Frame> FramesFrom(std::size_t first) const;
    // Frames of one group and command type since `first`.
    int Count(int group, int type, std::size_t first = 0) const;

    std::unique_ptr<sim::VirtualBench> bench;
    std::unique_ptr<sim::SimLink> link;
    std::unique_ptr<Instrument> gc;
    std::unique_ptr<sim::SimSerialFactory> serial;
    std::unique_ptr<MeterPorts> ports;
    SheetTables tables;
    std::vector<Frame> sent;
    // Called with each module frame as it goes out.
    std::function<void(const Frame&)> onSent;
};

// A bench with one inlet ("front inlet" or "back inlet") and the jig's
// serial instruments.
std::string InletBench(const std::string& position, const std::string& kind, const std::string& serial);

}  // namespace benchcal::testing
