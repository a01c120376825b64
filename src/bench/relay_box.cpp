/*
 * Drives the jig's relay box over its serial port: a write sends "!002" plus two hex digits, then
 * the box is queried with "?002" and its ">00XX" reply is parsed back into a byte. WriteJigOutputs
 * repeats this up to kWriteRounds times and stores any parsed reply in session.JigOutputs.
 * SetJigOutput later builds on that stored byte to change a single bit.
 */
#include "bench/relay_box.h"

#include "core/numtext.h"
#include "core/services.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace benchcal {

namespace {

constexpr int kBeforeReadMs = 200;
constexpr int kAnswerMs = 400;
constexpr int kWriteRounds = 2;
// The box answers "?002" with its prompt and address, then the two hex
// digits of its outputs.
constexpr std::string_view kJigAnswerHead = ">00";

}  // namespace

std::string JigWriteCommand(int value) {
    char digits[3];
    // The clamp keeps the text at two hex digits: 300 becomes 255, written "FF", and -4 becomes 0,
    // written "00".
    std::snprintf(digits, sizeof digits, "%02X", std::clamp(value, 0, 255));
    return std::string("!002") + digits;
}

std::optional<int> ParseJigAnswer(const std::string& answer) {
    // One line and nothing more: a box that streams or echoes something
    // else has not told its outputs.
    std::string_view line(answer);
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    // The line must be exactly five characters; ">00A5" passes, and 'A' and '5' at indexes 3 and 4
    // give 10*16+5 = 165.
    if (line.size() != kJigAnswerHead.size() + 2 || !line.starts_with(kJigAnswerHead))
        return std::nullopt;
    const int high = HexDigitValue(line[3]);
    const int low = HexDigitValue(line[4]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return high * 16 + low;
}

bool ReadJigOutputs(Session& session, MeterPorts& ports, std::string& answer) {
    answer.clear();
    WaitMs(session, kBeforeReadMs);
    PortRead(ports, kRelayBoxPort);
    if (!PortSendLine(session, ports, kRelayBoxPort, "?002"))
        return false;
    answer = PortCollect(session, ports, kRelayBoxPort, kAnswerMs);
    session.clock.ProcessEvents();
    return !answer.empty();
}

bool WriteJigOutputs(Session& session, MeterPorts& ports, int value) {
    if (!session.UseFactoryMeters || !session.CommOpen)
        return false;
    value = std::clamp(value, 0, 255);
    const std::string command = JigWriteCommand(value);
    for (int round = 0; round < kWriteRounds; ++round) {
        if (!PortSendLine(session, ports, kRelayBoxPort, command))
            continue;
        std::string answer;
        ReadJigOutputs(session, ports, answer);
        const std::optional<int> confirmed = ParseJigAnswer(answer);
        // A parsed reply is stored even when it differs from the wanted value, so JigOutputs
        // follows what the box reported rather than the request.
        if (confirmed)
            session.JigOutputs = *confirmed;
        if (confirmed == value)
            return true;
    }
    session.op.Ask({kRelayBoxErrorText, session.ModeTitle, Buttons::Ok, Icon::Critical});
    return false;
}

bool SetJigOutput(Session& session, MeterPorts& ports, int output, bool on) {
    if (output < 0 || output > 7)
        return WriteJigOutputs(session, ports, 0);
    // With JigOutputs 0x05, switching output 3 on uses bit 0x08 and writes 0x0D; switching it off
    // writes 0x05 unchanged.
    const int bit = 1 << output;
    return WriteJigOutputs(session, ports, (session.JigOutputs & ~bit) | (on ? bit : 0));
}

}  // namespace benchcal
