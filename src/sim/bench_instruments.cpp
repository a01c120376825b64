/*
 * Simulates the bench's serial instruments. SerialInstrument gathers the program's bytes into
 * lines, hands each complete line to a subclass's Line, and queues replies through Send with an
 * arrival time in bench time; TakeOutput hands over only what is due by now. Both entry points
 * call Bench::Update first, so every reading reflects the physics at that moment. The current
 * source and relay box write their state into the Bench rather than keeping it, and the flow meter
 * queues readings by itself through Stream, which runs just before each drain.
 */
#include "sim/bench_instruments.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace benchcal::sim {

namespace {

// Reply delays in seconds of bench time: Send adds them to Now, so an answer read straight after
// its query is not there yet.
constexpr double kMeterDelay = 0.05;
constexpr double kSourceDelay = 0.03;
constexpr double kRelayDelay = 0.03;
// Seconds between streamed flow readings for each flow meter model.
constexpr double kAdmPeriod = 0.4;
constexpr double kG6691aPeriod = 0.25;
// Output the program never collects is not kept for ever.
constexpr std::size_t kMaxPending = 256;

std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// rfind from position 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// The meter's zero wanders by up to `amplitude`, the same at the same bench
// time: two waves of several minutes, so that a recording of a few minutes
// shows a curve.
double ZeroDrift(double seconds, double amplitude) {
    constexpr double kTwoPi = 6.283185307179586;
    // The weights 0.7 and 0.3 sum to 1, so the drift never exceeds amplitude; at 0 s with
    // amplitude 1 it is 0.7·sin 0.3 + 0.3·sin 0.6 ≈ 0.376.
    return amplitude * (0.7 * std::sin(kTwoPi * seconds / 420 + 0.3) + 0.3 * std::sin(kTwoPi * seconds / 1500 + 0.6));
}

}  // namespace

SerialInstrument::SerialInstrument(Bench& bench, const InstrumentSpec& spec, int baud)
    : bench_(bench), spec_(spec), baud_(baud) {}

void SerialInstrument::Receive(std::string_view bytes) {
    bench_.Update();
    for (char c : bytes) {
        // CR and LF both end a line; the second byte of a CRLF meets an empty line and is ignored.
        if (c == '\r' || c == '\n') {
            if (!partial_.empty())
                Line(partial_);
            partial_.clear();
        } else if (partial_.size() < 256) {
            partial_.push_back(c);
        }
    }
}

bool SerialInstrument::Send(const std::string& text, double delaySeconds) {
    // Streamed flow readings count as answers too; with silentAfter 2, two answers are queued and
    // the third is refused.
    if (spec_.silentAfter >= 0 && answers_ >= spec_.silentAfter)
        return false;
    ++answers_;
    output_.push_back({bench_.Now() + delaySeconds, text});
    // Drops the oldest entries, so a reader that never collects sees only the latest 256.
    while (output_.size() > kMaxPending)
        output_.pop_front();
    return true;
}

std::string SerialInstrument::TakeOutput() {
    bench_.Update();
    // Streaming before the drain queues the flow readings that have fallen due since the last
    // call.
    Stream();
    std::string text;
    while (!output_.empty() && output_.front().at <= bench_.Now()) {
        text += output_.front().text;
        output_.pop_front();
    }
    return text;
}

void PressureMeter::Line(const std::string& line) {
    // Comparison after Upper makes the query case-insensitive; any other line gets no reply at
    // all.
    if (Upper(line) != "VAL?")
        return;
    Noise& noise = bench_.NoiseSource();
    const double upper =
        (spec_.voltageUpper ? bench_.VoltageAtMeter()
                            : bench_.PressureAtMeter() + ZeroDrift(bench_.Now(), spec_.pressureDrift)) +
        noise.Sample(spec_.noise);
    const double lower = bench_.ProbeTemperature().value_or(spec_.temperature) + noise.Sample(spec_.noise);
    // Width 10 pads the fields: 101.325 kPa gives "   101.325,KPA," and 23 °C gives "
    // 23.00,CEL,OK\r\n".
    const std::string first = spec_.voltageUpper ? Printf("%10.5f,VDC,", upper) : Printf("%10.3f,KPA,", upper);
    Send(first + Printf("%10.2f,CEL,OK\r\n", lower), kMeterDelay);
}

