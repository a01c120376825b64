#pragma once
// The steps every inlet procedure is made of, written once: module writes
// as sequences, jig valve changes, the waits until a reading is stable, the
// fixed-time watches, the manifold check and the save-upload-restore of a
// channel's calibration table. Each step that fails leaves its text in
// StatusText and returns false.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/settle.h"
#include "inlets/inlet_run.h"

namespace benchcal {

// "Front Inj" or "Back Inj".
std::string PositionText(int side);

// One write of a module sequence. kFirstSetpoint stands for the first
// set-point of the sheet in play.
struct ModuleWrite {
    ChannelOp op;
    InletChannel channel;
    double value;
};
inline constexpr double kFirstSetpoint = -1e9;
constexpr ModuleWrite On(InletChannel c) { return {ChannelOp::WriteOnState, c, 1}; }
constexpr ModuleWrite Off(InletChannel c) { return {ChannelOp::WriteOnState, c, 0}; }
constexpr ModuleWrite Set(InletChannel c, double v) { return {ChannelOp::WriteSetpoint, c, v}; }
constexpr ModuleWrite ParamA(InletChannel c, double v) { return {ChannelOp::WriteParamA, c, v}; }
constexpr ModuleWrite ParamB(InletChannel c, double v) { return {ChannelOp::WriteParamB, c, v}; }
using Writes = std::vector<ModuleWrite>;

// Runs the writes in order; the first that the module does not confirm
// ends it with the communication error.
bool Apply(InletRun& run, const Writes& writes, double firstSetpoint = 0);
bool Write(InletRun& run, const ModuleWrite& write);

// Jig outputs switched on and off in one change (bit n = output n).
struct JigChange {
    unsigned on = 0;
    unsigned off = 0;
};
constexpr unsigned Outputs(std::initializer_list<int> outputs) {
    unsigned mask = 0;
    for (int n : outputs)
        mask |= 1u << n;
    return mask;
}
// Nothing to switch without factory meters (no jig); a relay box that does
// not confirm fails the step.
bool SwitchJig(InletRun& run, JigChange change);

// The module's actual value of a channel; a failed read is error 1.
bool ReadModuleActual(InletRun& run, InletChannel channel, double& value);

struct Stability {
    int samples;
    double tolerance;
    double seconds;
};
using Progress = std::function<std::string(double value, int secondsLeft)>;

// Waits until the module's actual value of the channel is stable.
SettleResult WaitModule(InletRun& run, InletChannel channel, Stability stability, Progress progress,
                        std::string timeoutText);

// A bench meter read (ReadPressure, ReadFlow, …) and the error code its
// failure gives.
struct Meter {
    bool (*read)(Session&, MeterPorts&, double&);
    int errorCode;
};
extern const Meter kPressureMeter;
extern const Meter kFlowMeter;
extern const Meter kAveragedFlowMeter;
extern const Meter kTemperatureMeter;

// One reading of a meter; a failed read sets the meter's error.
bool ReadMeter(InletRun& run, const Meter& meter, double& value);
// Waits until a meter's reading is stable.
SettleResult WaitMeter(InletRun& run, const Meter& meter, Stability stability, Progress progress,
                       std::string timeoutText);

// Reads every 500 ms for the whole time, showing progress; value is the
// last reading. False on a failed read or Escape.
bool Watch(InletRun& run, double seconds, const std::function<bool(double&)>& read, const Progress& progress,
           double& value);
std::function<bool(double&)> ModuleReader(InletRun& run, InletChannel channel);
std::function<bool(double&)> MeterReader(InletRun& run, const Meter& meter);

// Text shown while waiting: parts joined with the reading and the seconds
// left, numbers written with their leading blank.
Progress ProgressText(std::string before, std::string between, std::string after = " sec.");

// The manifold temperature within 10 °C … maxC; readings above 300 °C are
// taken again up to three times when rereadHot.
bool CheckManifold(InletRun& run, double maxC, bool rereadHot, double& celsius);

// A channel's table while it is calibrated: the module's own table kept to
// put back on failure, the linear table uploaded so that the module works
// uncorrected.
class TableSwap {
public:
    TableSwap(InletRun& run, InletChannel channel, int sheet) : run_(run), channel_(channel), sheet_(sheet) {}
    // Reads the module's table (a failure changes nothing) and uploads the
    // linear one (a failure restores).
    bool Begin();
    // Puts the saved table back; the step has failed either way (-1). A
    // restore that fails too shows the communication error.
    int Restore();
    // Uploads the fitted table; on failure restores.
    bool UploadCalibration();

private:
    InletRun& run_;
    InletChannel channel_;
    int sheet_;
    CalibrationTable saved_{};
};

}  // namespace benchcal
