// Detector modules, all seven kinds from one profile table: their gas
// channels with the module's own errors and calibration tables, the heater
// (the FPD has two zones) and the manifold sensor, and the signal input the
// bench's current source feeds when the module sits on the jig.
#include "sim/detector_signal.h"
#include "sim/heater.h"
#include "sim/module.h"
#include "sim/pneumatic_channel.h"

#include <algorithm>

namespace benchcal::sim {

namespace {

constexpr std::uint8_t kHeaterGroup = 0x18;
constexpr std::uint8_t kSignalGroup = 0x38;
// Heater zone 2 answers the zone codes moved up by 0x30 (31/32 set-point
// and so on); its offset is read back in the signal group.
constexpr std::uint8_t kZone2Shift = 0x30;
// Each entry is a zone-1 code plus kZone2Shift. For example, 0x32 reaches heater2 as 0x02 and 0x39
// reaches it as 0x09, the offset write.
constexpr std::uint8_t kZone2Codes[] = {0x31, 0x32, 0x33, 0x34, 0x37, 0x39, 0x44, 0x45, 0x46, 0x47};
// 0x08 and 0x09 are the heater offset read and write, 0x07 is the actual reading, and 0x19 is the
// manifold sensor, which is read only.
constexpr std::uint8_t kOffsetRead = 0x08;
constexpr std::uint8_t kOffsetWrite = 0x09;
constexpr std::uint8_t kActual = 0x07;
constexpr std::uint8_t kManifold = 0x19;
constexpr double kFlowTimeConstant = 1.0;  // s
constexpr std::uint32_t kStartPidProportional = 50'000;
constexpr std::uint32_t kStartTemperatureParam = 67'315;  // 400 °C in kelvin hundredths

// Gas groups step by 8 from 0x20, which ChannelNumber relies on. jigInlet indexes
// Surroundings::gasIn, and the TCD and GDI gases all use inlet 0.
struct GasProfile {
    std::uint8_t group;
    const char* key;  // its name in a bench description
    int jigInlet;     // the jig output that supplies its gas
    double fullScale;  // ml/min, the same as its workbook sheet
    double noise;      // ml/min, when the description names none
    TableUse tableUse;
};

// The flags pick which extra codes GasGroup and HeaterGroup answer ahead of the channel or heater
// itself, and which description keys KeysOf allows.
struct DetectorProfile {
    std::string_view kind;
    std::uint8_t baseAddress;
    std::vector<GasProfile> gases;
    int setpointWidth = 2;      // bytes of a gas set-point
    bool pid = false;           // PID proportional 08/09 on the gas channels
    bool gdiSettings = false;   // parameters C 21/22 and D 1F/20, temperature parameter 27/28
    bool secondZone = false;    // heater zone 2
    bool heaterOffset = true;   // 08/09 on the heater
    bool manifold = true;       // manifold sensor 19
    bool wholeDegrees = false;  // heater actual as whole °C in two bytes
    SignalProfile signal;
};

// Gases default to a table that reads; only the hydrogen channels pass Regulates.
constexpr GasProfile Gas(std::uint8_t group, const char* key, int inlet, double fullScale, double noise,
                         TableUse use = TableUse::Reads) {
    return {group, key, inlet, fullScale, noise, use};
}

// The table is a function-local static that is never changed afterwards. That is what keeps the
// profile_ references held by modules valid.
const std::vector<DetectorProfile>& Profiles() {
    using enum SignalKind;
    static const std::vector<DetectorProfile> profiles{
        {.kind = "FID",
         .baseAddress = 0x02,
         .gases = {Gas(0x20, "hydrogen", 1, 100, 0.02, TableUse::Regulates), Gas(0x28, "air", 2, 500, 0.08),
                   Gas(0x30, "makeup", 3, 50, 0.02)},
         .pid = true,
         .signal = {LogCurrent, 1.0, 1.0}},
        {.kind = "ECD",
         .baseAddress = 0x04,
         .gases = {Gas(0x20, "makeup", 3, 500, 0.1)},
         .signal = {EcdCell}},
        {.kind = "NPD",
         .baseAddress = 0x06,
         .gases = {Gas(0x20, "hydrogen", 1, 10, 0.005, TableUse::Regulates), Gas(0x28, "air", 2, 500, 0.08),
                   Gas(0x30, "makeup", 3, 50, 0.02)},
         .pid = true,
         .signal = {LogCurrent, 1.0, 1.0}},
        {.kind = "TCD",
         .baseAddress = 0x08,
         .gases = {Gas(0x20, "helium", 0, 5, 0.003)},
         .wholeDegrees = true,
         .signal = {Bridge}},
        {.kind = "FPD",
         .baseAddress = 0x0A,
         .gases = {Gas(0x20, "hydrogen", 1, 100, 0.02, TableUse::Regulates), Gas(0x28, "air", 2, 500, 0.08)},
         .secondZone = true,
         .signal = {LogCurrent, 10.0, 0.001}},
        {.kind = "PDD",
         .baseAddress = 0x0C,
         .gases = {},
         .heaterOffset = false,
         .manifold = false,
         .signal = {LogCurrent, 10.0, 0.001}},
        {.kind = "GDI",
         .baseAddress = 0x0E,
         .gases = {Gas(0x20, "gas1", 0, 50, 0.02), Gas(0x28, "gas2", 0, 50, 0.02), Gas(0x30, "gas3", 0, 50, 0.02)},
         .setpointWidth = 3,
         .pid = true,
         .gdiSettings = true,
         .signal = {Voltage}},
    };
    return profiles;
}

const DetectorProfile& ProfileOf(std::string_view kind) {
    const auto& profiles = Profiles();
    // kind must name a profile in the table, because the result of find_if is dereferenced without
    // a check.
    return *std::find_if(profiles.begin(), profiles.end(), [&](const auto& p) { return p.kind == kind; });
}

// Maps a gas group to the channel number used by the valve-leak faults: 0x20 gives 1, 0x28 gives
// (8 / 8) + 1 = 2, and 0x30 gives 3.
int ChannelNumber(std::uint8_t group) { return (group - 0x20) / 8 + 1; }

// A detector heater holds its temperature closely: the offset calibrations
// at ambient wait for thirty readings within a hundredth of a degree.
HeaterSpec DetectorHeater() {
    // These are the defaults both heater specs start from; ReadHeaterSpec overrides them from
    // "heater" and "heater2".
    HeaterSpec spec;
    spec.noise = 0.003;
    spec.timeConstant = 25.0;
    return spec;
}

// HeaterGroup reports this temperature plus a noise sample, as kelvin hundredths, when code 0x19
// is read.
struct ManifoldSpec {
    double temperature = 30.0;
    double noise = 0.05;
};

struct GasSpec {
    const GasProfile* profile;
    ChannelSpec channel;
};

struct DetectorSpec {
    std::vector<GasSpec> gases;
    HeaterSpec heater = DetectorHeater();
    HeaterSpec heater2 = DetectorHeater();
    ManifoldSpec manifold;
};

// One gas channel with the registers the kind adds to it.
struct GasChannel {
    // The set-point width comes from the kind, 2 bytes or 3 for the GDI, and the table use comes
    // from the gas.
    GasChannel(const GasProfile& p, const ChannelSpec& spec, int setpointWidth)
        : profile(&p),
          channel(spec, {setpointWidth, 2, 0x17, std::nullopt, 2, p.tableUse}) {}

