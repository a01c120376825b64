#pragma once
// The flow meters on the bench. Both stream their readings without being
// asked: the older one line by line on the fourth port of the jig's serial
// adapter, the newer one on its own USB serial port. Without factory meters
// the operator types the flow.
#include "bench/meter_ports.h"
#include "core/session.h"

#include <string>
#include <string_view>

namespace benchcal {

enum class FlowMeterKind { Adm2000, G6691a };

enum class FlowReply { Value, Unexpected, NoReply };

// The reading in what the meter sent during one wait (before the correction).
FlowReply ParseFlowReply(std::string_view text, FlowMeterKind kind, double& value);

// The configured correction in tenths of a percent, applied when above 0.
double CorrectFlow(const Session& session, double reading);

// True with the corrected flow in ml/min; false with MeterErrorText.
bool ReadFlow(Session& session, MeterPorts& ports, double& flow);

// Rounds of three readings until their mean lies within 5 ml/min of the
// first. Bounded by the calling step's Countdown (two minutes when none
// runs) and Escape; false then, with MeterErrorText.
bool ReadFlowAveraged(Session& session, MeterPorts& ports, double& flow);

// Routes the jig to the flow meter and waits for a stable zero: 0 when it is
// at most 0.4 ml/min or there is nothing to check, -1 on a failed reading,
// a zero out of tolerance, the time-out, or Escape.
int CheckFlowZero(Session& session, MeterPorts& ports);

// What the flow meter information window's install button tells on this
// platform: the meter needs no driver here; whether its device is present.
std::string G6691aDriverCheckText(const Session& session);

}  // namespace benchcal
