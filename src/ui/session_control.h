#pragma once
// What the main window asks of the instrument link and the bench ports,
// and the windows it starts. The program wires in the real link and ports;
// tests wire in fakes.
#include <functional>
#include <string>

class QWidget;

namespace benchcal {

class SessionControl {
public:
    virtual ~SessionControl() = default;

    // Opens the serial ports the configuration needs; true with CommOpen
    // set, false after the ports' own error box.
    virtual bool OpenMeterPorts() = 0;
    // Closes every serial port and clears CommOpen.
    virtual void CloseMeterPorts() = 0;
    // Connects to the instrument, with the board handshake when asked;
    // false after the connection's own error box.
    virtual bool OpenInstrument(bool handshake) = 0;
    // End of a boot-loader session, and of a bypass session.
    virtual void RunMain() = 0;
    virtual void RebootGc() = 0;
    // True when the oven calibration meter answers; MeterErrorText otherwise.
    virtual bool ReadOvenCalibrationMeter() = 0;
    // Jig outputs 0 to 3 off.
    virtual void SwitchJigOutputsOff() = 0;
    // The unit's instrument serial number, "" when it does not answer.
    virtual std::string ReadInstrumentSerial() = 0;
};

// The windows the main window starts modally; an empty entry is a window
// this build does not have yet.
struct StartedWindows {
    using Show = std::function<void(QWidget* parent)>;
    Show modules;
    Show ovenCalibration;
    Show recorder;
    Show serialNumbers;
    Show ovenPerformance;
    Show g6691a;
};

}  // namespace benchcal