    const GasProfile* profile;
    PneumaticChannel channel;
    // The pid register is answered only when the profile sets pid. paramC and paramD are answered
    // only when it sets gdiSettings.
    Register pid{0x08, 3, kStartPidProportional};
    Register paramC{0x21, 3};
    Register paramD{0x1F, 1};
};

class DetectorModule : public SimModule {
public:
    // Gas channels are built in the profile's order, which is also the order Handle searches them
    // by group.
    DetectorModule(const ModuleSetup& setup, const DetectorProfile& profile, std::unique_ptr<SignalChain> signal,
                   const DetectorSpec& spec)
        : SimModule(setup.kind, setup.name, setup.serial, setup.address),
          profile_(profile),
          noise_(*setup.noise),
          manifold_(spec.manifold),
          heater_(spec.heater),
          heater2_(spec.heater2),
          signal_(std::move(signal)) {
        for (const auto& gas : spec.gases)
            gases_.push_back(std::make_unique<GasChannel>(*gas.profile, gas.channel, profile.setpointWidth));
    }

    // Every gas follows its own target each step. heater2 advances only for the FPD, although
    // PowerOn powers it for every kind.
    void Advance(double dt, const Surroundings& around) override {
        for (auto& gas : gases_)
            gas->channel.Follow(FlowTarget(*gas, around), dt);
        heater_.Advance(dt);
        if (profile_.secondZone)
            heater2_.Advance(dt);
        signal_->Advance(dt, around);
    }

    // Every register is reset here, including temperatureParam_ and the gas registers of kinds
    // that never answer them.
    void PowerOn() override {
        for (auto& gas : gases_) {
            gas->channel.PowerOn();
            for (Register* r : {&gas->pid, &gas->paramC, &gas->paramD})
                r->PowerOn();
        }
        heater_.PowerOn();
        heater2_.PowerOn();
        temperatureParam_.PowerOn();
        signal_->PowerOn();
    }

