/*
 * Gives the serial port pool channels that talk straight to the virtual bench's serial
 * instruments. Open finds the instrument by device name. Reads take its pending output and writes
 * hand it bytes, but the data only passes when the baud rate matches and the line uses 8 data
 * bits.
 */
#include "sim/sim_serial.h"

namespace benchcal::sim {

namespace {

class SimSerialChannel final : public SerialChannel {
public:
    explicit SimSerialChannel(VirtualBench& bench) : bench_(bench) {}

    bool Open(const std::string& device, const SerialSettings& settings, std::string& error) override {
        Close();
        instrument_ = bench_.SerialAt(device);
        if (!instrument_) {
            error = "Cannot open " + device + ": no simulated instrument there";
            return false;
        }
        // At another speed the line carries only garbage: nothing useful
        // gets through either way.
        matched_ = settings.baud == instrument_->Baud() && settings.dataBits == 8;
        return true;
    }
    // Closing only forgets the instrument, and any output it has queued stays with it.
    void Close() override { instrument_ = nullptr; }
    bool IsOpen() const override { return instrument_ != nullptr; }
    std::string ReadAll() override {
        if (!instrument_)
            return {};
        std::string text = instrument_->TakeOutput();
        return matched_ ? text : std::string();
    }
    bool Write(std::string_view bytes) override {
        if (!instrument_)
            return false;
        if (matched_)
            instrument_->Receive(bytes);
        return true;
    }

private:
    VirtualBench& bench_;
    SerialInstrument* instrument_ = nullptr;
    bool matched_ = false;
};

}  // namespace

std::unique_ptr<SerialChannel> SimSerialFactory::Make() { return std::make_unique<SimSerialChannel>(bench_); }

}  // namespace benchcal::sim
