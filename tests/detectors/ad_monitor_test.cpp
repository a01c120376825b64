// The A/D frequency monitor without its window, against detector modules in
// process and the virtual bench's current source, on the virtual clock: the
// read-out, the source buttons and their command order, a silent source,
// the GDI's voltage and input range, the ECD's cell-simulator checks with
// F0, the sample deviation rule and the range verdict, and a lost link.
#include <gtest/gtest.h>

#include "core/numtext.h"
#include "window_bench.h"
#include "detectors/ad_monitor.h"
#include "detectors/detector_commands.h"
#include "protocol/encoding.h"

namespace benchcal {
namespace {

using testing::DetectorJig;
namespace dk = detector_kind;

// The signal group and the level-read command that the fake module answers; SetLevel and Silence
// address them.
constexpr int kSignalGroup = 0x38;
constexpr int kLevelRead = 0x0B;

// memory is declared before monitor, so it is constructed first and outlives the AdMonitor that is
// given it. The hooks count closes, and the cell simulator callback counts pictures shown.
struct Monitor {
    Monitor(DetectorJig& b, int kind, int side = 0) : monitor(b.session, b.gc, *b.ports, kind, side, memory) {
        monitor.SetHooks({[] {}, [](bool) {}, [](bool) {}, [this] { ++closes; }});
        monitor.SetShowCellSimulator([this] { ++pictures; });
        monitor.Start();
    }
    AdMonitorMemory memory;
    AdMonitor monitor;
    int closes = 0;
    int pictures = 0;
};

// One monitor refresh interval on the virtual clock.
void NextTick(DetectorJig& b) { b.clock.Advance(kAdMonitorTickMs); }

void SetLevel(DetectorJig& b, int kind, double level) {
    // The level is stored as the single-precision hex text of its plain decimal form.
    b.Module(kind).Set(kSignalGroup, kLevelRead, SingleToHex(PlainNumber(level)));
}

// The module's reading for each of the next ticks.
void TickWithLevels(DetectorJig& b, int kind, std::initializer_list<double> levels) {
    // Each level is set before the tick that reads it, so the n-th value is the n-th tick's
    // reading.
    for (double level : levels) {
        SetLevel(b, kind, level);
        NextTick(b);
    }
}

TEST(AdDisplay, SetValueFrequencyAndSignalInTheKindsFormats) {
    // The frequency is shown as a tenth of the raw count, rounded: 1234567 gives 123457, 20000
    // gives 2000, 10 gives 1. The signal's unit and decimals depend on the kind: pA with 2, kHz
    // with 3, mV with 4, and for GDI a V Set in mV with 3. Kind 6 has no monitor.
    EXPECT_EQ(AdDisplay(*AdMonitorKindOf(dk::kFid), 100, 1234567, 99.996),
              "I Set =  100 pA\r\rFreq = 123457 Hz\r\rSignal = 100.00 pA");
    EXPECT_EQ(AdDisplay(*AdMonitorKindOf(dk::kEcd), 0, 20000, 2.0004),
              "I Set =  0 pA\r\rFreq = 2000 Hz\r\rSignal = 2.000 kHz");
    EXPECT_EQ(AdDisplay(*AdMonitorKindOf(dk::kTcd), 0, 10, 1.23456), "I Set =  0 pA\r\rFreq = 1 Hz\r\rSignal = 1.2346 mV");
    EXPECT_EQ(AdDisplay(*AdMonitorKindOf(dk::kGdi), 1000, 0, 999.5),
              "V Set = 1000.000 mV\r\rFreq = 0 Hz\r\rSignal = 999.500 mV");
    EXPECT_EQ(AdMonitorKindOf(6), nullptr);
}

TEST(AdMonitor, ShowsWhatTheModuleReportsTwiceASecond) {
    DetectorJig b;
    Monitor m(b, dk::kFid, 1);
    testing::FakeModule& module = b.Module(dk::kFid, 1);
    module.Set(kSignalGroup, 0x19, "01E240");  // 123456, ten times the hertz
    module.Set(kSignalGroup, kLevelRead, SingleToHex("100"));
    m.monitor.SourceButton(2);  // 100 pA
    const std::int64_t before = b.clock.ElapsedMs();
    NextTick(b);
    // A refresh interval is under a second.
    EXPECT_LT(b.clock.ElapsedMs() - before, 1000);
    EXPECT_EQ(m.monitor.Display(), "I Set =  100 pA\r\rFreq = 123456 Hz\r\rSignal = 100.00 pA");
    // The time line shown is eight characters long.
    EXPECT_EQ(m.monitor.TimeLine().size(), 8u) << m.monitor.TimeLine();

    NextTick(b);
    const ReadoutHistory::Points* frequency = m.monitor.History().Find(AdMonitor::kFrequencyTrace);
    const ReadoutHistory::Points* set = m.monitor.History().Find(AdMonitor::kSetTrace);
    ASSERT_NE(frequency, nullptr);
    ASSERT_NE(set, nullptr);
    // Two ticks give two points in each trace.
    EXPECT_EQ(frequency->size(), 2u);
    EXPECT_EQ(frequency->back().second, 123456.0);
    EXPECT_EQ(set->back().second, 100.0) << "the set value in the level's unit";
}

// A current button: the source is checked, switched off, set, and switched
// on; the set value follows.
struct CurrentCase {
    int kind;
    int button;
    double picoamperes;
    // The text after ":SOUR:CURR ": the negative current in amperes with 13 decimals, so 1e6 pA
    // gives -0.0000010000000.
    const char* sent;
};

class CurrentButtons : public ::testing::TestWithParam<CurrentCase> {};

TEST_P(CurrentButtons, SetTheSourceToTheButtonsCurrent) {
    const CurrentCase& c = GetParam();
    DetectorJig b;
    Monitor m(b, c.kind);
    const std::size_t first = b.SerialCount();
    // The source is first queried twice and reset with its output off twice. It is then reset, set
    // to current with auto range, given the current, switched on and started. The applied current
    // is -picoamperes × 1e-12.
    m.monitor.SourceButton(c.button);

    EXPECT_EQ(m.monitor.SetValue(), c.picoamperes);
    EXPECT_TRUE(b.Source().output);
    EXPECT_DOUBLE_EQ(b.Source().current, -c.picoamperes * 1e-12);
    const std::vector<std::string> expected{":SYSTEM:TIME?", ":SYSTEM:TIME?", "*RST", ":OUTP OFF", "*RST",
                                            ":OUTP OFF", "*RST", ":SOUR:FUNC CURR", ":CURR:RANGE:AUTO ON",
                                            std::string(":SOUR:CURR ") + c.sent, ":OUTP ON", ":INIT"};
    EXPECT_EQ(b.SourceLines(first), expected);
    EXPECT_EQ(m.monitor.StatusLine(), "");
}

// Button indexes differ by kind: button 6 is 1e6 pA on FID and 1e7 pA on FPD.
INSTANTIATE_TEST_SUITE_P(Kinds, CurrentButtons,
                         ::testing::Values(CurrentCase{dk::kFid, 6, 1e6, "-0.0000010000000"},
                                           CurrentCase{dk::kNpd, 0, 1, "-0.0000000000010"},
                                           CurrentCase{dk::kFpd, 6, 1e7, "-0.0000100000000"},
                                           CurrentCase{dk::kPdd, 1, 100, "-0.0000000001000"},
                                           CurrentCase{dk::kEcd, 1, 500, "-0.0000000005000"}));

// "0 pA" switches the source off; the display never claims a current that
// does not flow, the ECD's included.
class ZeroButton : public ::testing::TestWithParam<int> {};

TEST_P(ZeroButton, SwitchesTheSourceOffAndShowsZero) {
    const int kind = GetParam();
    DetectorJig b;
    Monitor m(b, kind);
    const AdMonitorKind& k = m.monitor.Kind();
    int nanoampere = -1;
    int zero = -1;
    // The buttons are found by caption and by off flag, so the test holds for every kind's layout.
    for (int i = 0; i < static_cast<int>(k.buttons.size()); ++i) {
        if (std::string(k.buttons[static_cast<std::size_t>(i)].caption) == "1 nA")
            nanoampere = i;
        if (k.buttons[static_cast<std::size_t>(i)].off)
            zero = i;
    }
    ASSERT_GE(nanoampere, 0);
    ASSERT_GE(zero, 0);
    m.monitor.SourceButton(nanoampere);
    NextTick(b);
    EXPECT_EQ(m.monitor.Display().rfind("I Set =  1000 pA", 0), 0u);

    const std::size_t first = b.SerialCount();
    m.monitor.SourceButton(zero);
    NextTick(b);
    EXPECT_FALSE(b.Source().output);
    EXPECT_EQ(m.monitor.Display().rfind("I Set =  0 pA\r", 0), 0u) << m.monitor.Display();
    const std::vector<std::string> lines = b.SourceLines(first);
    // After the off button, no ":OUTP ON" is sent and the display shows 0 pA.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ":OUTP ON"), 0) << "the output stays off";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZeroButton, ::testing::Values(dk::kFid, dk::kNpd, dk::kFpd, dk::kPdd, dk::kEcd));

TEST(AdMonitor, SilentSourceIsReportedAndNothingMoreIsSent) {
    for (const int kind : {dk::kFid, dk::kEcd}) {
        DetectorJig b;
        Monitor m(b, kind);
        // With no answer on the source's port, one Critical OK message titled with TitleText is
        // shown. The ECD shows it as a calling message. Nothing is sent to the source, the set
        // value stays 0, and refreshing goes on.
        b.session.UseFactoryMeters = false;  // nobody answers on the source's port
        const std::size_t first = b.SerialCount();
        m.monitor.SourceButton(1);
        ASSERT_EQ(b.op.History().size(), 1u);
        const Message& told = b.op.History()[0].message;
        EXPECT_EQ(told.text, kSourceSilentText);
        EXPECT_EQ(told.icon, Icon::Critical);
        EXPECT_EQ(told.buttons, Buttons::Ok);
        EXPECT_EQ(told.title, b.session.TitleText);
        EXPECT_EQ(told.callsBack, kind == dk::kEcd) << "the ECD asks with the calling message";
        EXPECT_EQ(m.monitor.SetValue(), 0);
        EXPECT_TRUE(b.SourceLines(first).empty());
        EXPECT_TRUE(m.monitor.Refreshing());
    }
}

// A current button clears a running check for FID, while the ECD's check keeps running.
TEST(AdMonitor, CurrentButtonStopsAFlameDetectorsCheckButNotTheEcds) {
    for (const int kind : {dk::kFid, dk::kEcd}) {
        DetectorJig b;
        Monitor m(b, kind);
        m.memory.running = true;
        m.memory.counter = 5;
        m.monitor.SourceButton(1);
        EXPECT_EQ(m.memory.running, kind == dk::kEcd);
    }
}

// GDI button 5 sets the voltage source to 2 V, with the set value held as 2000 mV. The 0 mV button
// leaves the output on. InputRange writes a range that reads back as 2.0.
TEST(AdMonitor, GdiSetsTheVoltageAndItsInputRange) {
    DetectorJig b;
    Monitor m(b, dk::kGdi);
    m.monitor.SourceButton(5);  // "2V"
    EXPECT_EQ(m.monitor.SetValue(), 2000);
    EXPECT_FALSE(b.Source().sourcesCurrent);
    EXPECT_DOUBLE_EQ(b.Source().voltage, 2.0);
    EXPECT_TRUE(b.Source().output);
    NextTick(b);
    EXPECT_EQ(m.monitor.Display().rfind("V Set = 2000.000 mV\r", 0), 0u) << m.monitor.Display();
    m.monitor.SourceButton(0);  // "0 mV" keeps the output on
    EXPECT_TRUE(b.Source().output);

    m.monitor.InputRange(2);
    float range = -1;
    ASSERT_EQ(ReadInputRange(b.gc, 0, range), 0);
    EXPECT_EQ(range, 2.0f);
    EXPECT_EQ(m.monitor.InputRangeIndex(), 2);

    // With one retry and a module answering every write with "07", the range change fails. The
    // status shows the communication error and the index stays at the last confirmed range.
    b.session.RetryCount = 1;
    b.Module(dk::kGdi).OnWrite([](const std::string&) { return std::string("07"); });
    m.monitor.InputRange(1);
    EXPECT_EQ(m.monitor.StatusLine(), "Error communicating with the instrument.");
    EXPECT_EQ(m.monitor.InputRangeIndex(), 2) << "the range the module confirmed";
}

TEST(AdMonitor, CellCheckSetsTheSimulatorAndShowsItsPictureOnce) {
    DetectorJig b;
    Monitor m(b, dk::kEcd, 1);
    m.monitor.CellCheckButton(2);
    // Button 2 sets the cell simulator: 0.5 nA reference, 13 V pulses, 1 µs width. The picture is
    // shown only on the first cell check while the monitor is open. Button 4 sets a width of 0.5.
    EXPECT_EQ(m.monitor.SetText(),
              "Ref. curr=.5nA - Pulse ampl=13V - Pulse width=1us\r"
              "Signal must be within F0*4 (+/- 25%) - generally around 9 kHz");
    float volts = 0;
    ASSERT_EQ(ReadPulseAmpl(b.gc, 1, volts), 0);
    EXPECT_EQ(volts, 13.0f);
    EXPECT_EQ(m.pictures, 1);
    m.monitor.CellCheckButton(4);
    float width = 0;
    ASSERT_EQ(ReadPulseWidth(b.gc, 1, width), 0);
    EXPECT_FLOAT_EQ(width, 0.5f);
    EXPECT_EQ(m.pictures, 1) << "once while the monitor is open";
    EXPECT_EQ(m.monitor.StatusLine(), "");
}

// A check other than the initial one counts its readings, up to "Reading...  7". On the eighth
// tick it asks for F0 instead of judging.
TEST(AdMonitor, WithoutF0TheCheckAsksForItOnItsEighthTick) {
    DetectorJig b;
    Monitor m(b, dk::kEcd);
    m.monitor.CellCheckButton(3);
    TickWithLevels(b, dk::kEcd, {6, 6, 6, 6, 6, 6, 6});
    EXPECT_EQ(m.monitor.ToleranceText(), "Reading...  7");
    TickWithLevels(b, dk::kEcd, {6});
    EXPECT_EQ(m.monitor.ToleranceText(), "Need Initial F0 first!!!");
}

// Button 1 takes F0 as the mean of samples 4 to 6, here 2.0, then judges the eighth reading
// against the range 1 to 4. Button 2's range is F0 × 4 ± 25 %: 8 × 0.75 = 6 to 8 × 1.25 = 10. The
// high limit counts as in range and the low limit as out.
TEST(AdMonitor, InitialSignalSetsF0ThatThePulseAmplitudeRangeComesFrom) {
    DetectorJig b;
    Monitor m(b, dk::kEcd);
    m.monitor.CellCheckButton(1);
    TickWithLevels(b, dk::kEcd, {1.5, 1.8, 1.9, 2.0, 2.0, 2.0, 2.0});
    EXPECT_DOUBLE_EQ(m.memory.f0, 2.0) << "the mean of samples 4 to 6";
    TickWithLevels(b, dk::kEcd, {2.5});
    EXPECT_EQ(m.monitor.ToleranceText(), "Range is: 1 - 4  OK is in range");

    m.monitor.CellCheckButton(2);
    EXPECT_EQ(m.memory.low, 6);
    EXPECT_EQ(m.memory.high, 10);
    TickWithLevels(b, dk::kEcd, {10, 10, 10, 10, 10, 10, 10, 10});
    EXPECT_EQ(m.monitor.ToleranceText(), "Range is: 6 - 10  OK is in range") << "the high limit belongs to it";
    EXPECT_EQ(m.monitor.RangeVerdict(), AdMonitor::Verdict::InRange);
    TickWithLevels(b, dk::kEcd, {6});
    EXPECT_EQ(m.monitor.ToleranceText(), "Range is: 6 - 10  OUT of range") << "the low limit does not";
    EXPECT_EQ(m.monitor.RangeVerdict(), AdMonitor::Verdict::OutOfRange);
    EXPECT_DOUBLE_EQ(m.memory.f0, 2.0) << "only the first check measures F0";
}

// When samples 4 to 6 drift by more than 5 %, the counter falls back to 2 and no F0 is taken. The
// next reading then goes into samples[3], and the count resumes from 3 until a steady run gives F0
// ≈ 2.2.
TEST(AdMonitor, DriftingSamplesAreTakenAgainFromTheThird) {
    DetectorJig b;
    Monitor m(b, dk::kEcd);
    m.monitor.CellCheckButton(1);
    // Samples 4, 5, 6: mean 2.1667 lies .1667 from 2.00, more than 5 % of it.
    TickWithLevels(b, dk::kEcd, {1.0, 1.0, 1.0, 2.00, 2.20, 2.30, 2.2});
    EXPECT_EQ(m.memory.counter, 2);
    EXPECT_EQ(m.memory.f0, 0) << "no F0 from drifting samples";
    TickWithLevels(b, dk::kEcd, {2.25});
    EXPECT_EQ(m.memory.counter, 3);
    EXPECT_EQ(m.memory.samples[3], 2.25);
    EXPECT_EQ(m.monitor.ToleranceText(), "Reading...  3");
    TickWithLevels(b, dk::kEcd, {2.2, 2.2, 2.2, 2.2});
    EXPECT_NEAR(m.memory.f0, 2.2, 1e-6);
}

// F0 and the running check live in the shared AdMonitorMemory, so the second monitor judges 3
// against 1 to 4 at once. The set value shown restarts at 0 even though the first monitor left
// 1000 pA.
TEST(AdMonitor, F0AndARunningCheckCarryOverToTheNextOpening) {
    DetectorJig b;
    AdMonitorMemory memory;
    {
        AdMonitor first(b.session, b.gc, *b.ports, dk::kEcd, 0, memory);
        first.Start();
        first.CellCheckButton(1);
        TickWithLevels(b, dk::kEcd, {2, 2, 2, 2, 2, 2, 2});
        first.SourceButton(2);
        EXPECT_EQ(first.SetValue(), 1000);
        first.Stop();
    }
    AdMonitor second(b.session, b.gc, *b.ports, dk::kEcd, 0, memory);
    second.Start();
    EXPECT_EQ(second.SetValue(), 0) << "the shown set value starts again";
    EXPECT_EQ(memory.f0, 2);
    TickWithLevels(b, dk::kEcd, {3});
    EXPECT_EQ(second.ToleranceText(), "Range is: 1 - 4  OK is in range") << "the check goes on";
}

// The first failed read keeps the last display, leaves the sample count at 1, reports a status
// line and keeps the source on. The second consecutive failure loses the link: one close, no more
// refreshing, the source switched off, and a single message.
TEST(AdMonitor, AFailedReadIsNeitherShownNorSampledAndTwoLoseTheLink) {
    DetectorJig b;
    Monitor m(b, dk::kEcd);
    m.monitor.SourceButton(2);
    m.monitor.CellCheckButton(1);
    TickWithLevels(b, dk::kEcd, {2});
    const std::string shown = m.monitor.Display();
    b.Module(dk::kEcd).Silence(kSignalGroup, kLevelRead);
    NextTick(b);
    EXPECT_EQ(m.monitor.Display(), shown);
    EXPECT_EQ(m.memory.counter, 1);
    EXPECT_EQ(m.monitor.StatusLine(), "The detector did not answer: no new reading.");
    EXPECT_TRUE(b.Source().output);
    NextTick(b);
    EXPECT_TRUE(m.monitor.LinkLost());
    EXPECT_EQ(m.closes, 1);
    EXPECT_FALSE(m.monitor.Refreshing());
    EXPECT_FALSE(b.Source().output) << "the source is switched off";
    EXPECT_EQ(b.op.MessageTexts(), std::vector<std::string>{kAdMonitorLinkLostText});
}

}  // namespace
}  // namespace benchcal
