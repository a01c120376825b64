#pragma once
// Serial channels connected to the virtual bench's instruments, for the
// serial port pool in tests and in-process demos. A channel opens by the
// instrument's link name (or a path ending in it).
#include "bench/serial_channel.h"
#include "sim/virtual_bench.h"

namespace benchcal::sim {

class SimSerialFactory final : public SerialChannelFactory {
public:
    explicit SimSerialFactory(VirtualBench& bench) : bench_(bench) {}
    std::unique_ptr<SerialChannel> Make() override;

private:
    VirtualBench& bench_;
};

}  // namespace benchcal::sim
