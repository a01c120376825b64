/*
 * Builds a virtual bench from a parsed description: the instrument on its ports and one serial
 * instrument for each role the description names. Load and LoadFile return null when Bench loading
 * fails, leaving the errors it reported, and Default loads the built-in description. Serial
 * instruments are then found by role or by the device name the program opens.
 */
#include "sim/virtual_bench.h"

#include <filesystem>

namespace benchcal::sim {

const char* RoleName(InstrumentRole role) {
    switch (role) {
    case InstrumentRole::PressureMeter: return "pressure meter";
    case InstrumentRole::FlowMeter: return "flow meter";
    case InstrumentRole::Source: return "current source";
    case InstrumentRole::RelayBox: return "relay box";
    }
    // This is reached only for a value outside the four named roles.
    return "instrument";
}

VirtualBench::VirtualBench(Clock& clock, std::unique_ptr<Bench> bench, InstrumentPorts ports)
    : clock_(clock), bench_(std::move(bench)), instrument_(std::make_unique<SimInstrument>(*bench_, ports)) {
    // A role with no entry in the description gets no serial instrument, so Serial and SerialAt
    // return null for it.
    for (auto role : {InstrumentRole::RelayBox, InstrumentRole::Source, InstrumentRole::PressureMeter,
                      InstrumentRole::FlowMeter})
        if (const InstrumentSpec* spec = bench_->Instrument(role))
            serial_[role] = MakeSerialInstrument(role, *bench_, *spec);
}

std::unique_ptr<VirtualBench> VirtualBench::Load(const std::string& jsonText, Clock& clock,
                                                 std::vector<std::string>& errors, InstrumentPorts ports) {
    auto bench = Bench::Load(jsonText, clock, errors);
    if (!bench)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<VirtualBench>(new VirtualBench(clock, std::move(bench), ports));
}

std::unique_ptr<VirtualBench> VirtualBench::LoadFile(const std::string& path, Clock& clock,
                                                     std::vector<std::string>& errors, InstrumentPorts ports) {
    auto bench = Bench::LoadFile(path, clock, errors);
    if (!bench)
        return nullptr;
    return std::unique_ptr<VirtualBench>(new VirtualBench(clock, std::move(bench), ports));
}

std::unique_ptr<VirtualBench> VirtualBench::Default(Clock& clock, InstrumentPorts ports) {
    std::vector<std::string> errors;
    // The errors are thrown away here.
    return Load(Bench::DefaultDescription(), clock, errors, ports);
}

SerialInstrument* VirtualBench::SerialAt(const std::string& device) {
    // The program may name the link itself or a path ending in it.
    const std::string leaf = std::filesystem::path(device).filename().string();
    for (auto& [role, instrument] : serial_) {
        const std::string& link = instrument->Spec().link;
        // When two links share a file name, the first match in the map's role order wins.
        if (device == link || leaf == std::filesystem::path(link).filename().string())
            return instrument.get();
    }
    return nullptr;
}

SerialInstrument* VirtualBench::Serial(InstrumentRole role) {
    const auto it = serial_.find(role);
    return it == serial_.end() ? nullptr : it->second.get();
}

}  // namespace benchcal::sim