FlowMeter::FlowMeter(Bench& bench, const InstrumentSpec& spec)
    : SerialInstrument(bench, spec, 9600),
      period_(spec.model == "G6691A" ? kG6691aPeriod : kAdmPeriod),
      nextAt_(bench.Now() + period_) {}

std::string FlowMeter::Reading() {
    // Noise is added after the gain, so it is not scaled with the flow.
    const double flow = bench_.FlowAtMeter() * spec_.gain + bench_.NoiseSource().Sample(spec_.noise);
    if (spec_.model == "G6691A")
        return Printf("F %.3f ml/min\r\n", flow);
    // 12.5 ml/min gives "   12.50\r" here and "F 12.500 ml/min\r\n" in the G6691A format.
    return Printf("%8.2f\r", flow);
}

void FlowMeter::Stream() {
    // Only the last few lines matter to a reader; skip a long backlog.
    const double now = bench_.Now();
    // With the 0.4 s period, after 100 s unread only the last 25.6 s are queued, about 65
    // readings.
    if (now - nextAt_ > 64 * period_)
        nextAt_ = now - 64 * period_;
    while (nextAt_ <= now) {
        // The delay is zero or negative, so each reading arrives at its own time and is due at
        // once.
        Send(Reading(), nextAt_ - now);
        nextAt_ += period_;
    }
}

void CurrentSource::Line(const std::string& raw) {
    const std::string line = Upper(raw);
    if (line == ":SYSTEM:TIME?") {
        Send(Printf("%+.6E\r", bench_.Now()), kSourceDelay);
        return;
    }
    // Edits a copy of the bench's drive and writes it back, so the bench holds the single state
    // the detector sees.
    SourceDrive state = bench_.Source();
    if (line == "*RST") {
        state = {};
    } else if (line == ":OUTP ON") {
        state.output = true;
    } else if (line == ":OUTP OFF") {
        state.output = false;
    } else if (line == ":SOUR:FUNC CURR") {
        state.sourcesCurrent = true;
    } else if (line == ":SOUR:FUNC VOLT") {
        state.sourcesCurrent = false;
    } else if (StartsWith(line, ":SOUR:CURR ")) {
        // Skips the 11 characters of ":SOUR:CURR "; atof yields 0 for text it cannot read.
        state.current = std::atof(line.c_str() + 11);
    } else if (StartsWith(line, ":SOUR:VOLT ")) {
        state.voltage = std::atof(line.c_str() + 11);
    } else {
        // Unknown commands leave the bench's drive untouched.
        return;
    }
    bench_.SetSource(state);
}

void RelayBox::Line(const std::string& raw) {
    const std::string line = Upper(raw);
    if (line.size() == 6 && StartsWith(line, "!002")) {
        char* end = nullptr;
        // The end check demands two hex digits: "!00248" sets outputs 3 and 6, "!0024G" is
        // ignored.
        const long value = std::strtol(line.c_str() + 4, &end, 16);
        if (end == line.c_str() + 6)
            bench_.SetJigOutputs(static_cast<std::uint8_t>(value));
    } else if (line == "?002") {
        char digits[3];
        // Outputs 0x48 are answered ">0048\r".
        std::snprintf(digits, sizeof digits, "%02X", bench_.JigOutputs());
        Send(std::string(">00") + digits + "\r", kRelayDelay);
    }
}

std::unique_ptr<SerialInstrument> MakeSerialInstrument(InstrumentRole role, Bench& bench,
                                                       const InstrumentSpec& spec) {
    switch (role) {
    case InstrumentRole::PressureMeter: return std::make_unique<PressureMeter>(bench, spec);
    case InstrumentRole::FlowMeter: return std::make_unique<FlowMeter>(bench, spec);
    case InstrumentRole::Source: return std::make_unique<CurrentSource>(bench, spec);
    case InstrumentRole::RelayBox: return std::make_unique<RelayBox>(bench, spec);
    }
    // Reached only for a role value outside the enum.
    return nullptr;
}

}  // namespace benchcal::sim
