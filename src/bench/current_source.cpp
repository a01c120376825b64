/*
 * Drives the source on kSourcePort with text command lines. Values are clamped to range and
 * formatted before sending. Each set-up first turns the output off and resets, then selects the
 * function and level. ResetSource needs two long enough answers to the time query.
 */
#include "bench/current_source.h"

#include "core/numtext.h"
#include "core/services.h"

#include <algorithm>
#include <initializer_list>

namespace benchcal {

namespace {

constexpr int kAnswerMs = 500;
// An answer to the time query is longer than this.
constexpr std::size_t kMinTimeAnswer = 10;
constexpr double kMinPicoamperes = 1;
constexpr double kMaxPicoamperes = 10'000'000;
constexpr double kMinVolts = 0.000001;
constexpr double kMaxVolts = 10;

// Sends every line, even after one fails, as the instrument would expect the
// whole sequence; true when all went out.
bool SendLines(Session& session, MeterPorts& ports, std::initializer_list<std::string> lines) {
    bool all = true;
    for (const std::string& line : lines)
        all = PortSendLine(session, ports, kSourcePort, line) && all;
    return all;
}

// NaN goes to the low end like any other value that is not above it.
double Bounded(double value, double low, double high) {
    // With 1 to 10,000,000 pA: 20 stays 20, 0.5 becomes 1 and 2e7 becomes 1e7.
    return value >= low ? std::min(value, high) : low;
}

std::size_t TimeAnswerLength(Session& session, MeterPorts& ports) {
    PortSendLine(session, ports, kSourcePort, ":SYSTEM:TIME?");
    return PortCollect(session, ports, kSourcePort, kAnswerMs).size();
}

}  // namespace

std::string SourceCurrentText(double picoamperes) {
    // The sign is reversed and pA turned into A: 500 pA gives -5e-10.
    const double amperes = -Bounded(picoamperes, kMinPicoamperes, kMaxPicoamperes) * 1e-12;
    return FormatNumber(amperes, "0.0000000000000");
}

std::string SourceVoltageText(double volts) {
    return FormatNumber(Bounded(volts, kMinVolts, kMaxVolts), "00.0000000000000");
}

bool ResetSource(Session& session, MeterPorts& ports) {
    // Returns false and sends nothing unless factory meters are in use and the ports are open.
    if (!session.UseFactoryMeters || !session.CommOpen)
        return false;
    // Drains pending input, discarding it, so the first answer collected is the time reply.
    PortRead(ports, kSourcePort);
    const std::size_t first = TimeAnswerLength(session, ports);
    const std::size_t second = TimeAnswerLength(session, ports);
    PortSendLine(session, ports, kSourcePort, "*RST");
    // The reset is sent whatever the answers; the result depends only on their lengths.
    return first > kMinTimeAnswer && second > kMinTimeAnswer;
}

bool SetSourceOutput(Session& session, MeterPorts& ports, bool on) {
    if (on)
        return SendLines(session, ports, {":OUTP ON", ":INIT"});
    return SendLines(session, ports, {":OUTP OFF", "*RST"});
}

bool SetSourceCurrent(Session& session, MeterPorts& ports, double picoamperes) {
    // The off-and-reset lines go first and count towards the result, but the level is sent even if
    // they failed.
    const bool off = SetSourceOutput(session, ports, false);
    return SendLines(session, ports,
                     {":SOUR:FUNC CURR", ":CURR:RANGE:AUTO ON",
                      ":SOUR:CURR " + SourceCurrentText(picoamperes)}) &&
           off;
}

bool SetSourceVoltage(Session& session, MeterPorts& ports, double volts) {
    const bool off = SetSourceOutput(session, ports, false);
    return SendLines(session, ports, {":SOUR:FUNC VOLT", ":SOUR:VOLT " + SourceVoltageText(volts)}) &&
           off;
}

}  // namespace benchcal
