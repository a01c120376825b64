#pragma once
// An inlet direct-command session on the virtual bench in process: the
// instrument link with every module frame recorded as it goes out, the
// jig's serial adapter with the relay box and the meters, and default
// tables that tell which sheet each came from.
#include <map>
#include <string>
#include <vector>

#include "bench_session.h"
#include "inlets/default_tables.h"

namespace benchcal::testing {

// The linear table of each sheet, different per sheet so that an upload
// shows which sheet it came from; sheets listed in `failing` give nothing
// for as many calls as their count says.
struct SheetTables : LinearTableSource {
    static CalibrationTable Of(int tblType);
    bool LinearTable(int tblType, CalibrationTable& table) override;

    std::vector<int> asked;
    std::map<int, int> failing;
};

struct DirectBench : BenchSession {
    // The built-in bench, or one from a description.
    explicit DirectBench(const std::string& json = "");

    std::vector<SentCommand> FramesFrom(std::size_t first) const;
    // Frames of one group and command type since `first`, at any address.
    int Count(int group, int type, std::size_t first = 0) const;

    SheetTables tables;
};

// A bench with one inlet ("front inlet" or "back inlet") and the jig's
// serial instruments.
std::string InletBench(const std::string& position, const std::string& kind, const std::string& serial);

}  // namespace benchcal::testing
