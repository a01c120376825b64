#pragma once
// The simulated GC or jig as a bench description defines it: the modules in
// their positions, the unit's own attributes, the jig's relay outputs and
// what they route, the bench instruments' settings and the faults to inject.
// Physics moves on with a benchcal::Clock, so the same bench runs in real,
// accelerated or virtual time.
#include "core/clock.h"
#include "sim/module.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace benchcal::sim {

struct UnitAttributes {
    std::string instrumentSerial = "712001234";
    std::string cassetteSerial = "712101234";
    std::string manufacturingDate = "06152024";
    double barometricSensor = 101.32;  // kPa, before the offset
    double pressureOffset = 0.0;       // kPa
    std::int32_t totalRuns = 1234;
    double ovenTemperature = 35.0;     // °C
    double ovenValue = 35.0;           // object 127 attribute 5, tenths on the wire
    double ovenBoardValue = 35.0;      // object 112 attribute 42, tenths on the wire
    std::uint8_t status = 0;
    double ovenSetpoint = 50.0;        // °C
};

enum class InstrumentRole { PressureMeter, FlowMeter, Source, RelayBox };

struct InstrumentSpec {
    std::string link;         // device name the program opens; pty link name for benchsim
    int silentAfter = -1;     // stops answering after this many answers; -1 never
    double noise = 0.0;
    double gain = 1.0;
    std::string model;        // flow meter: "ADM2000" or "G6691A"
    bool voltageUpper = false;  // pressure meter: upper section in volts instead of kPa
    double temperature = 23.0;  // pressure meter: lower section when no liner is connected
    double pressureDrift = 0.0;  // pressure meter: kPa its zero wanders by, slowly
};

// How the board spoils its answers to board reads.
enum class BoardReadFault {
    None,
    BadChecksum,  // the sum's last byte is off by one bit
    SerialItem,   // every read is answered with the instrument serial number item
    LongLength,   // the length byte claims 200 payload bytes
    ShortLength,  // the length byte claims one payload byte fewer than follow
    Garbage,      // bytes that are no board frame at all
};

// A proportional valve that leaks when electrically closed.
struct LeakingValve {
    std::string position;
    int channel = 1;   // gas channel 1 to 3 (groups 20, 28, 30)
    double flow = 0.0;  // ml/min
};

struct FaultSpec {
    std::vector<std::string> silentPositions;
    std::vector<std::string> deadElectrometers;  // detectors whose converter gives no pulses
    std::vector<std::string> deadEcdCells;       // ECD cells that do not follow the current
    std::vector<LeakingValve> leakingValves;
    int badChecksumEvery = 0;
    int wrongGroupEvery = 0;
    int dropConnectionAfter = 0;
    BoardReadFault boardReadReplies = BoardReadFault::None;
};

// Jig relay outputs (bit n = output n). An inlet and a detector on the
// jig use the same outputs for their own valves.
namespace jig {
inline constexpr int kCarrierIn = 0;  // detectors: helium in
inline constexpr int kHydrogenIn = 1;
inline constexpr int kAirIn = 2;
inline constexpr int kN2In = 3;       // detectors: make-up in
inline constexpr int kPurgeOut = 4;
inline constexpr int kSplitOut = 5;   // detectors: detector out
inline constexpr int kFlowMeter = 6;
inline constexpr int kExhaust = 7;
}  // namespace jig

// What the current source drives into the signal input of the detector on
// the jig, as its last commands left it.
struct SourceDrive {
    bool output = false;
    bool sourcesCurrent = true;
    double current = 0.0;  // A; the program sinks, so negative
    double voltage = 0.0;  // V
};

class Bench {
public:
    // Larger descriptions are refused before they are parsed.
    static constexpr std::size_t kMaxDescriptionBytes = 1 << 20;

    // A bench from its description, or nullptr with its problems in errors
    // (each named once, with its place; after Problems::kShown of them a
    // last line counts the rest); nothing is built half way.
    static std::unique_ptr<Bench> Load(const std::string& jsonText, Clock& clock,
                                       std::vector<std::string>& errors);
    static std::unique_ptr<Bench> LoadFile(const std::string& path, Clock& clock,
                                           std::vector<std::string>& errors);
    // The built-in description (SSL front, PTV back, FID and ECD detectors,
    // two aux pressure modules, one aux temperature module, an AOI).
    static std::string DefaultDescription();

    ~Bench();

    const std::string& Name() const { return name_; }

    // Brings the physics up to the clock's time.
    void Update();
    // Seconds of bench time since it was made.
    double Now() const { return elapsed_; }

    // The module answering at a frame address; nullptr for an empty or a
    // silenced position.
    SimModule* ModuleAt(std::uint8_t address);
    SimModule* ModuleIn(const std::string& position);
    void NoteAddressed(std::uint8_t address);
    // Every module to its start state (the unit rebooted).
    void PowerOn();

    UnitAttributes& Unit() { return unit_; }
    const FaultSpec& Faults() const { return faults_; }
    const InstrumentSpec* Instrument(InstrumentRole role) const;
    Noise& NoiseSource() { return noise_; }

    std::uint8_t JigOutputs() const { return jigOutputs_; }
    void SetJigOutputs(std::uint8_t outputs);
    bool JigOutput(int n) const { return (jigOutputs_ >> n) & 1; }
    const SourceDrive& Source() const { return source_; }
    void SetSource(const SourceDrive& drive);
    // The module the jig's lines and meters serve: the inlet or the
    // detector worked on last.
    std::optional<Observables> ConnectedModule() const;
    // True values the meters see (no meter noise).
    double PressureAtMeter() const;
    double FlowAtMeter() const;
    // What the jig's cable to the analog output interface gives the
    // voltmeter; 0 without a jig or an interface.
    double VoltageAtMeter() const;
    std::optional<double> LinerTemperature() const;
    // Where the meter's temperature probe sits: in the connected inlet's
    // liner, else in the oven when the bench has one.
    std::optional<double> ProbeTemperature() const;

private:
    struct Placed {
        std::string position;
        std::unique_ptr<SimModule> module;
        bool silent = false;
        // Which of the jig's line sets it can be put on (inlet or detector lines).
        PositionClass jigLines = PositionClass::Inlet;
    };
    struct Description;

    Bench(Clock& clock, Description&& description, Problems& problems);
    Surroundings SurroundingsOf(const Placed& placed) const;
    void Step(double dt);
    const Placed* ConnectedPlaced() const;
    // Whether the jig's lines reach this module when it is worked on.
    bool OnJigLines(const Placed& placed) const;
    ModuleFaults FaultsAt(const std::string& position) const;

    Clock& clock_;
    double lastSecondsOfDay_;
    double elapsed_ = 0.0;
    std::string name_;
    UnitAttributes unit_;
    FaultSpec faults_;
    std::map<InstrumentRole, InstrumentSpec> instruments_;
    std::string connectedInlet_;  // "auto": the inlet addressed last
    std::string lastInlet_;
    std::string connectedDetector_;  // "auto": the detector addressed last
    std::uint8_t lastDetector_ = 0;  // its address
    PositionClass jigServes_ = PositionClass::Inlet;
    SourceDrive source_;
    double carrierSupply_ = 700.0;
    Noise noise_;
    std::vector<Placed> modules_;
    std::uint8_t jigOutputs_ = 0;
};

}  // namespace benchcal::sim
