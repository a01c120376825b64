#pragma once
// The current and voltage source that feeds known signals into a detector's
// electrometer input, driven with SCPI command lines.
#include "bench/meter_ports.h"
#include "core/session.h"

#include <string>

namespace benchcal {

// True when the source answered both time queries (then it is reset).
// False without factory meters or while the channels are closed.
bool ResetSource(Session& session, MeterPorts& ports);

// The settings are sent without an answer to check; each returns true when
// every line went out.
// Sinks |pA| picoamperes (clamped to 1 .. 10 000 000); the output stays off.
bool SetSourceCurrent(Session& session, MeterPorts& ports, double picoamperes);
// Sources the voltage clamped to 0.000001 .. 10 V; the output stays off.
bool SetSourceVoltage(Session& session, MeterPorts& ports, double volts);
// On starts the output; off stops it and resets the instrument.
bool SetSourceOutput(Session& session, MeterPorts& ports, bool on);

// The value texts of the set commands, independent of the user's locale.
std::string SourceCurrentText(double picoamperes);
std::string SourceVoltageText(double volts);

}  // namespace benchcal
