#pragma once
// The pressure, temperature and voltage calibrator on the bench: asked with
// "VAL?", it answers with comma-separated readings and unit tags. Without
// factory meters the operator types the reading instead.
#include "bench/meter_ports.h"
#include "core/session.h"

#include <string_view>

namespace benchcal {

enum class PclQuantity { Pressure, Temperature, Voltage };

enum class PclReply { Value, TagMissing, NoReply };

// One "VAL?" reply: the reading of the quantity, or why there is none.
PclReply ParsePclReply(std::string_view reply, PclQuantity quantity, double& value);

// True with the reading; false with the reason in MeterErrorText.
bool ReadPressure(Session& session, MeterPorts& ports, double& kPa);
bool ReadTemperature(Session& session, MeterPorts& ports, double& celsius);
bool ReadVoltage(Session& session, MeterPorts& ports, double& volts);
// The oven's own meter on the first port; always read, never typed.
bool ReadOvenCalibrationMeter(Session& session, MeterPorts& ports, double& celsius);

// 0 when the stable zero reading lies within 0.3 kPa or there is nothing to
// check (no factory meters); -1 on a failed reading, a zero out of
// tolerance, the time-out, or Escape (EscPressed tells an abort apart).
int CheckPressureZero(Session& session, MeterPorts& ports);

}  // namespace benchcal
