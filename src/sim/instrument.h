#pragma once
// The GC main board as the link sees it: accepts one client at a time on
// its ports, answers the handshakes and board frames, routes module frames
// to the module at the addressed position and injects the bench's faults.
#include "sim/bench.h"
#include "sim/frames.h"

#include <memory>
#include <string>
#include <string_view>

namespace benchcal::sim {

struct InstrumentPorts {
    int main = 2551;
    int bootLoader = 2552;
};

class SimInstrument;

// One client connection. Closed() turns true when the instrument ended it
// (a reboot, a fault); replies already given stay readable.
class InstrumentConnection {
public:
    ~InstrumentConnection();
    InstrumentConnection(const InstrumentConnection&) = delete;
    InstrumentConnection& operator=(const InstrumentConnection&) = delete;

    // The instrument's answer to these bytes (possibly empty).
    std::string Receive(std::string_view bytes);
    bool Closed() const { return closed_; }
    int Port() const { return port_; }

private:
    friend class SimInstrument;
    InstrumentConnection(SimInstrument& instrument, int port) : instrument_(&instrument), port_(port) {}

    SimInstrument* instrument_;  // null once the instrument is gone
    int port_;
    bool closed_ = false;
    int moduleFrames_ = 0;
    FrameSplitter splitter_;
};

class SimInstrument {
public:
    // Seconds the board is away after a reboot or a switch of firmware.
    static constexpr double kRebootSeconds = 5.0;

    SimInstrument(Bench& bench, InstrumentPorts ports = {});
    ~SimInstrument();
    SimInstrument(const SimInstrument&) = delete;
    SimInstrument& operator=(const SimInstrument&) = delete;

    // A new connection on a port, or nullptr: unknown port, another client
    // connected, or the board is rebooting.
    std::unique_ptr<InstrumentConnection> Accept(int port);
    const InstrumentPorts& Ports() const { return ports_; }
    // The ports actually listened on (the system picks them for port 0).
    void SetPorts(InstrumentPorts ports) { ports_ = ports; }
    bool InBootLoader() const { return bootLoader_; }
    Bench& GetBench() { return bench_; }

private:
    friend class InstrumentConnection;
    std::string Handle(InstrumentConnection& c, const FrameSplitter::Frame& frame);
    std::string HandleModule(InstrumentConnection& c, std::string_view digits);
    std::string HandleBoard(InstrumentConnection& c, const Bytes& payload);
    std::string HandleSystem(InstrumentConnection& c, const Bytes& payload);
    std::string ReadItems(const Bytes& payload);
    // A read reply as the bench's faults leave it.
    std::string SpoilRead(std::string frame);
    std::string WriteItems(InstrumentConnection& c, const Bytes& payload);
    void Reboot(InstrumentConnection& c);
    void Release(InstrumentConnection* c);

    Bench& bench_;
    InstrumentPorts ports_;
    InstrumentConnection* active_ = nullptr;
    bool bootLoader_ = false;
    double awayUntil_ = -1.0;
    long replies_ = 0;
};

}  // namespace benchcal::sim