    // The outlet flow is the sum over all channels. For example, FID channels at 30, 300 and 25
    // give 355 ml/min.
    Observables Observe() const override {
        Observables seen;
        seen.heaterTemperature = heater_.Truth();
        for (const auto& gas : gases_)
            seen.detectorOutletFlow += gas->channel.Value();
        return seen;
    }

protected:
    // Dispatch order: heater group, then signal group, then the first gas whose group matches;
    // anything else gets no reply.
    std::optional<Bytes> Handle(std::uint8_t group, std::uint8_t type, const Bytes& data) override {
        if (group == kHeaterGroup)
            return HeaterGroup(type, data);
        if (group == kSignalGroup)
            return SignalGroup(type, data);
        for (auto& gas : gases_)
            if (gas->profile->group == group)
                return GasGroup(*gas, type, data);
        return std::nullopt;
    }

private:
    // All gases leave through the detector: with its outlet shut or its
    // supply off a channel passes nothing; a closed proportional valve
    // still passes its leak.
    static double FlowTarget(const GasChannel& gas, const Surroundings& around) {
        // Both the detector outlet and the gas's own jig inlet must be open. For example, an FID
        // with gasIn[2] off gets zero air even with the channel on.
        if (!around.detectorOut || !around.gasIn[gas.profile->jigInlet])
            return 0.0;
        // A negative target is clamped to 0, and a channel that is off passes only its leak.
        return gas.channel.On() ? std::max(0.0, gas.channel.Target()) : gas.channel.Leak();
    }

    // Registers answer before the channel, so a code the PID or C/D parameters handle never
    // reaches the PneumaticChannel.
    std::optional<Bytes> GasGroup(GasChannel& gas, std::uint8_t type, const Bytes& data) {
        if (profile_.pid)
            if (auto reply = gas.pid.Handle(type, data))
                return reply;
        if (profile_.gdiSettings)
            for (Register* r : {&gas.paramC, &gas.paramD})
                if (auto reply = r->Handle(type, data))
                    return reply;
        return gas.channel.Handle(type, data, noise_);
    }

    // The checks run in order. Manifold reads come first, then the GDI temperature parameter, then
    // FPD zone-2 codes shifted down. The PDD refuses offset codes before the heater sees them. The
    // TCD's actual reading comes last before the plain heater. A TCD reading of 149.6 °C is
    // rounded to 150, and a negative reading is sent as 0.
    std::optional<Bytes> HeaterGroup(std::uint8_t type, const Bytes& data) {
        if (profile_.manifold && type == kManifold && data.empty())
            return KelvinHundredths(manifold_.temperature + noise_.Sample(manifold_.noise));
        if (profile_.gdiSettings)
            if (auto reply = temperatureParam_.Handle(type, data))
                return reply;
        if (profile_.secondZone && std::ranges::find(kZone2Codes, type) != std::end(kZone2Codes))
            return heater2_.Handle(static_cast<std::uint8_t>(type - kZone2Shift), data, noise_);
        if (!profile_.heaterOffset && (type == kOffsetRead || type == kOffsetWrite))
            return std::nullopt;
        if (profile_.wholeDegrees && type == kActual && data.empty()) {
            Bytes out;
            AppendUnsigned(out, static_cast<std::uint32_t>(std::lround(std::max(0.0, heater_.Reading(noise_)))), 2);
            return out;
        }
        return heater_.Handle(type, data, noise_);
    }

    // FPD zone 2 reads its offset here, unshifted as 0x08, while the write arrives through the
    // heater group as 0x39. Everything else goes to the signal chain.
    std::optional<Bytes> SignalGroup(std::uint8_t type, const Bytes& data) {
        if (profile_.secondZone && type == kOffsetRead && data.empty())
            return heater2_.Handle(kOffsetRead, data, noise_);
        return signal_->Handle(type, data, noise_);
    }

