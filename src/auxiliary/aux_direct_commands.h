#pragma once
// The direct-command windows of the auxiliary modules as layouts of the
// shared DirectCommands: the pressure module's channels, jig valves and
// default tables; the temperature module's heaters and its curve buttons;
// the analog output interface's outputs and its Start Out check.
#include "inlets/direct_commands.h"

namespace benchcal {

const DirectLayout& AuxPressureDirectLayout();
const DirectLayout& AuxTemperatureDirectLayout();
const DirectLayout& AoiDirectLayout();

// The temperature module's curve buttons by index: 0 "T1/T2d" puts the
// default curve on both channels; 1 "T1s" and 2 "T2s" the transfer-line
// curve on channel 0 or 1, after the password.
void TemperatureCurveButton(const DirectContext& context, int index);
// "Check Start Otput": the relay test, its outcome in a message box.
void CheckStartOutButton(const DirectContext& context, int unused);

}  // namespace benchcal
