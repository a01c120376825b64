// The GC oven and its control board. The oven heats at full power, holds a
// set-point with the power its losses need, and cools with its flaps open;
// the rates follow from the heating and cooling times the description
// gives. The board reads the oven through a sensor with its own offset and
// gain error; its numbered parameters shift where it regulates (1F, 27) and
// what it reports (21, 29), which is what the board calibration corrects.
// The same oven answers the unit's board frames: its temperature, power and
// set-point, and the unit's mains voltage and model.
#include "sim/module.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace benchcal::sim {

namespace {

constexpr std::uint8_t kZoneGroup = 0x18;
constexpr double kKelvinC = 273.15;

// The board items (object, attribute) of the oven and the unit.
constexpr std::uint8_t kUnitObject = 127, kMains = 5, kStatus = 83;
constexpr std::uint8_t kOvenObject = 112, kOvenTemperature = 23, kOvenPower = 42;
constexpr std::uint8_t kSetpointObject = 132, kSetpointAttribute = 1;
// Status bit 3 set: not the E model.
constexpr std::uint8_t kStandardModelBit = 0x08;

// The points the heating and cooling times run between.
constexpr double kLowMark = 50, kHighMark = 350;

// Parameter steps: 0.0125 °C a unit at the low point, 0.08 °C a unit of the
// gain terms at 300 °C, the gain terms pivoting on 75 °C.
constexpr double kOffsetStep = 0.0125;
constexpr double kGainStep = 0.08;
constexpr double kGainPivot = 75, kGainSpan = 225;
constexpr std::uint32_t kGainStart = 10000;

// How fast the regulator pulls the oven to its target once within reach.
constexpr double kRegulationTime = 5.0;

struct OvenSpec {
    double heatingSeconds = 250;  // 50 to 350 °C at full power
    double coolingSeconds = 170;  // 350 to 50 °C with the flaps open
    double ambient = 25;
    double power50 = 12, power350 = 37;  // % that holds 50 and 350 °C
    double maxTemperature = 450;         // higher set-points are refused
    double sensorOffset = 0, sensorGain = 0;
    double noise = 0.02, powerNoise = 0.1;
    double mains = 230;
    bool eModel = false;
    bool converges = true;  // false: the parameters change nothing
    int lostFrom = 0;       // the nth answer (1-based) and the following
    int lostCount = 0;      // ones go missing; -1 every one from then on
};

// Power (%) the oven loses at a temperature: a part that grows with the
// temperature above ambient and one the closed flaps always let out.
struct Losses {
    double constant = 0, slope = 0;
    double At(double celsius, double ambient) const {
        const double above = std::max(0.0, celsius - ambient);
        return std::min(1.0, above) * constant + slope * above;
    }
};

// Seconds from `from` to `to` under dx/dt = -(c0 + c1·x), x above ambient.
double CoolingTime(double c0, double c1, double from, double to) {
    return std::log((c0 + c1 * from) / (c0 + c1 * to)) / c1;
}

class OvenModule : public SimModule {
public:
    OvenModule(const ModuleSetup& setup, const OvenSpec& spec)
        : SimModule(setup.kind, setup.name, setup.serial, setup.address), spec_(spec), noise_(*setup.noise) {
        losses_.slope = (spec.power350 - spec.power50) / (kHighMark - kLowMark);
        losses_.constant = spec.power50 - losses_.slope * (kLowMark - spec.ambient);
        // Full power less the losses, integrated from 50 to 350 °C.
        const double l50 = 100 - losses_.At(kLowMark, spec.ambient);
        const double l350 = 100 - losses_.At(kHighMark, spec.ambient);
        heatRate_ = losses_.slope > 1e-9 ? 100 / (losses_.slope * spec.heatingSeconds) * std::log(l50 / l350)
                                         : 100 * (kHighMark - kLowMark) / (l50 * spec.heatingSeconds);
        flapRate_ = FlapRate();
        PowerOn();
        temperature_ = spec.ambient;
    }

    void Advance(double dt, const Surroundings&) override { Step(dt); }

