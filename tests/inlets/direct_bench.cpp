/*
 * Serves linear tables that can be told apart and counts the frames a test sent. SheetTables::Of
 * sets entry i to i*(tblType+1)*10, so entry 3 of sheet 1 is 60 and each sheet differs.
 * LinearTable records every request in asked; while failing holds a positive count for that sheet,
 * it uses up one and refuses. DirectBench opens the jig ports when it is built. FramesFrom copies
 * the sent frames from an index on, giving nothing past the end, and Count filters those by group
 * and type.
 */
#include "direct_bench.h"

#include "support/bench_ports.h"

namespace benchcal::testing {

CalibrationTable SheetTables::Of(int tblType) {
    CalibrationTable table{};
    for (int i = 0; i < kTableSize; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<float>(i * (tblType + 1) * 10);
    return table;
}

bool SheetTables::LinearTable(int tblType, CalibrationTable& table) {
    asked.push_back(tblType);
    if (auto it = failing.find(tblType); it != failing.end() && it->second > 0) {
        --it->second;
        return false;
    }
    table = Of(tblType);
    return true;
}

DirectBench::DirectBench(const std::string& json) : BenchSession(json) { UseJigPorts(true); }

std::vector<SentCommand> DirectBench::FramesFrom(std::size_t first) const {
    const std::vector<SentCommand>& sent = link->Sent();
    return first >= sent.size() ? std::vector<SentCommand>{}
                                : std::vector<SentCommand>(sent.begin() + static_cast<long>(first), sent.end());
}

int DirectBench::Count(int group, int type, std::size_t first) const {
    int count = 0;
    for (const SentCommand& frame : FramesFrom(first))
        count += frame.group == group && frame.type == type ? 1 : 0;
    return count;
}

std::string InletBench(const std::string& position, const std::string& kind, const std::string& serial) {
    return BenchWith({{position, kind, serial}}, BenchInstruments());
}

}  // namespace benchcal::testing
