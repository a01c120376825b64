#include "direct_bench.h"

#include <gtest/gtest.h>

#include "protocol/hex.h"
#include "protocol/module_frame.h"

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

DirectBench::DirectBench(const std::string& json) {
    std::vector<std::string> errors;
    bench = json.empty() ? sim::VirtualBench::Default(clock) : sim::VirtualBench::Load(json, clock, errors);
    if (!bench) {
        ADD_FAILURE() << "bench description refused: " << (errors.empty() ? "" : errors.front());
        bench = sim::VirtualBench::Default(clock);
    }
    link = std::make_unique<sim::SimLink>(bench->Instrument(), clock);
    gc = std::make_unique<Instrument>(session, *link);
    gc->SetTrace([this](TraceDirection direction, std::string_view bytes) {
        // Module frames only: 0x02, the digits, 0x0D.
        if (direction != TraceDirection::Sent || bytes.size() < 14 || bytes.front() != kFrameStart)
            return;
        const std::string digits(bytes.substr(1, bytes.size() - 2));
        const auto byte = [&](std::size_t i) { return ParseHexByte(digits.substr(i * 2, 2)).value_or(-1); };
        sent.push_back({byte(1), byte(3), byte(4), digits.substr(10, digits.size() - 12)});
        if (onSent)
            onSent(sent.back());
    });
    session.InstrumentAddress = "10.0.0.5";
    if (!gc->OpenInstrument(false))
        ADD_FAILURE() << "the virtual bench did not accept the connection";
    session.BaseComPort = 5;
    session.ComDevices = {{5, "ttyBenchRelay"}, {6, "ttyBenchSource"}, {7, "ttyBenchPressure"}, {8, "ttyBenchFlow"}};
    serial = std::make_unique<sim::SimSerialFactory>(*bench);
    ports = std::make_unique<MeterPorts>(*serial);
    std::string error;
    if (!ports->Open(session, error))
        ADD_FAILURE() << "bench ports: " << error;
    session.CommOpen = true;
}

std::vector<Frame> DirectBench::FramesFrom(std::size_t first) const {
    return first >= sent.size() ? std::vector<Frame>{} : std::vector<Frame>(sent.begin() + static_cast<long>(first), sent.end());
}

int DirectBench::Count(int group, int type, std::size_t first) const {
    int count = 0;
    for (const Frame& frame : FramesFrom(first))
        count += frame.group == group && frame.type == type ? 1 : 0;
    return count;
}

std::string InletBench(const std::string& position, const std::string& kind, const std::string& serial) {
    return R"({"name": "direct bench", "modules": [{"position": ")" + position + R"(", "kind": ")" + kind +
           R"(", "serial": ")" + serial +
           R"("}], "instruments": {"relayBox": {"link": "ttyBenchRelay"}, "source": {"link": "ttyBenchSource"},
           "pressureMeter": {"link": "ttyBenchPressure"}, "flowMeter": {"link": "ttyBenchFlow", "model": "ADM2000"}}})";
}

}  // namespace benchcal::testing
