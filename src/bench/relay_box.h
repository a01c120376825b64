#pragma once
// The jig's digital output box: eight outputs switching the jig's gas
// valves, written as one byte and read back to confirm.
#include "bench/meter_ports.h"
#include "core/session.h"

#include <optional>
#include <string>

namespace benchcal {

// The jig's valves by output number. Output 5 opens the inlet's split outlet
// on inlet jigs and the detector outlet on detector jigs.
enum JigOutput : int {
    kCarrierInOutput = 0,
    kHydrogenInOutput = 1,
    kAirInOutput = 2,
    kMakeupInOutput = 3,
    kPurgeOutOutput = 4,
    kSplitOutOutput = 5,
    kDetectorOutOutput = 5,
    kFlowMeterOutput = 6,
    kExhaustOutput = 7,
};

inline constexpr const char* kRelayBoxErrorText = "Error sending commands to IA3000 box.";

// "!002" and two upper-case hex digits of the clamped value.
std::string JigWriteCommand(int value);
// The outputs an answer to "?002" reports: the line ">00" and two hex
// digits (characters 4 and 5), with or without its line end. Nothing for
// any other answer.
std::optional<int> ParseJigAnswer(const std::string& answer);

// Writes all eight outputs and reads them back; a mismatch or a failed send
// is retried once, then the error box is shown and false returned.
// JigOutputs holds what the box confirmed. Without factory meters or while
// the channels are closed nothing is sent and false is returned.
bool WriteJigOutputs(Session& session, MeterPorts& ports, int value);
// True when the box answered; the answer text in `answer`.
bool ReadJigOutputs(Session& session, MeterPorts& ports, std::string& answer);
// Switches one output (0 to 7) and keeps the others; any other number
// switches every output off.
bool SetJigOutput(Session& session, MeterPorts& ports, int output, bool on);

// One switch per valve, as the procedures name them.
inline bool SetCarrierInValve(Session& s, MeterPorts& p, bool on) { return SetJigOutput(s, p, kCarrierInOutput, on); }
inline bool SetHydrogenInValve(Session& s, MeterPorts& p, bool on) { return SetJigOutput(s, p, kHydrogenInOutput, on); }
inline bool SetAirInValve(Session& s, MeterPorts& p, bool on) { return SetJigOutput(s, p, kAirInOutput, on); }
inline bool SetMakeupInValve(Session& s, MeterPorts& p, bool on) { return SetJigOutput(s, p, kMakeupInOutput, on); }
inline bool SetPurgeOutValve(Session& s, MeterPorts& p, bool on) { return SetJigOutput(s, p, kPurgeOutOutput, on); }
inline bool SetSplitOutValve(Session& s, MeterPorts& p, bool on) { return SetJigOutput(s, p, kSplitOutOutput, on); }
inline bool SetDetectorOutValve(Session& s, MeterPorts& p, bool on) { return SetJigOutput(s, p, kDetectorOutOutput, on); }
inline bool SetFlowMeterValve(Session& s, MeterPorts& p, bool on) { return SetJigOutput(s, p, kFlowMeterOutput, on); }
inline bool SetExhaustValve(Session& s, MeterPorts& p, bool on) { return SetJigOutput(s, p, kExhaustOutput, on); }

}  // namespace benchcal
