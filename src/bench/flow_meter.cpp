/*
 * Reads the bench flow in ml/min, either typed by the operator or taken from whichever of two
 * streaming meters the session selects. The meter is never asked: each attempt empties the port,
 * collects what arrives during a fixed wait and passes the text to the parser for the selected
 * kind. The reading then gets the configured correction. On failure the reason, and any loss of
 * the port, go into MeterErrorText. Averaging and the zero check are built on ReadFlow, so both
 * follow the same manual-or-factory choice.
 */
#include "bench/flow_meter.h"

#include "bench/manual_entry.h"
#include "bench/relay_box.h"
#include "bench/zero_check.h"
#include "core/config.h"
#include "core/numtext.h"
#include "core/services.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace benchcal {

namespace {

// Length of one attempt's collection window in milliseconds of the session clock, for the older
// and the newer meter.
constexpr int kAdmWaitMs = 2000;
constexpr int kG6691aWaitMs = 700;
// The older meter's reading is short; a longer "line" is not one of its own.
constexpr std::size_t kAdmMaxLine = 9;
// Largest gap in ml/min allowed between a round's mean and its first reading.
constexpr double kAveragingBandMlMin = 5;
// Bound for averaging when the calling step set no Countdown.
constexpr double kDefaultAveragingSeconds = 120;

constexpr const char* kFlowFailure = "Error reading the flow from 'J&W' meter";
constexpr const char* kFlowNoReply = "There is no returned vale, the Flow meter is off or disconnected";
constexpr const char* kFlowUnexpected =
    "The returned value is not the expected one of the J&W\r"
    "Please check the 'J&W' meter device connections";

const ZeroCheck kFlowZero{5, 0.2, 60, 0.4, false, 3, "Checking Flow meter zero: ", "ml/min",
                          "Timeout checking Flow meter zero",
                          "The Flow meter zero is out of tolerance (max alowed is 0.4 ml/min)"};

const ManualReading kManualFlow{"Actual Flow Read",
                                "Please enter the the Flow you measure with external J&W meter.",
                                "Flow (ml/min):", 0, 1000};

// The reading is the text between the first and second carriage return, so "x\r12.5\r" gives 12.5.
// With no carriage return the result is NoReply. A second line that is missing, longer than
// kAdmMaxLine or not a plain number gives Unexpected.
FlowReply ParseAdm(std::string_view text, double& value) {
    const auto first = text.find('\r');
    if (first == std::string_view::npos)
        return FlowReply::NoReply;
    const std::string_view rest = text.substr(first + 1);
    const auto end = rest.find('\r');
    if (end == std::string_view::npos || end > kAdmMaxLine)
        return FlowReply::Unexpected;
    return ParseReading(rest.substr(0, end), value) ? FlowReply::Value : FlowReply::Unexpected;
}

// The token after the first blank, when another blank and more text follow.
FlowReply ParseG6691aFrom(std::string_view text, double& value) {
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos)
        return FlowReply::NoReply;
    // For example, "F 12.5 ml" gives 12.5, while "F 12.5 " is Unexpected because nothing follows
    // the second blank.
    const auto next = text.find(' ', blank + 1);
    if (next == std::string_view::npos || next + 1 >= text.size())
        return FlowReply::Unexpected;
    return ParseReading(text.substr(blank + 1, next - blank - 1), value) ? FlowReply::Value
                                                                       : FlowReply::Unexpected;
}

// Line breaks are dropped rather than turned into blanks, so a reading split across a break is
// joined again.
std::string WithoutLineBreaks(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

// The meter streams; the wait may begin in the middle of a line, so when the
// text from the start is not a reading, each later line start is tried.
FlowReply ParseG6691a(std::string_view text, double& value) {
    // Only a success from a later line start replaces this verdict, so a failure reports the
    // verdict for the whole text.
    FlowReply verdict = ParseG6691aFrom(WithoutLineBreaks(text), value);
    for (std::size_t pos = text.find_first_of("\r\n"); verdict != FlowReply::Value &&
                                                      pos != std::string_view::npos;
         pos = text.find_first_of("\r\n", pos + 1)) {
        const std::string_view from = text.substr(pos + 1);
        // A start that is itself a break (the \n of a \r\n pair) or the end of the text would
        // repeat an attempt.
        if (from.empty() || from.front() == '\r' || from.front() == '\n')
            continue;
        if (ParseG6691aFrom(WithoutLineBreaks(from), value) == FlowReply::Value)
            verdict = FlowReply::Value;
    }
    return verdict;
}

bool ReadFactoryFlow(Session& session, MeterPorts& ports, double& flow) {
    const FlowMeterKind kind = session.UseG6691a ? FlowMeterKind::G6691a : FlowMeterKind::Adm2000;
    const int waitMs = kind == FlowMeterKind::G6691a ? kG6691aWaitMs : kAdmWaitMs;
    flow = 0;
    bool unexpected = false;
    // A port that cannot be opened still uses up an attempt. At least one attempt is made when
    // RetryCount is 0 or less, and none once the channels are closed, which leaves the no-reply
    // message.
    for (int attempt = 0; session.CommOpen && attempt < std::max(1, session.RetryCount);
         ++attempt) {
        // The meter is only listened to, so nothing else would open it again.
        if (!ports.EnsureOpen(kFlowMeterPort))
            continue;
        // Drops what was buffered before this attempt, so only text sent during the wait is
        // parsed.
        PortRead(ports, kFlowMeterPort);
        const std::string text = PortCollect(session, ports, kFlowMeterPort, waitMs);
        double reading = 0;
        const FlowReply verdict = ParseFlowReply(text, kind, reading);
        if (verdict == FlowReply::Value) {
            flow = CorrectFlow(session, reading);
            return true;
        }
        // Only the last attempt decides between the unexpected and no-reply messages.
        unexpected = verdict == FlowReply::Unexpected;
    }
    session.MeterErrorText =
        std::string(kFlowFailure) + "\r" + (unexpected ? kFlowUnexpected : kFlowNoReply);
    if (const std::string lost = ports.LostReason(kFlowMeterPort); !lost.empty())
        session.MeterErrorText += "\r" + lost;
    return false;
}

}  // namespace

