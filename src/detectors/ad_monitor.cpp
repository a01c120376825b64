/*
 * Runs the A/D frequency monitor. On each tick Refresh reads the detector's converter frequency
 * and signal level, builds the read-out and feeds the history traces. While a cell check runs,
 * Sample and ShowRange move the shared AdMonitorMemory from sampling to a range verdict. Source
 * buttons pass through SourceButton to SetCurrent or SetVoltage, which drive the external source
 * through MeterPorts; InputRange and CellCheckButton write module settings through the Instrument.
 * Every button action is handed to the RefreshLoop's Run, and the loop's link-lost hook switches
 * the source output off once a button has used it.
 */
#include "detectors/ad_monitor.h"

#include <QTime>

#include <cmath>

#include "bench/current_source.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "detectors/detector_commands.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

namespace dk = detector_kind;

// Values are in pA; only the "0 pA" entry has off set, so it switches the output off rather than
// setting a current.
constexpr AdSourceButton kFidNpdButtons[] = {
    {"1 pA", 1, false},        {"10 pA", 10, false},       {"100 pA", 100, false},     {"1 nA", 1e3, false},
    {"10 nA", 1e4, false},     {"100 nA", 1e5, false},     {"1 uA", 1e6, false},       {"0 pA", 0, true}};
constexpr AdSourceButton kFpdButtons[] = {
    {"10 pA", 10, false},      {"0.1 nA", 100, false},     {"1 nA", 1e3, false},       {"10 nA", 1e4, false},
    {"100 nA", 1e5, false},    {"1 uA", 1e6, false},       {"10 uA", 1e7, false},      {"0 pA", 0, true}};
// The ECD lists its off button first, so its button indices differ from those of the other current
// kinds.
constexpr AdSourceButton kEcdButtons[] = {{"0 pA", 0, true}, {"500 pA", 500, false}, {"1 nA", 1e3, false}};
// Values are in mV. No entry is marked off, so "0 mV" still sets 0 V and switches the output on.
constexpr AdSourceButton kGdiButtons[] = {
    {"0 mV", 0, false},        {"1 mV", 1, false},         {"10 mV", 10, false},       {"100 mV", 100, false},
    {"1 V", 1e3, false},       {"2V", 2e3, false},         {"5V", 5e3, false},         {"10V", 1e4, false}};

constexpr const char* kCurrentFrame = "Input current (Keithtley 6430): ";
constexpr const char* kPicoamperes = "###########0.00 pA";
constexpr const char* kNanoamperes = "###########0.00 nA";

// One row per kind with a monitor, in AdMonitorKind's field order. The last field turns a set
// value into the level's unit for the set-point trace: 1 where both are pA or mV, 1e-3 from pA to
// nA for the FPD and PDD (the "100 nA" button, 1e5 pA, traces as 100 nA), and 0 for the ECD and
// TCD, where no trace is drawn.
constexpr AdMonitorKind kKinds[] = {
    {dk::kFid, kPicoamperes, "pA", AdSource::Current, kCurrentFrame, "cmdFIDNPDISet", kFidNpdButtons, false, false,
     1},
    {dk::kEcd, "###########0.000 kHz", "kHz", AdSource::EcdCurrent, "Input current: ", "cmdECDSet", kEcdButtons, true,
     false, 0},
    {dk::kTcd, "###########0.0000 mV", "mV", AdSource::None, "", "", {}, false, false, 0},
    {dk::kNpd, kPicoamperes, "pA", AdSource::Current, kCurrentFrame, "cmdFIDNPDISet", kFidNpdButtons, false, false,
     1},
    {dk::kFpd, kNanoamperes, "nA", AdSource::Current, kCurrentFrame, "cmdFPDSet", kFpdButtons, false, false, 1e-3},
    {dk::kPdd, kNanoamperes, "nA", AdSource::Current, kCurrentFrame, "cmdFPDSet", kFpdButtons, false, false, 1e-3},
    {dk::kGdi, "###########0.000 mV", "mV", AdSource::Voltage, "Input Volt (Keithtley 6430): ", "cmdGDISet",
     kGdiButtons, false, true, 1},
};