    void PowerOn() override {
        setpoint_ = kLowMark;
        controlOn_ = true;
        offset_ = 0;
        params_ = {};
        params_[Slot(0x26)] = kGainStart;
        params_[Slot(0x28)] = kGainStart;
        params_[Slot(0x2A)] = kGainStart;
    }

    Observables Observe() const override { return {std::nullopt, 0, 0, temperature_}; }

    BoardItem ReadBoardItem(std::uint8_t object, std::uint8_t attribute, Bytes& out) override {
        std::uint32_t value = 0;
        int size = 0;
        if (object == kOvenObject && attribute == kOvenTemperature) {
            value = Hundredths(Reading() + kKelvinC), size = 3;
        } else if (object == kOvenObject && attribute == kOvenPower) {
            value = Tenths(std::clamp(power_ + noise_.Sample(spec_.powerNoise), 0.0, 100.0)), size = 2;
        } else if (object == kSetpointObject && attribute == kSetpointAttribute) {
            value = Hundredths(setpoint_ + kKelvinC), size = 3;
        } else if (object == kUnitObject && attribute == kMains) {
            value = Tenths(spec_.mains), size = 2;
        } else if (object == kUnitObject && attribute == kStatus) {
            value = spec_.eModel ? 0 : kStandardModelBit, size = 1;
        } else {
            return BoardItem::NotMine;
        }
        if (Lost())
            return BoardItem::Lost;
        out.push_back(static_cast<std::uint8_t>(size));
        AppendUnsigned(out, value, static_cast<std::size_t>(size));
        return BoardItem::Answered;
    }

    BoardItem WriteBoardItem(std::uint8_t object, std::uint8_t attribute, std::uint32_t value) override {
        if (object != kSetpointObject || attribute != kSetpointAttribute)
            return BoardItem::NotMine;
        if (Lost())
            return BoardItem::Lost;
        return SetSetpoint(value / 100.0 - kKelvinC) ? BoardItem::Answered : BoardItem::Refused;
    }

protected:
    std::optional<Bytes> Handle(std::uint8_t group, std::uint8_t type, const Bytes& data) override {
        if (group != kZoneGroup)
            return std::nullopt;
        auto reply = Zone(type, data);
        if (reply && Lost())
            return std::nullopt;
        return reply;
    }

private:
    static std::uint32_t Hundredths(double v) { return static_cast<std::uint32_t>(std::lround(v * 100)); }
    static std::uint32_t Tenths(double v) { return static_cast<std::uint32_t>(std::lround(v * 10)); }
    static std::uint32_t MilliKelvin(double c) { return static_cast<std::uint32_t>(std::lround((c + kKelvinC) * 1000)); }
    // The numbered parameters by read code, 0x14 to 0x2D.
    static std::size_t Slot(std::uint8_t readCode) { return static_cast<std::size_t>(readCode - 0x14); }
    std::int16_t Param(std::uint8_t readCode) const { return static_cast<std::int16_t>(params_[Slot(readCode)]); }

    // Flap cooling per degree above ambient that makes 350 to 50 °C last
    // the cooling time (none when the losses alone are fast enough).
    double FlapRate() const {
        const double c0 = heatRate_ * losses_.constant / 100;
        const double slope = heatRate_ * losses_.slope / 100;
        const double from = kHighMark - spec_.ambient, to = kLowMark - spec_.ambient;
        if (CoolingTime(c0, slope, from, to) <= spec_.coolingSeconds)
            return 0;
        double low = 0, high = 1;
        for (int i = 0; i < 200; ++i) {
            const double mid = (low + high) / 2;
            (CoolingTime(c0, slope + mid, from, to) > spec_.coolingSeconds ? low : high) = mid;
        }
        return (low + high) / 2;
    }

