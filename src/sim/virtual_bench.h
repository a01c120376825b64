#pragma once
// A whole virtual bench: the instrument with its modules and the bench
// instruments on their serial lines, built from one description and run on
// one clock. Tests and the in-process link and serial channels use it;
// benchsim puts it on TCP and pseudo-terminals.
#include "sim/bench.h"
#include "sim/bench_instruments.h"
#include "sim/instrument.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace benchcal::sim {

class VirtualBench {
public:
    // nullptr with every problem of the description in errors.
    static std::unique_ptr<VirtualBench> Load(const std::string& jsonText, Clock& clock,
                                              std::vector<std::string>& errors, InstrumentPorts ports = {});
    static std::unique_ptr<VirtualBench> LoadFile(const std::string& path, Clock& clock,
                                                  std::vector<std::string>& errors, InstrumentPorts ports = {});
    // The built-in bench; it always loads.
    static std::unique_ptr<VirtualBench> Default(Clock& clock, InstrumentPorts ports = {});

    Bench& GetBench() { return *bench_; }
    SimInstrument& Instrument() { return *instrument_; }
    Clock& GetClock() { return clock_; }

    // The serial instrument reached by a device name (its link name), or
    // nullptr.
    SerialInstrument* SerialAt(const std::string& device);
    SerialInstrument* Serial(InstrumentRole role);
    const std::map<InstrumentRole, std::unique_ptr<SerialInstrument>>& SerialInstruments() const {
        return serial_;
    }

private:
    VirtualBench(Clock& clock, std::unique_ptr<Bench> bench, InstrumentPorts ports);

    Clock& clock_;
    std::unique_ptr<Bench> bench_;
    std::unique_ptr<SimInstrument> instrument_;
    std::map<InstrumentRole, std::unique_ptr<SerialInstrument>> serial_;
};

// Long names for messages.
const char* RoleName(InstrumentRole role);

}  // namespace benchcal::sim