FlowReply ParseFlowReply(std::string_view text, FlowMeterKind kind, double& value) {
    return kind == FlowMeterKind::Adm2000 ? ParseAdm(text, value) : ParseG6691a(text, value);
}

// The index counts tenths of a percent, so 20 turns a reading of 100 into 102 ml/min.
double CorrectFlow(const Session& session, double reading) {
    if (session.JwCorrectionIndex > 0)
        return reading * (1 + session.JwCorrectionIndex / 1000.0);
    return reading;
}

bool ReadFlow(Session& session, MeterPorts& ports, double& flow) {
    if (!session.UseFactoryMeters)
        return EnterReading(session, kManualFlow, kFlowFailure, flow);
    return ReadFactoryFlow(session, ports, flow);
}

bool ReadFlowAveraged(Session& session, MeterPorts& ports, double& flow) {
    if (!session.UseFactoryMeters)
        return ReadFlow(session, ports, flow);
    double left = session.Countdown > 0 ? session.Countdown : kDefaultAveragingSeconds;
    double last = session.clock.SecondsOfDay();
    flow = 0;
    while (!session.EscPressed && left > 0) {
        double readings[3];
        // Any failed reading ends the averaging at once with ReadFlow's MeterErrorText.
        for (double& reading : readings)
            if (!ReadFlow(session, ports, reading))
                return false;
        const double mean = (readings[0] + readings[1] + readings[2]) / 3;
        // Only the first reading is compared with the mean. For example, 100, 104 and 108 average
        // 104, which is 4 from 100, so the round is accepted even though the readings span 8
        // ml/min.
        if (std::fabs(mean - readings[0]) <= kAveragingBandMlMin) {
            flow = mean;
            return true;
        }
        left -= SecondsSince(session, last);
        // The step's Countdown is lowered to the time left, never raised and never below 0.
        if (session.Countdown > 0)
            session.Countdown = std::max(0.0, std::min(session.Countdown, left));
    }
    session.MeterErrorText = std::string(kFlowFailure) +
                             (session.EscPressed ? "\rStopped by the operator."
                                                 : "\rThe readings did not agree within 5 ml/min "
                                                   "before the time-out.");
    return false;
}

int CheckFlowZero(Session& session, MeterPorts& ports) {
    if (!session.UseFactoryMeters)
        return 0;
    double reading = 0;
    // This reading only has to succeed; its value is not used.
    if (!ReadFlow(session, ports, reading)) {
        SetErrorStatus(session, 3);
        return -1;
    }
    // These outputs are switched before RunZeroCheck polls ReadFlow until its own rules decide.
    SetJigOutput(session, ports, kExhaustOutput, true);
    SetJigOutput(session, ports, kFlowMeterOutput, false);
    return RunZeroCheck(session, kFlowZero,
                        [&](double& value) { return ReadFlow(session, ports, value); });
}

std::string G6691aDriverCheckText(const Session& session) {
    const int com = session.G6691aComPort;
    std::string text =
        "On this system the ADM G6691a needs no driver of its own: it works as a standard USB "
        "serial device as soon as it is plugged in.\r\r";
    if (com <= 0)
        return text + "No flow meter port is configured yet: choose its COM port in the configuration.";
    // The error_code overload keeps exists from throwing; an error while checking is reported as
    // not present.
    std::error_code ec;
    const std::string device = ComDevice(session, com);
    if (std::filesystem::exists(device, ec))
        return text + "The flow meter port COMM" + Str(com) + " (" + device + ") is present.";
    return text + "The flow meter port COMM" + Str(com) + " (" + device +
           ") is not present. Please check the USB cable and the port number in the "
           "configuration.";
}

}  // namespace benchcal