    // The board's sensor: its own error and the offset written to it.
    double Measured(double truth) const {
        return truth * (1 + spec_.sensorGain) + spec_.sensorOffset + offset_ / 1000.0;
    }
    double GainTerm(std::uint8_t readCode, double measured) const {
        return kGainStep * (Param(readCode) - static_cast<double>(kGainStart)) * (measured - kGainPivot) / kGainSpan;
    }
    // What the board reports, and what it regulates to the set-point.
    double Displayed(double measured) const {
        if (!spec_.converges)
            return measured;
        return measured + kOffsetStep * Param(0x20) + GainTerm(0x28, measured);
    }
    double Controlled(double measured) const {
        if (!spec_.converges)
            return measured;
        return measured - kOffsetStep * Param(0x1E) - GainTerm(0x26, measured);
    }
    double Reading() const { return Displayed(Measured(temperature_ + noise_.Sample(spec_.noise))); }

    // The true temperature the regulator aims at: where the controlled
    // value equals the set-point (it is linear in the truth).
    double Target() const {
        const double at0 = Controlled(Measured(0));
        const double slope = Controlled(Measured(1)) - at0;
        return std::clamp((setpoint_ - at0) / slope, spec_.ambient, spec_.maxTemperature);
    }

    // One step with the regime of its start, integrated exactly: dT/dt is
    // linear in T while the power and the flaps stay as they are.
    void Step(double dt) {
        double power = 0, flaps = 0;
        const double above = temperature_ - spec_.ambient;
        if (controlOn_) {
            const double wanted = (Target() - temperature_) / kRegulationTime;
            power = losses_.At(temperature_, spec_.ambient) + 100 * wanted / heatRate_;
            if (power < 0 && above > 0)
                flaps = std::min(1.0, (-wanted - heatRate_ * losses_.At(temperature_, spec_.ambient) / 100) /
                                          (flapRate_ * above + 1e-12));
            power = std::clamp(power, 0.0, 100.0);
            flaps = std::clamp(flaps, 0.0, 1.0);
        }
        power_ = power;
        // dT/dt = a - b·(T - ambient) over the step.
        const bool warm = above >= 1;
        const double b = heatRate_ * (warm ? losses_.slope : 0) / 100 + flaps * flapRate_;
        const double a = heatRate_ * (power - (warm ? losses_.constant : 0)) / 100;
        if (b < 1e-12) {
            temperature_ += a * dt;
        } else {
            const double settled = a / b;
            temperature_ = spec_.ambient + settled + (above - settled) * std::exp(-b * dt);
        }
        temperature_ = std::clamp(temperature_, spec_.ambient - 1, spec_.maxTemperature + 20);
    }

    bool SetSetpoint(double celsius) {
        if (celsius > spec_.maxTemperature + 1e-6)
            return false;
        setpoint_ = celsius;
        return true;
    }

    // The answer counter of the lost-reply fault.
    bool Lost() {
        ++answers_;
        if (spec_.lostFrom <= 0 || answers_ < spec_.lostFrom)
            return false;
        return spec_.lostCount < 0 || answers_ < spec_.lostFrom + spec_.lostCount;
    }

    std::optional<Bytes> Zone(std::uint8_t type, const Bytes& data) {
        Bytes out;
        switch (type) {
        case 0x01:  // set-point, the request carries one zero byte
            if (data.size() != 1)
                return std::nullopt;
            AppendUnsigned(out, MilliKelvin(setpoint_), 3);
            return out;
        case 0x02:
            if (data.size() != 3)
                return std::nullopt;
            SetSetpoint(ReadUnsigned(data, 0, 3) / 1000.0 - kKelvinC);
            return out;
        case 0x03: return data.empty() ? std::optional(Bytes{static_cast<std::uint8_t>(controlOn_)}) : std::nullopt;
        case 0x04:
            if (data.size() != 1)
                return std::nullopt;
            controlOn_ = data[0] != 0;
            return out;
        case 0x07:
            if (!data.empty())
                return std::nullopt;
            AppendUnsigned(out, MilliKelvin(Reading()), 3);
            return out;
        case 0x08:
        case 0x09: return Word(type, 0x08, data, offset_);
        case 0x18:
        case 0x19: {
            if (!data.empty())
                return std::nullopt;
            // The raw counts: the sensor, and the value regulated.
            const double measured = Measured(temperature_);
            const double raw = type == 0x18 ? measured : Controlled(measured);
            AppendUnsigned(out, static_cast<std::uint16_t>(std::lround(raw * 10)), 2);
            return out;
        }
        default:
            if (type < 0x14 || type > 0x2D)
                return std::nullopt;
            const std::uint8_t read = static_cast<std::uint8_t>(type & ~1u);
            return Word(type, read, data, params_[Slot(read)]);
        }
    }

