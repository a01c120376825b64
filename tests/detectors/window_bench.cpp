/*
 * DetectorJig joins the fake detector modules with the virtual bench's serial instruments and
 * records every line written to them. Its factory wraps each simulated channel in a TapChannel.
 * TapChannel cuts the written bytes at each carriage return and stores each line with the device
 * it was opened on. RelayLines and SourceLines filter that shared list by the first and second
 * bench port. A test takes SerialCount() before an action and passes it as `first` to see only the
 * lines that action wrote.
 */
#include "window_bench.h"

#include <gtest/gtest.h>

#include "detectors/detector_commands.h"
#include "sim/sim_serial.h"
#include "support/bench_ports.h"

namespace benchcal::testing {

namespace {

// The virtual bench's serial instruments, with every line written kept.
class TapChannel : public SerialChannel {
public:
    TapChannel(std::unique_ptr<SerialChannel> inner, std::vector<SerialLine>& lines)
        : inner_(std::move(inner)), lines_(lines) {}
    // The device name is kept so that later lines are tagged with it.
    bool Open(const std::string& device, const SerialSettings& settings, std::string& error) override {
        device_ = device;
        return inner_->Open(device, settings, error);
    }
    void Close() override { inner_->Close(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    std::string ReadAll() override { return inner_->ReadAll(); }
    // Bytes collect until a '\r'. Each complete line is stored without the '\r', and the remainder
    // waits for the next write: "A\rB" stores "A" and keeps "B". Lines are stored before the inner
    // write, whatever that write returns.
    bool Write(std::string_view bytes) override {
        partial_ += bytes;
        for (std::size_t end = partial_.find('\r'); end != std::string::npos; end = partial_.find('\r')) {
            lines_.push_back({device_, partial_.substr(0, end)});
            partial_.erase(0, end + 1);
        }
        return inner_->Write(bytes);
    }

private:
    std::unique_ptr<SerialChannel> inner_;
    std::vector<SerialLine>& lines_;
    std::string device_;
    std::string partial_;
};

class TapFactory : public SerialChannelFactory {
public:
    TapFactory(sim::VirtualBench& bench, std::vector<SerialLine>& lines) : inner_(bench), lines_(lines) {}
    std::unique_ptr<SerialChannel> Make() override { return std::make_unique<TapChannel>(inner_.Make(), lines_); }

private:
    sim::SimSerialFactory inner_;
    std::vector<SerialLine>& lines_;
};

// `first` indexes the whole list across all devices, not only this device's lines.
std::vector<std::string> LinesTo(const std::vector<SerialLine>& lines, const char* device, std::size_t first) {
    std::vector<std::string> out;
    for (std::size_t i = first; i < lines.size(); ++i)
        if (lines[i].device == device)
            out.push_back(lines[i].line);
    return out;
}

}  // namespace

DetectorJig::DetectorJig()
    : session(peers.s.session), clock(peers.s.clock), op(peers.s.op), gc(peers.s.gc),
      bench(sim::VirtualBench::Default(clock)) {
    // The bench COM ports are set in the session before the ports open. A failure to open adds a
    // test failure but does not stop the constructor.
    UseBenchComPorts(session);
    serial = std::make_unique<TapFactory>(*bench, serialLines);
    ports = std::make_unique<MeterPorts>(*serial);
    std::string error;
    if (!ports->Open(session, error))
        ADD_FAILURE() << "bench ports: " << error;
}

DetectorJig::~DetectorJig() = default;

FakeModule& DetectorJig::Module(int kind, int side) {
    return *peers.s.peer.At(AddressForSide(DetectorCommandSet(kind)->Address(), side));
}

std::vector<std::string> DetectorJig::RelayLines(std::size_t first) const {
    return LinesTo(serialLines, kBenchPorts[0].link, first);
}

std::vector<std::string> DetectorJig::SourceLines(std::size_t first) const {
    return LinesTo(serialLines, kBenchPorts[1].link, first);
}

const sim::SourceDrive& DetectorJig::Source() {
    // The bench's source role is cast to a CurrentSource to reach its drive settings.
    return static_cast<sim::CurrentSource*>(bench->Serial(sim::InstrumentRole::Source))->Source();
}

}  // namespace benchcal::testing
