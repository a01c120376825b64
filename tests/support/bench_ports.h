#pragma once
// The jig's serial adapter as the tests' virtual benches wire it: COM 5 to
// 8 on the relay box, the current source, the pressure meter and the flow
// meter, by the link names the bench description gives them.
#include "core/session.h"

#include <map>
#include <string>

namespace benchcal::testing {

struct BenchPort {
    int com;
    const char* role;  // the instrument's key in a bench description
    const char* link;
};

inline constexpr BenchPort kBenchPorts[] = {
    {5, "relayBox", "ttyBenchRelay"},
    {6, "source", "ttyBenchSource"},
    {7, "pressureMeter", "ttyBenchPressure"},
    {8, "flowMeter", "ttyBenchFlow"},
};

// Points the session's four meter ports at the bench's instruments.
inline void UseBenchComPorts(Session& session) {
    session.BaseComPort = kBenchPorts[0].com;
    session.ComDevices.clear();
    for (const BenchPort& port : kBenchPorts)
        session.ComDevices[port.com] = port.link;
}

// The same map as the program folder's serial-ports file.
inline std::string BenchComPortsFile() {
    std::string text;
    for (const BenchPort& port : kBenchPorts)
        text += "COM" + std::to_string(port.com) + "=" + port.link + "\r\n";
    return text;
}

// The "instruments" entry of a bench description with the instruments on
// those links (an ADM 2000 flow meter); further keys of the pressure meter,
// flow meter and source entries, as JSON.
inline std::string BenchInstruments(const std::string& pressureMeter = "", const std::string& flowMeter = "",
                                    const std::string& source = "") {
    const std::map<std::string, std::string> keys{
        {"pressureMeter", pressureMeter},
        {"flowMeter", std::string(R"("model": "ADM2000")") + (flowMeter.empty() ? "" : ", " + flowMeter)},
        {"source", source},
    };
    std::string json = R"("instruments": {)";
    for (const BenchPort& port : kBenchPorts) {
        const auto more = keys.find(port.role);
        json += (port.com == kBenchPorts[0].com ? "" : ", ") + std::string(R"(")") + port.role +
                R"(": {"link": ")" + port.link + R"(")" +
                (more == keys.end() || more->second.empty() ? "" : ", " + more->second) + "}";
    }
    return json + "}";
}

}  // namespace benchcal::testing