    // profile_ refers into the static table returned by Profiles.
    const DetectorProfile& profile_;
    Noise& noise_;
    std::vector<std::unique_ptr<GasChannel>> gases_;
    ManifoldSpec manifold_;
    Heater heater_;
    Heater heater2_;
    // It is answered only for the GDI, at 0x27.
    Register temperatureParam_{0x27, 3, kStartTemperatureParam};
    std::unique_ptr<SignalChain> signal_;
};

// The keys a kind may use; "channels" and "leaks" only with gases,
// "heater2" only with a second zone, "manifold" only with the sensor.
std::vector<std::string> KeysOf(const DetectorProfile& p) {
    // For example, the PDD gets "heater" plus its signal keys, with no channels, leaks or
    // manifold.
    std::vector<std::string> keys{"heater"};
    if (!p.gases.empty())
        keys.insert(keys.end(), {"channels", "leaks"});
    if (p.secondZone)
        keys.push_back("heater2");
    if (p.manifold)
        keys.push_back("manifold");
    const auto signal = SignalKeys(p.signal.kind);
    keys.insert(keys.end(), signal.begin(), signal.end());
    return keys;
}

// This is the union of the keys any kind may use, given to the family as its allowed keys.
// RefuseForeignKeys then narrows it per kind.
std::vector<std::string> FamilyKeys() {
    return {"channels", "leaks", "heater", "heater2", "manifold", "signal", "cell"};
}

void RefuseForeignKeys(const JsonReader& r, const DetectorProfile& p) {
    const auto own = KeysOf(p);
    // For example, "heater2" in an FID description raises "the FID has no such part".
    for (const auto& key : FamilyKeys())
        if (r.Has(key.c_str()) && std::find(own.begin(), own.end(), key) == own.end())
            r.ErrorAt(key.c_str(), "the " + std::string(p.kind) + " has no such part");
}

// Each gas's leak is read with its full scale as the limit, then any fault leak for its channel
// number is added on top. AllowOnly runs after the loop because it needs the collected keys.
// Example: an NPD hydrogen leak above 10 ml/min is out of range.
std::vector<GasSpec> ReadGases(const JsonReader& r, const DetectorProfile& p, const ModuleFaults& faults) {
    const JsonReader channels = r.Child("channels");
    const JsonReader leaks = r.Child("leaks");
    std::vector<std::string> keys;
    std::vector<GasSpec> gases;
    for (const auto& gas : p.gases) {
        keys.push_back(gas.key);
        GasSpec spec{&gas, ReadChannelSpec(channels.Child(gas.key), gas.fullScale, gas.noise, kFlowTimeConstant)};
        spec.channel.leak = leaks.Number(gas.key, 0.0, 0.0, gas.fullScale);
        if (const auto fault = faults.valveLeaks.find(ChannelNumber(gas.group)); fault != faults.valveLeaks.end())
            spec.channel.leak += fault->second;
        gases.push_back(spec);
    }
    channels.AllowOnly(keys);
    leaks.AllowOnly(keys);
    // A fault naming channel 3 on an ECD, which only has a gas at 0x20, raises an error.
    for (const auto& [channel, flow] : faults.valveLeaks)
        if (std::ranges::none_of(p.gases, [&](const auto& g) { return ChannelNumber(g.group) == channel; }))
            r.Error("faults.leakingValves: the " + std::string(p.kind) + " has no gas channel " +
                    std::to_string(channel));
    return gases;
}

// Foreign keys are refused before anything is read. The heater specs start from the DetectorHeater
// defaults placed in spec, and the signal chain receives the faults too.
std::unique_ptr<SimModule> Create(const ModuleSetup& setup, const JsonReader& r) {
    const DetectorProfile& profile = ProfileOf(setup.kind);
    RefuseForeignKeys(r, profile);
    DetectorSpec spec;
    spec.gases = ReadGases(r, profile, setup.faults);
    spec.heater = ReadHeaterSpec(r.Child("heater"), spec.heater);
    spec.heater2 = ReadHeaterSpec(r.Child("heater2"), spec.heater2);
    const JsonReader manifold = r.Child("manifold");
    manifold.AllowOnly({"temperature", "noise"});
    spec.manifold.temperature = manifold.Number("temperature", spec.manifold.temperature, -20.0, 100.0);
    spec.manifold.noise = manifold.Number("noise", spec.manifold.noise, 0.0, 5.0);
    return std::make_unique<DetectorModule>(setup, profile, MakeSignalChain(profile.signal, r, setup.faults), spec);
}

// Each profile is listed under its own kind for both names, in the Detector position class, at its
// base address.
std::vector<KindInfo> Kinds() {
    std::vector<KindInfo> kinds;
    for (const auto& p : Profiles())
        kinds.push_back({p.kind, p.kind, PositionClass::Detector, p.baseAddress});
    return kinds;
}

}  // namespace

const ModuleFamily& DetectorFamily() {
    // Kinds and FamilyKeys run once, when the static is first built.
    static const ModuleFamily family{"detectors", Kinds(), FamilyKeys(), &Create};
    return family;
}

}  // namespace benchcal::sim
