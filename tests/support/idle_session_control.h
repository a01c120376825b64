#pragma once
// A session control that opens nothing: the main window comes up and stays
// idle, for screenshots and start-up timing.
#include "ui/session_control.h"

#include <string>

namespace benchcal::testing {

class IdleSessionControl : public SessionControl {
public:
    bool OpenMeterPorts() override { return false; }
    void CloseMeterPorts() override {}
    bool OpenInstrument(bool) override { return false; }
    void RunMain() override {}
    void RebootGc() override {}
    bool ReadOvenCalibrationMeter() override { return false; }
    void SwitchJigOutputsOff() override {}
    std::string ReadInstrumentSerial() override { return ""; }
};

}  // namespace benchcal::testing