// Check 1 has f0Times 0, so CellCheckButton gives it the fixed limits kF0Low to kF0High. Checks 2
// to 4 scale the measured F0 instead: for check 2 with F0 = 2, nominal is 4 × 2 = 8 and the limits
// are 8 × 0.75 = 6 and 8 × 1.25 = 10.
constexpr CellCheck kCellChecks[] = {
    {"cmd_LowFreq", "Initial Signal (F0)", 0.5, 50, 1, 0, 0,
     "Signal must be within 1kHz to 4kHz - generally around 2 kHz"},
    {"cmd_PulseAmpl", "Pulse Amplitude Check", 0.5, 13, 1, 4, 0.25,
     "Signal must be within F0*4 (+/- 25%) - generally around 9 kHz"},
    {"cmdrefCurrent", "Reference Current Check", 1.5, 50, 1, 3, 0.20,
     "Signal must be within F0*3 (+/- 20%) - generally around 6 kHz"},
    {"cmdPulseWidth", "Pulse Width   Check", 0.5, 50, 0.5, 2, 0.20,
     "Signal must be within F0*2 (+/- 20%) - generally around 4 kHz"},
};

// Samples 4, 5 and 6 must lie within this share of their mean.
constexpr double kSampleDeviation = 0.05;
// Sample stores readings at counters 1 to 6, judges stability at 7 and shows the range from 8 on;
// the counter is held at 8.
constexpr int kStabilityTick = 7;
constexpr int kRangeTick = 8;
constexpr int kSourceSettleMs = 250;

}  // namespace

const char* const kAdMonitorLinkLostText =
    "The instrument does not answer any more: the connection is lost.\r"
    "The A/D monitor closes; the session can be ended from the main window.";

