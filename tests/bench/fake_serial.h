#pragma once
// In-process instruments behind the serial channel interface: each device
// name answers the lines written to it from a script, may stream text over
// the virtual clock, and can fail to open or go away in the middle of use.
#include "bench/serial_channel.h"
#include "core/clock.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace benchcal::testing {

struct FakeDevice {
    // Reply to one line (without its carriage return); appended to the input.
    std::function<std::string(const std::string& line)> answer;
    // Text the device sends by itself every streamPeriodMs.
    std::function<std::string()> stream;
    int streamPeriodMs = 0;

    bool present = true;        // false: opening fails, as for an unplugged adapter
    bool acceptsWrites = true;  // false: every write fails
    int vanishAfterReads = -1;  // >= 0: the device goes away after that many reads

    std::string input;                 // waiting to be read
    std::string written;               // every byte written
    std::vector<std::string> lines;    // every line written
    std::string openedWith;            // settings of the last open, "baud,P,d,s"
    int opens = 0;
    int reads = 0;
};

class FakeBench : public SerialChannelFactory {
public:
    explicit FakeBench(const VirtualClock& clock) : clock_(clock) {}

    FakeDevice& Add(const std::string& device) {
        auto& slot = devices_[device];
        slot = std::make_shared<FakeDevice>();
        return *slot;
    }
    FakeDevice& operator[](const std::string& device) { return *devices_.at(device); }
    // Devices in the order they were opened.
    const std::vector<std::string>& OpenOrder() const { return openOrder_; }

    std::unique_ptr<SerialChannel> Make() override;

private:
    class Channel;
    const VirtualClock& clock_;
    std::map<std::string, std::shared_ptr<FakeDevice>> devices_;
    std::vector<std::string> openOrder_;
};

class FakeBench::Channel : public SerialChannel {
public:
    explicit Channel(FakeBench& bench) : bench_(bench) {}

    bool Open(const std::string& device, const SerialSettings& settings,
              std::string& error) override {
        const auto found = bench_.devices_.find(device);
        if (found == bench_.devices_.end() || !found->second->present) {
            error = "Device " + device + ": the device does not exist.";
            return false;
        }
        device_ = found->second;
        name_ = device;
        lost_.clear();
        device_->opens++;
        device_->openedWith = std::to_string(settings.baud) + "," + settings.parity + "," +
                              std::to_string(settings.dataBits) + "," +
                              std::to_string(settings.stopBits);
        lastStreamMs_ = bench_.clock_.ElapsedMs();
        bench_.openOrder_.push_back(device);
        return true;
    }
    void Close() override { device_.reset(); }
    bool IsOpen() const override { return device_ != nullptr; }

    std::string ReadAll() override {
        if (!device_)
            return {};
        Stream();
        device_->reads++;
        if (device_->vanishAfterReads >= 0 && device_->reads > device_->vanishAfterReads) {
            Vanish();
            return {};
        }
        std::string bytes;
        bytes.swap(device_->input);
        return bytes;
    }

    bool Write(std::string_view bytes) override {
        if (!device_ || !device_->present) {
            if (device_)
                Vanish();
            return false;
        }
        if (!device_->acceptsWrites)
            return false;
        device_->written += bytes;
        pendingLine_ += bytes;
        for (auto cr = pendingLine_.find('\r'); cr != std::string::npos;
             cr = pendingLine_.find('\r')) {
            const std::string line = pendingLine_.substr(0, cr);
            pendingLine_.erase(0, cr + 1);
            device_->lines.push_back(line);
            if (device_->answer)
                device_->input += device_->answer(line);
        }
        return true;
    }

    std::string LostReason() const override { return lost_; }

private:
    void Stream() {
        if (!device_->stream || device_->streamPeriodMs <= 0)
            return;
        const auto now = bench_.clock_.ElapsedMs();
        while (lastStreamMs_ + device_->streamPeriodMs <= now) {
            lastStreamMs_ += device_->streamPeriodMs;
            device_->input += device_->stream();
        }
    }
    void Vanish() {
        device_->present = false;
        device_.reset();
        lost_ = "Device " + name_ + ": the device went away (hung up).";
    }

    FakeBench& bench_;
    std::shared_ptr<FakeDevice> device_;
    std::string name_;
    std::string pendingLine_;
    std::string lost_;
    std::int64_t lastStreamMs_ = 0;
};

inline std::unique_ptr<SerialChannel> FakeBench::Make() { return std::make_unique<Channel>(*this); }

}  // namespace benchcal::testing