    // A two-byte setting read with `read` and written with the next code.
    static std::optional<Bytes> Word(std::uint8_t type, std::uint8_t read, const Bytes& data, std::int32_t& value) {
        Bytes out;
        if (type == read && data.empty()) {
            AppendUnsigned(out, static_cast<std::uint16_t>(value), 2);
            return out;
        }
        if (type != read + 1 || data.size() != 2)
            return std::nullopt;
        value = static_cast<std::int16_t>(ReadUnsigned(data, 0, 2));
        return out;
    }

    OvenSpec spec_;
    Noise& noise_;
    Losses losses_;
    double heatRate_ = 1;  // °C/s at full power without losses
    double flapRate_ = 0;  // 1/s per degree above ambient, flaps fully open
    double temperature_ = 25;
    double power_ = 0;
    double setpoint_ = kLowMark;
    bool controlOn_ = true;
    std::int32_t offset_ = 0;  // thousandths of a degree
    std::array<std::int32_t, 0x2E - 0x14> params_{};
    int answers_ = 0;
};

std::unique_ptr<SimModule> Create(const ModuleSetup& setup, const JsonReader& r) {
    OvenSpec spec;
    const JsonReader thermal = r.Child("thermal");
    thermal.AllowOnly({"heatingSeconds", "coolingSeconds", "ambient", "power50", "power350", "maxTemperature"});
    spec.heatingSeconds = thermal.Number("heatingSeconds", spec.heatingSeconds, 30, 3600);
    spec.coolingSeconds = thermal.Number("coolingSeconds", spec.coolingSeconds, 30, 3600);
    spec.ambient = thermal.Number("ambient", spec.ambient, -20, 45);
    spec.power50 = thermal.Number("power50", spec.power50, 1, 60);
    spec.power350 = thermal.Number("power350", spec.power350, spec.power50, 90);
    spec.maxTemperature = thermal.Number("maxTemperature", spec.maxTemperature, 100, 500);

    const JsonReader board = r.Child("board");
    board.AllowOnly({"offset", "gain", "noise", "powerNoise", "converges"});
    spec.sensorOffset = board.Number("offset", spec.sensorOffset, -10, 10);
    spec.sensorGain = board.Number("gain", spec.sensorGain, -0.02, 0.02);
    spec.noise = board.Number("noise", spec.noise, 0, 2);
    spec.powerNoise = board.Number("powerNoise", spec.powerNoise, 0, 5);
    spec.converges = board.Flag("converges", spec.converges);

    const JsonReader unit = r.Child("unit");
    unit.AllowOnly({"mains", "model"});
    spec.mains = unit.Number("mains", spec.mains, 0, 300);
    const std::string model = unit.Text("model", "standard");
    if (model != "standard" && model != "E")
        unit.ErrorAt("model", "must be \"standard\" or \"E\"");
    spec.eModel = model == "E";

    const JsonReader lost = r.Child("lostReplies");
    lost.AllowOnly({"from", "count"});
    spec.lostFrom = lost.Integer("from", 0, 0, 1'000'000'000);
    spec.lostCount = lost.Integer("count", 1, -1, 1'000'000'000);
    return std::make_unique<OvenModule>(setup, spec);
}

}  // namespace

const ModuleFamily& OvenFamily() {
    static const ModuleFamily family{
        "oven",
        {{"Oven", "OVEN", PositionClass::Oven, 0x70}},
        {"thermal", "board", "unit", "lostReplies"},
        &Create,
    };
    return family;
}

}  // namespace benchcal::sim