// Linear search. AdMonitor's constructor dereferences the result unchecked, so only a kind listed
// in kKinds may reach it.
const AdMonitorKind* AdMonitorKindOf(int kind) {
    for (const AdMonitorKind& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

std::span<const CellCheck> CellChecks() { return kCellChecks; }

std::string AdDisplay(const AdMonitorKind& kind, double setValue, double reportedFrequency, double level) {
    const std::string set = kind.source == AdSource::Voltage ? "V Set = " + FormatNumber(setValue, kind.levelFormat)
                                                             : "I Set = " + Str(setValue) + " pA";
    // The module reports ten times the hertz, so a reported 1234570 shows as 123457 Hz.
    return set + "\r\rFreq = " + FormatNumber(reportedFrequency / 10, "##########0 Hz") + "\r\rSignal = " +
           FormatNumber(level, kind.levelFormat);
}

AdMonitor::AdMonitor(Session& session, Instrument& gc, MeterPorts& ports, int kind, int side,
                     AdMonitorMemory& memory)
    : session_(session),
      gc_(gc),
      ports_(ports),
      kind_(*AdMonitorKindOf(kind)),
      side_(side),
      memory_(memory),
      loop_(session, kAdMonitorTickMs, kAdMonitorLinkLostText) {
    // Both hooks capture this; loop_ is a member, so the lambdas cannot outlive the monitor they
    // point to.
    loop_.SetRefresh([this] { return Refresh(); });
    loop_.SetOnLinkLost([this] { SwitchSourceOff(); });
}

AdMonitor::~AdMonitor() = default;

// Runs on each opening. The set value and the once-per-opening simulator picture start over, while
// memory_ keeps F0, the limits and a running check.
void AdMonitor::Start() {
    setValue_ = 0;
    cellSimulatorShown_ = false;
    history_.Begin(session_.clock.SecondsOfDay());
    loop_.Start();
}

// fromRead marks a status left by a failed read. Refresh clears only those on its next good
// reading, so a button action's message stays until the next action replaces it.
void AdMonitor::SetStatus(std::string text, bool fromRead) {
    status_ = std::move(text);
    statusFromRead_ = fromRead;
}

RefreshLoop::Exchange AdMonitor::Refresh() {
    float reported = 0;
    float level = 0;
    // Both are asked whatever the first gave.
    const bool frequencyRead = ReadSignalFrequency(gc_, kind_.kind, side_, reported) == 0;
    const bool levelRead = ReadSignalLevel(gc_, kind_.kind, side_, level) == 0;
    // The clock line advances on every tick, even when a read fails.
    UpdateTimeLine();
    if (!frequencyRead || !levelRead) {
        // A reading that did not come is neither shown nor sampled.
        SetStatus("The detector did not answer: no new reading.", true);
        return RefreshLoop::Exchange::Silent;
    }
    if (statusFromRead_)
        SetStatus("", false);
    display_ = AdDisplay(kind_, setValue_, reported, level);
    const double now = session_.clock.SecondsOfDay();
    history_.Add(kFrequencyTrace, now, reported / 10);
    history_.Add(kSignalTrace, now, level);
    if (kind_.setToLevel != 0)
        history_.Add(kSetTrace, now, setValue_ * kind_.setToLevel);
    // Only complete readings are sampled, so a failed read neither advances the counter nor fills
    // a sample.
    if (memory_.running)
        Sample(level);
    return RefreshLoop::Exchange::Answered;
}

void AdMonitor::Sample(double level) {
    memory_.counter = std::min(memory_.counter + 1, kRangeTick);
    toleranceText_ = "Reading... " + Str(memory_.counter);
    verdict_ = Verdict::None;
    if (memory_.counter < kStabilityTick) {
        // The counter is 1 to 6 here, so samples[0] is never written.
        memory_.samples[static_cast<std::size_t>(memory_.counter)] = level;
        return;
    }
    if (memory_.counter == kStabilityTick) {
        // Only samples 4 to 6 are judged; 1 to 3 let the reading settle. Example: 2.00, 2.04 and
        // 2.06 give a mean of 2.033, and |2.033 − 2.00| = 0.033 is within 0.05 × 2.033 = 0.102, so
        // the check passes.
        const double first = memory_.samples[4];
        const double mean = (first + memory_.samples[5] + memory_.samples[6]) / 3;
        // Still drifting: samples 3 to 6 are taken again. The share is of
        // the mean's size, so that a negative level cannot keep it going.
        if (std::abs(mean - first) > kSampleDeviation * std::abs(mean)) {
            memory_.counter = 2;
            return;
        }
        // Only check 1 stores F0. The tick at 7 shows just "Reading... 7"; the next reading is the
        // first one ranged.
        if (memory_.check == 1)
            memory_.f0 = mean;
        return;
    }
    ShowRange(level);
}

void AdMonitor::ShowRange(double level) {
    // low is 0 on fresh memory, and for checks 2 to 4 started while F0 is still 0, because their
    // limits are then multiples of 0.
    if (memory_.low == 0) {
        toleranceText_ = "Need Initial F0 first!!!";
        verdict_ = Verdict::None;
        return;
    }
    // The lower limit is excluded and the upper one included: with limits 6 and 10, a level of 6
    // is out and 10 is in.
    const bool inRange = memory_.low < level && level <= memory_.high;
    toleranceText_ = "Range is:" + Str(memory_.low) + " -" + Str(memory_.high) +
                     (inRange ? "  OK is in range" : "  OUT of range");
    verdict_ = inRange ? Verdict::InRange : Verdict::OutOfRange;
}

void AdMonitor::UpdateTimeLine() {
    const int ms = static_cast<int>(session_.clock.SecondsOfDay() * 1000.0);
    timeLine_ = QTime::fromMSecsSinceStartOfDay(ms).toString(QStringLiteral("HH:mm:ss")).toStdString();
}

// Only the sampling stops; F0, the nominal value and the limits are kept for a later check.
void AdMonitor::StopCheck() {
    memory_.running = false;
    memory_.counter = 0;
    toleranceText_.clear();
    verdict_ = Verdict::None;
}

void AdMonitor::SourceButton(int index) {
    if (index < 0 || index >= static_cast<int>(kind_.buttons.size()))
        return;
    const AdSourceButton& button = kind_.buttons[static_cast<std::size_t>(index)];
    // The button is captured by reference; it lives in a static table, so it still exists when the
    // action runs.
    loop_.Run([this, &button] {
        SetStatus("", false);
        if (kind_.source == AdSource::Voltage)
            SetVoltage(button);
        else
            SetCurrent(button);
    });
}

void AdMonitor::SetCurrent(const AdSourceButton& button) {
    // A Current kind stops a running check; an EcdCurrent kind leaves it running.
    if (kind_.source == AdSource::Current)
        StopCheck();
    // If the source does not answer the reset, nothing more is sent. The hourglass is lifted
    // around the modal message and restored after it, and the message has callsBack set for the
    // ECD.
    if (!ResetSource(session_, ports_)) {
        loop_.Hourglass(false);
        Message silent{kSourceSilentText, session_.TitleText, Buttons::Ok, Icon::Critical};
        silent.callsBack = kind_.source == AdSource::EcdCurrent;
        session_.op.Ask(silent);
        loop_.Hourglass(true);
        return;
    }
    // Set only after a successful reset, so the link-lost hook only switches off a source this
    // monitor has reached.
    sourceUsed_ = true;
    // The output goes off first for every button. Each later call comes before "&& sent", so one
    // refused command does not skip the rest.
    bool sent = SetSourceOutput(session_, ports_, false);
    if (button.off) {
        // The shown value follows what flows: nothing.
        setValue_ = 0;
    } else {
        // The current is changed only while the output is off, with a settle pause on each side,
        // and the output is then switched back on.
        WaitMs(session_, kSourceSettleMs);
        sent = SetSourceCurrent(session_, ports_, button.value) && sent;
        WaitMs(session_, kSourceSettleMs);
        sent = SetSourceOutput(session_, ports_, true) && sent;
        setValue_ = button.value;
    }
    if (!sent)
        SetStatus("The current source did not take every command.", false);
}

void AdMonitor::SetVoltage(const AdSourceButton& button) {
    sourceUsed_ = true;
    setValue_ = button.value;
    // Sent in volts (2000 mV becomes 2 V). The && stops at a refused voltage, so the output
    // command is then not sent.
    const bool sent = SetSourceVoltage(session_, ports_, button.value / 1000) &&
                      SetSourceOutput(session_, ports_, true);
    if (!sent)
        SetStatus("The voltage source did not take every command.", false);
}

void AdMonitor::InputRange(int index) {
    // Only the GDI's kind has voltInput; indices 0 to 2 stand for 10, 5 and 1 V.
    if (!kind_.voltInput || index < 0 || index > 2)
        return;
    loop_.Run([this, index] {
        SetStatus("", false);
        if (WriteInputRange(gc_, side_, index) == 0) {
            // The shown range changes only when the module confirmed the write.
            inputRange_ = index;
            return;
        }
        SetErrorStatus(session_, 1);
        SetStatus(session_.StatusText, false);
    });
}

void AdMonitor::CellCheckButton(int check) {
    // check is 1-based: 1 to 4 select kCellChecks[0] to [3].
    if (!kind_.cellSimulator || check < 1 || check > static_cast<int>(std::size(kCellChecks)))
        return;
    const CellCheck& c = kCellChecks[static_cast<std::size_t>(check - 1)];
    loop_.Run([this, check, &c] {
        SetStatus("", false);
        // The picture is shown at most once per Start, and only if a hook was set; the hourglass
        // is lifted while the modal picture is up.
        if (!cellSimulatorShown_ && showCellSimulator_) {
            cellSimulatorShown_ = true;
            loop_.Hourglass(false);
            showCellSimulator_();
            loop_.Hourglass(true);
        }
        // Starting a check restarts the counter and recomputes the limits from whatever F0 memory
        // holds.
        memory_.running = true;
        memory_.counter = 0;
        memory_.check = check;
        memory_.nominal = c.f0Times == 0 ? kF0Nominal : c.f0Times * memory_.f0;
        memory_.low = c.f0Times == 0 ? kF0Low : memory_.nominal * (1 - c.tolerance);
        memory_.high = c.f0Times == 0 ? kF0High : memory_.nominal * (1 + c.tolerance);
        toleranceText_.clear();
        verdict_ = Verdict::None;
        setText_ = "Ref. curr=" + StrTrimmed(c.refCurr) + "nA - Pulse ampl=" + StrTrimmed(c.pulseAmpl) +
                   "V - Pulse width=" + StrTrimmed(c.pulseWidth) + "us\r" + c.text;
        // The set text is shown even when the module does not confirm the settings.
        if (ExecuteParamSet(gc_, side_, c.refCurr, c.pulseAmpl, c.pulseWidth) != 0)
            SetStatus("The module did not confirm the cell simulator settings.", false);
    });
}

void AdMonitor::SwitchSourceOff() {
    // Runs when the link is lost. It acts only if a button reset the source successfully, and its
    // result is not checked.
    if (sourceUsed_)
        SetSourceOutput(session_, ports_, false);
}

}  // namespace benchcal
