// The analog output interface: four D/A outputs (0 to 10 V, each with its
// own gain and offset error) at groups 20, 24, 28 and 2C, and the "Start
// Out" relay at group 30. The jig's special cable joins the four outputs
// through equal resistors to the voltmeter, which so reads their mean; the
// closed relay shorts the meter's input.
#include "sim/module.h"

#include <algorithm>
#include <array>
#include <bit>

namespace benchcal::sim {

namespace {

constexpr int kOutputs = 4;
constexpr std::uint8_t kFirstGroup = 0x20;
// Output i answers at group 0x20 + 4·i, so index 3 sits at 0x2C and the next step, 0x30, belongs
// to the relay instead.
constexpr std::uint8_t kGroupStep = 4;
constexpr std::uint8_t kRelayGroup = 0x30;
constexpr double kMaxVolts = 10.0;

enum class RelayFault { None, StuckOpen, StuckClosed };

struct OutputError {
    double gain = 1.0;
    double offset = 0.0;  // V
};

struct AoiSpec {
    std::array<OutputError, kOutputs> outputs{};
    RelayFault relay = RelayFault::None;
};

struct Output {
    // The register keeps the raw 32 bits of the single, and Mean reinterprets them with bit_cast
    // rather than converting a number.
    Register volts{0x03, 4};  // IEEE single as the command carries it
    Register control{0x05, 1, 1};
};

class AoiModule : public SimModule {
public:
    AoiModule(const ModuleSetup& setup, const AoiSpec& spec)
        : SimModule(setup.kind, setup.name, setup.serial, setup.address), spec_(spec) {}

    void PowerOn() override {
        for (auto& output : outputs_) {
            output.volts.PowerOn();
            output.control.PowerOn();
        }
        relay_.PowerOn();
    }

    Observables Observe() const override {
        Observables seen;
        // A closed relay shorts the meter's input, so it reads zero whatever the outputs are set
        // to.
        seen.voltage = RelayClosed() ? 0.0 : Mean();
        return seen;
    }

protected:
    std::optional<Bytes> Handle(std::uint8_t group, std::uint8_t type, const Bytes& data) override {
        if (group == kRelayGroup)
            return relay_.Handle(type, data);
        // Groups below 0x20 or off the four-step grid, such as 0x22, are not this module's.
        if (group < kFirstGroup || (group - kFirstGroup) % kGroupStep != 0)
            return std::nullopt;
        const int index = (group - kFirstGroup) / kGroupStep;
        // Groups past the last output, such as 0x34 giving index 5, are refused here.
        if (index >= kOutputs)
            return std::nullopt;
        Output& output = outputs_[static_cast<std::size_t>(index)];
        // The volts register gets the first chance at the message; only when it has no reply does
        // the control register see it.
        if (auto reply = output.volts.Handle(type, data))
            return reply;
        return output.control.Handle(type, data);
    }

private:
    bool RelayClosed() const {
        switch (spec_.relay) {
        // A stuck relay ignores the switch's commanded state entirely.
        case RelayFault::StuckOpen: return false;
        case RelayFault::StuckClosed: return true;
        case RelayFault::None: break;
        }
        return relay_.On();
    }

    // What the outputs really give, through the cable's equal resistors.
    double Mean() const {
        double sum = 0.0;
        for (std::size_t i = 0; i < outputs_.size(); ++i) {
            const double set = std::bit_cast<float>(outputs_[i].volts.Value());
            const OutputError& error = spec_.outputs[i];
            // Each output is clamped to 0 to 10 V before averaging. For example, gain 1.1 and
            // offset 0 with 10 V set gives 11 V, which is held at 10.
            sum += std::clamp(error.gain * set + error.offset, 0.0, kMaxVolts);
        }
        return sum / kOutputs;
    }

    AoiSpec spec_;
    std::array<Output, kOutputs> outputs_;
    Switch relay_{0x05};
};

RelayFault ReadRelayFault(const JsonReader& r) {
    // A missing key reads as "sound"; any other unknown text is reported to the reader and then
    // treated as a sound relay.
    const std::string relay = r.Text("relay", "sound");
    if (relay == "stuckOpen")
        return RelayFault::StuckOpen;
    if (relay == "stuckClosed")
        return RelayFault::StuckClosed;
    if (relay != "sound")
        r.ErrorAt("relay", "must be \"sound\", \"stuckOpen\" or \"stuckClosed\"");
    return RelayFault::None;
}

std::unique_ptr<SimModule> Create(const ModuleSetup& setup, const JsonReader& r) {
    AoiSpec spec;
    const JsonReader outputs = r.Child("outputs");
    outputs.AllowOnly({"1", "2", "3", "4"});
    for (int i = 0; i < kOutputs; ++i) {
        const JsonReader output = outputs.Child(std::to_string(i + 1).c_str());
        output.AllowOnly({"gain", "offset"});
        // Gain defaults to 1.0 within 0.5 to 1.5, and offset to 0.0 V within ±1 V.
        spec.outputs[static_cast<std::size_t>(i)] = {output.Number("gain", 1.0, 0.5, 1.5),
                                                     output.Number("offset", 0.0, -1.0, 1.0)};
    }
    spec.relay = ReadRelayFault(r);
    return std::make_unique<AoiModule>(setup, spec);
}

}  // namespace

const ModuleFamily& AoiFamily() {
    // The family is built once, on the first call, and its key list names what Create reads.
    static const ModuleFamily family{
        "analog output interface",
        {{"AOI", "AOI", PositionClass::Aoi, 0x74}},
        {"outputs", "relay"},
        &Create,
    };
    return family;
}

}  // namespace benchcal::sim
