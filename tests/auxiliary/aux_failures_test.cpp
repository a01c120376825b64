// What the auxiliary modules' procedures do when something goes wrong: on
// the virtual bench, each bench fault gives its step's text (and a channel
// being calibrated gets its own table back); against scripted modules, the
// exact limits of the temperature check, a time-out in the middle of a
// channel calibration, and the relay test's verdicts.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "aux_bench.h"
#include "auxiliary/CalibValid_AOI.h"
#include "auxiliary/CalibValid_ExtP.h"
#include "auxiliary/CalibValid_ExtT.h"
#include "auxiliary/ExtPressureModule.h"
#include "auxiliary/GCAOIGlb.h"
#include "core/services.h"

namespace benchcal::testing {
namespace {

// --- Bench faults -------------------------------------------------------------

struct FaultCase {
    // Each case's name becomes its test name through PrintTo and the name generator at the end of
    // INSTANTIATE_TEST_SUITE_P, so it must contain only letters, digits and underscores.
    const char* name;
    AuxSetup setup;
    // The procedure under test. Any nonzero return counts as the fault being reported.
    std::function<int(AuxBench&)> run;
    std::string text;                 // the status text begins with it
    // When set, this channel's table is marked before the run and must read back unchanged
    // afterwards. When empty, no table is marked or compared.
    std::optional<int> restored = {};  // the pressure channel whose table must be back
    // Optional hook that runs after the bench is built and any table is marked, and before run.
    // Only EscapeInAWait uses it.
    std::function<void(AuxBench&)> arrange = {};
};
// Prints just the case name, so a failing parameter is shown by name rather than as the struct's
// bytes and std::function members.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

int Leak(AuxBench& b) {
    AuxPressureRun run = b.Pressure(0);
    return CheckAuxPressureLeak(run);
}

// The channel is zero-based, but the status texts count from one. For example, Calibrate(1) is
// expected to name "Ext P. Chan: 2", and Calibrate(2) names "Chan: 3".
std::function<int(AuxBench&)> Calibrate(int channel) {
    return [channel](AuxBench& b) {
        AuxPressureRun run = b.Pressure(0);
        return CalibrateAuxPressureChannel(run, channel);
    };
}

int Temperature(AuxBench& b) {
    AuxTemperatureRun run = b.Temperature(0);
    return AuxTemperatureCheckAndReport(run);
}

int Outputs(AuxBench& b) {
    AoiRun run = b.Aoi();
    return CheckDacOutputs(run);
}

int Relay(AuxBench& b) {
    AoiRun run = b.Aoi();
    return CheckStartOut(run);
}

// Fills only the first pressure module, the meter and the jig. Leaving meter or jig as "" keeps
// the bench's default for them, as the leak and supply cases show.
AuxSetup Pressure(std::string module, std::string meter = "", std::string jig = "") {
    AuxSetup setup;
    setup.pressure1 = std::move(module);
    setup.pressureMeter = std::move(meter);
    setup.jig = std::move(jig);
    return setup;
}

// Every AOI setup also sets the meter fragment "upper": "voltage". The relay test further down
// extends that same fragment rather than replacing it.
AuxSetup Aoi(std::string module) {
    AuxSetup setup;
    setup.aoi = std::move(module);
    setup.pressureMeter = R"("upper": "voltage")";
    return setup;
}

// Sets EscPressed after 60 000 ms of bench time. The shared_ptr is captured by the link observer,
// which ignores each command, so the timer object outlives this function for as long as that
// observer stays installed.
void EscapeAfterAMinute(AuxBench& b) {
    auto timer = std::shared_ptr<Clock::Timer>(b.clock.StartTimer(60'000, [&b] { b.session.EscPressed = true; }));
    b.link->SetObserver([timer](const SentCommand&) {});
}

class BenchFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BenchFaults, GiveTheStepsTextAndPutTheTableBack) {
    const FaultCase& c = GetParam();
    AuxBench b(c.setup);
    // Value-initialised. It is only compared when the case names a channel to restore.
    CalibrationTable marked{};
    if (c.restored)
        marked = b.MarkTable(0, *c.restored);
    if (c.arrange)
        c.arrange(b);
    EXPECT_NE(c.run(b), 0);
    // rfind(text, 0) == 0 is a prefix test. With the empty text of EscapeInAWait it always holds,
    // so that case checks only the return code, the table and the report.
    EXPECT_EQ(b.session.StatusText.rfind(c.text, 0), 0u) << b.session.StatusText;
    if (c.restored) {
        // The escape flag set during the run is cleared before the read-back, so the table is read
        // with the flag as it was before the run.
        b.session.EscPressed = false;
        EXPECT_EQ(b.ModuleTable(0, *c.restored), marked);
    }
    // No report may be produced when any of these faults occurs.
    EXPECT_FALSE(b.report->Made());
}

// The texts pin the numbering. The first pressure module is "Ext P. Chan: 1" for the leak check,
// but Calibrate(1) reports "Chan: 2". Heater element "2" in the temperature case reports
// "temperature 2".
INSTANTIATE_TEST_SUITE_P(
    Bench, BenchFaults,
    ::testing::Values(
        FaultCase{"ClosedValveLetsGasIn", Pressure(R"("leaks": {"2": 0.5})"), Leak,
                  "Leak found on Proportional valves of Aux Pressure module, one of the valve is leaking when "
                  "electrically closed"},
        FaultCase{"SealedModuleLosesPressure", Pressure(R"("leaks": {"general": 5})"), Leak,
                  "Leak found on Aux Pressure module Ext P. Chan: 1 modules"},
        FaultCase{"SupplyTooLow", Pressure("", "", R"({"carrierSupply": 150})"), Leak,
                  "Please check inlet pressure on Ext Pressure module Ext P. Chan: 1. Pressure is too low."},
        FaultCase{"SupplyTooLowForACalibration", Pressure("", "", R"({"carrierSupply": 150})"), Calibrate(1),
                  "Please check inlet pressure on Ext Pressure module Ext P. Chan: 2. Pressure is too low.", 1},
        FaultCase{"PressureMeterStopsAnswering", Pressure("", R"("silentAfter": 3)"), Calibrate(1),
                  ErrorStatusText(2), 1},
        FaultCase{"NoisyReferenceFit", Pressure("", R"("noise": 8)"), Calibrate(2),
                  "Ext P. Chan: 3 Press. CF is out of limits (<0.999):", 2},
        FaultCase{"EscapeInAWait", Pressure(""), Calibrate(0), "", 0, EscapeAfterAMinute},
        FaultCase{"OpenHeaterElement", [] {
                      // An immediately invoked lambda builds this setup, because neither helper
                      // fills a temperature module.
                      AuxSetup setup;
                      setup.temperature1 = R"("openHeater": {"2": true})";
                      return setup;
                  }(),
                  Temperature, "The temperature 2 control of Aux Temperature module Primary is not regulating."},
        FaultCase{"OutputThreePercentHigh", Aoi(R"("outputs": {"3": {"gain": 1.03}})"), Outputs,
                  "Tolerance Error on Channel # 3 Set: 5V,  Read V Ref.: 5.15"},
        FaultCase{"RelayStuckClosed", Aoi(R"("relay": "stuckClosed")"), Relay,
                  "Error checking the Start Out command, contact always closed"},
        FaultCase{"RelayStuckOpen", Aoi(R"("relay": "stuckOpen")"), Relay,
                  "Error checking the Start Out command, contact always open"}),
    [](const auto& info) { return std::string(info.param.name); });

// The relay is switched off again when the reading with it on fails.
TEST(RelayTest, ReadingThatFailsWithTheRelayOnLeavesItOff) {
    AuxSetup setup = Aoi("");
    // The same meter fragment as Aoi() uses, plus silentAfter 1, so the meter stops answering
    // after its first reply and the reading taken with the relay on fails.
    setup.pressureMeter = R"("upper": "voltage", "silentAfter": 1)";
    AuxBench b(setup);
    // Two retries bound how long the failing reading is retried before CheckStartOut gives up with
    // -1.
    b.session.RetryCount = 2;
    AoiRun run = b.Aoi();
    EXPECT_EQ(CheckStartOut(run), -1);
    EXPECT_EQ(b.session.StatusText, ErrorStatusText(9));
    // The relay variable starts at -1, so the 0.0 check below only passes if ReadStartOut actually
    // wrote the value.
    float relay = -1;
    ASSERT_EQ(ReadStartOut(*b.gc, relay), 0);
    EXPECT_EQ(relay, 0.0f);
}

// --- Scripted modules -----------------------------------------------------------

constexpr int kAuxT = 0x50, kAuxT2 = 0x51, kAuxP = 0x54, kAoi = 0x74;

// Readings that never settle: a degree (or kPa) up, level and down in turn
// (whichever reads the once-a-second stability samples take).
double Wobble(double value, int reads) { return value + (reads % 3) - 1; }

struct StageCase {
    const char* name;
    // Module index: 1 plugs the module at kAuxT2 (0x51), and any other value plugs it at kAuxT
    // (0x50).
    int index;
    // Channel 0 works on command group 0x18, and channel 1 on group 0x20.
    int channel;
    // The reading the module returns, given the setpoint in °C and how many reads have been taken
    // so far.
    std::function<double(double setpoint, int reads)> actual;
    std::string text;  // "" when the channel passes
    bool secondStage;  // 100 °C was asked for
};
void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

class TemperatureStages : public ::testing::TestWithParam<StageCase> {};

TEST_P(TemperatureStages, EachStageMustSettleInItsBandAndTheChannelEndsAtNinety) {
    const StageCase& c = GetParam();
    ScriptedModules m;
    FakeModule& module = m.Plug(c.index == 1 ? kAuxT2 : kAuxT, kKelvinHundredths);
    // The first two arguments are ignored, so every group and type reads through the case's
    // function.
    m.actual = [&c](int, int, double setpoint, int reads) -> std::optional<double> { return c.actual(setpoint, reads); };
    AuxTemperatureRun run = m.Temperature(c.index);
    EXPECT_EQ(CheckAuxTemperatureChannel(run, c.channel), c.text.empty() ? 0 : -1);
    // When the case expects a pass, the status is compared with itself, so any status text is
    // accepted.
    EXPECT_EQ(m.session.StatusText, c.text.empty() ? m.session.StatusText : c.text);
    const int group = c.channel == 0 ? 0x18 : 0x20;
    // In kelvin hundredths, 0x008DDB = 36315 = 363.15 K = 90 °C. Whatever the outcome, the channel
    // must be left at that setpoint.
    EXPECT_EQ(module.Get(group, 0x01), "008DDB") << "left at 90 C";
    EXPECT_EQ(module.Get(group, 0x03), "01") << "and on";
    bool asked100 = false;
    // The loop looks for a type 0x02 command to this group carrying 0x0091C3 = 37315 = 373.15 K =
    // 100 °C. That is the request for the second stage.
    for (const auto& sent : m.peer.Sent())
        asked100 = asked100 || (sent.group == group && sent.type == 0x02 && sent.data == "0091C3");
    // The check must match exactly both ways. A first stage that fails, as in
    // JustAboveTheFirstBand, must never go on to ask for 100 °C.
    EXPECT_EQ(asked100, c.secondStage);
}

// These cases place the band edges. At 90 °C a reading of 91.9 passes and 92.1 fails. At 100 °C,
// 101.5 passes and 97.9 fails. A reading that keeps wobbling by ±1 ends in the stability time-out
// instead of a band error.
INSTANTIATE_TEST_SUITE_P(
    Limits, TemperatureStages,
    ::testing::Values(
        StageCase{"JustInsideBothBands", 0, 0, [](double sp, int) { return sp == 90 ? 91.9 : 101.5; }, "", true},
        StageCase{"JustAboveTheFirstBand", 0, 0, [](double sp, int) { return sp == 90 ? 92.1 : sp; },
                  "The temperature 1 control of Aux Temperature module Primary is not regulating.", false},
        StageCase{"BelowTheSecondBand", 0, 1, [](double sp, int) { return sp == 90 ? 90.0 : 97.9; },
                  "The temperature 2 control of Aux Temperature module Primary is not regulating.", true},
        StageCase{"SecondModuleNeverSettlesAtHundred", 1, 1,
                  [](double sp, int reads) { return sp == 90 ? 90.0 : Wobble(sp, reads); },
                  "Timeout waiting temperature stability on Secondary modules", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A channel calibration that times out at its third point puts back the
// table the channel held before, not the linear one it was working with.
TEST(AuxPressureCalibration, TimeOutAtTheThirdPointRestoresTheChannelsTable) {
    ScriptedModules m;
    FakeModule& module = m.Plug(kAuxP, kHundredths);
    // Each write type on group 0x24 (0x13, 0x15) is tied to the read type beside it (0x12, 0x14),
    // so values the procedure writes can be read back.
    for (auto [write, read] : {std::pair{0x13, 0x12}, std::pair{0x15, 0x14}})
        module.PairWrite(0x24, write, read);
    m.peer.TablePair(0x24, 0x19, 0x1A);
    CalibrationTable marked{};
    // The entries k·400+7 (7, 407, 807, …) are a distinctive pattern, unlike the linear table the
    // calibration works with, so a restored table cannot be mistaken for it.
    for (int k = 0; k < kTableSize; ++k)
        marked[static_cast<std::size_t>(k)] = static_cast<float>(k * 400 + 7);
    ASSERT_EQ(WriteAuxPressureCalTable(m.gc, 0, 1, marked), 0);
    // The third point of "Aux-P" is 100 kPa.
    m.actual = [](int, int group, double setpoint, int reads) -> std::optional<double> {
        if (group != 0x24)
            return std::nullopt;
        // The first two points read their setpoint exactly. At 100 kPa the reading keeps wobbling,
        // so stability is never reached.
        return setpoint == 100 ? Wobble(setpoint, reads) : setpoint;
    };
    // References for the first two points. No third one is queued, because the time-out comes
    // before the third would be asked for.
    m.op.Type("50").Type("75");
    AuxPressureRun run = m.Pressure(0);
    // Channel 1 is reported as "Chan: 2" in the status text.
    EXPECT_EQ(CalibrateAuxPressureChannel(run, 1), -1);
    EXPECT_EQ(m.session.StatusText, "Timeout waiting pressure stability on Ext P. Chan: 2");
    EXPECT_TRUE(m.op.ScriptDone()) << "two references were asked for";
    CalibrationTable now{};
    ASSERT_EQ(ReadAuxPressureCalTable(m.gc, 0, 1, now), 0);
    EXPECT_EQ(now, marked);
}

// --- The D/A test's tolerance and the relay test's verdicts -------------------------

struct ToleranceCase {
    int channel;
    double volts;
    double reading;  // what the test compares (times 4 with factory meters)
    const char* error;
};

// The edges are accepted. At 5 V, 5.04 (1.26·4) and 5.1 pass, while 4.88 (1.22·4) fails. At 10 V,
// 9.9 passes and 9.89 fails. At 0.5 V, 0.6 passes and 0.3999 fails. Channels are numbered from one
// in the message, and values print without a leading zero (".5V").
TEST(DacTolerance, OneTenthOfAVoltEitherSide) {
    const ToleranceCase cases[] = {
        {2, 5, 1.26 * 4, nullptr},
        {2, 5, 1.22 * 4,
         "Tolerance Error on Channel # 3 Set: 5V,  Read V Ref.: 4.88V,  Max dev allowed: .1V"},
        {2, 5, 5.1, nullptr},
        {0, 0.5, 0.6, nullptr},
        {3, 2.5, 2.6, nullptr},
        {1, 10, 9.9, nullptr},
        {1, 10, 9.89, "Tolerance Error on Channel # 2 Set: 10V,  Read V Ref.: 9.89V,  Max dev allowed: .1V"},
        {0, 0.5, 0.3999, "Tolerance Error on Channel # 1 Set: .5V,  Read V Ref.: .3999V,  Max dev allowed: .1V"},
    };
    for (const ToleranceCase& c : cases) {
        // nullopt means the reading is in tolerance, and value_or turns that into "" so it matches
        // a nullptr error.
        const auto error = DacToleranceError(c.channel, c.volts, c.reading);
        EXPECT_EQ(error.value_or(""), c.error == nullptr ? "" : c.error) << c.volts << " V read as " << c.reading;
    }
}

struct RelayCase {
    const char* name;
    const char* open;    // reading with the relay off
    const char* closed;  // reading with it on
    std::string text;
};
void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.name; }

class RelayVerdicts : public ::testing::TestWithParam<RelayCase> {};

TEST_P(RelayVerdicts, FromTheTwoReadings) {
    const RelayCase& c = GetParam();
    ScriptedModules m;
    m.Plug(kAoi, kHundredths);
    // The operator enters two readings: first the one with the relay off, then the one with it on.
    m.op.Type(c.open).Type(c.closed);
    AoiRun run = m.Aoi();
    // A return of 0 is expected only with the success text. Every other verdict returns -1.
    EXPECT_EQ(CheckStartOut(run), c.text == "Start Out command test completed succesfully" ? 0 : -1);
    EXPECT_EQ(m.session.StatusText, c.text);
    float relay = -1;
    ASSERT_EQ(ReadStartOut(m.gc, relay), 0);
    EXPECT_EQ(relay, 0.0f) << "the relay ends off";
    float first = -1;
    // After the test, output 0 is read back at 10.0 V.
    ASSERT_EQ(ReadDacOutput(m.gc, 0, first), 0);
    EXPECT_EQ(first, 10.0f) << "the first output drives the contact";
}

// With the relay off, 2.5 reads as open and 1.8 reads as closed, and in that closed case the
// second reading no longer matters. With the relay on, 0.5 reads as closed and 1.2 as open.
INSTANTIATE_TEST_SUITE_P(
    Readings, RelayVerdicts,
    ::testing::Values(RelayCase{"Sound", "2.5", "0.5", "Start Out command test completed succesfully"},
                      RelayCase{"ClosedWithTheRelayOff", "1.8", "0.5",
                                "Error checking the Start Out command, contact always closed"},
                      RelayCase{"ClosedWhateverTheSecond", "1.8", "1.5",
                                "Error checking the Start Out command, contact always closed"},
                      RelayCase{"OpenWithTheRelayOn", "2.5", "1.2",
                                "Error checking the Start Out command, contact always open"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace benchcal::testing
