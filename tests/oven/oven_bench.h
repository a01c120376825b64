#pragma once
// An oven GC on the virtual bench in process: the instrument behind a link
// that keeps every module frame sent, and the oven meter (the bench's
// temperature probe) on the first serial port as oven mode opens it.
#include <memory>
#include <string>
#include <vector>

#include "bench/meter_ports.h"
#include "protocol/instrument.h"
#include "sim/sim_link.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/borrowed.h"
#include "support/test_session.h"

namespace benchcal::testing {

// Module frames as they go out, wire form (0x02 digits 0x0D) without the
// framing bytes: "2370051802054FF604".
class WireLog : public BorrowedLink {
public:
    using BorrowedLink::BorrowedLink;
    void Output(std::string_view bytes) override;
    void OutputByte(int byte) override;
    const std::vector<std::string>& Frames() const { return frames_; }
    // Board frames sent, whole.
    int BoardFrames() const { return boardFrames_; }
    void Clear() {
        frames_.clear();
        boardFrames_ = 0;
    }
    // Frames whose group and command type are these two bytes ("1802").
    int Count(const std::string& groupAndType) const;

private:
    std::vector<std::string> frames_;
    std::string board_;
    int boardFrames_ = 0;
};

// The keys of the oven module entry (after position, kind and serial), as
// JSON; the bench's meter noise.
std::string OvenBenchJson(const std::string& ovenKeys = "", double meterNoise = 0.0,
                          const std::string& faults = "");

struct OvenBench : TestSession {
    explicit OvenBench(const std::string& json = OvenBenchJson());

    // The oven's true temperature.
    double Truth();

    std::unique_ptr<sim::VirtualBench> bench;
    std::unique_ptr<sim::SimLink> simLink;
    std::unique_ptr<WireLog> wire;
    std::unique_ptr<Instrument> gc;
    std::unique_ptr<sim::SimSerialFactory> serial;
    std::unique_ptr<MeterPorts> ports;
};

// The debug log's lines with this label.
int DebugLogEntries(const TestSession& t, const std::string& label);

}  // namespace benchcal::testing
