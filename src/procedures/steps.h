#pragma once
// The steps every procedure is made of, written once for every module
// family: module writes as sequences, jig valve changes, the waits until a
// reading is stable, the fixed-time watches and the manifold check. Each
// step that fails leaves its text in StatusText and returns false.
#include <functional>
#include <string>
#include <vector>

#include "core/settle.h"
#include "procedures/jig_routes.h"
#include "procedures/procedure_run.h"

namespace benchcal {

// One write of a module sequence. kFirstSetpoint stands for the first
// set-point of the sheet in play.
struct ModuleWrite {
    ChannelOp op;
    ChannelId channel;
    double value;
};
inline constexpr double kFirstSetpoint = -1e9;
constexpr ModuleWrite On(ChannelId c) { return {ChannelOp::WriteOnState, c, 1}; }
constexpr ModuleWrite Off(ChannelId c) { return {ChannelOp::WriteOnState, c, 0}; }
constexpr ModuleWrite Set(ChannelId c, double v) { return {ChannelOp::WriteSetpoint, c, v}; }
constexpr ModuleWrite ParamA(ChannelId c, double v) { return {ChannelOp::WriteParamA, c, v}; }
constexpr ModuleWrite ParamB(ChannelId c, double v) { return {ChannelOp::WriteParamB, c, v}; }
using Writes = std::vector<ModuleWrite>;

// Runs the writes in order; the first that the module does not confirm
// ends it with the communication error.
bool Apply(ProcedureRun& run, const Writes& writes, double firstSetpoint = 0);
bool Write(ProcedureRun& run, const ModuleWrite& write);

// Nothing to switch without factory meters (no jig); a relay box that does
// not confirm fails the step.
bool SwitchJig(ProcedureRun& run, JigChange change);

// The module's actual value of a channel; a failed read is error 1.
bool ReadModuleActual(ProcedureRun& run, ChannelId channel, double& value);

struct Stability {
    int samples;
    double tolerance;
    double seconds;
    double minimumSeconds = 0;  // a stable value counts only after this long
};
using Progress = std::function<std::string(double value, int secondsLeft)>;

// Waits until a reading is stable.
SettleResult WaitReading(ProcedureRun& run, std::function<bool(double&)> read, Stability stability,
                         Progress progress, std::string timeoutText);
// Waits until the module's actual value of the channel is stable.
SettleResult WaitModule(ProcedureRun& run, ChannelId channel, Stability stability, Progress progress,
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
bool ReadMeter(ProcedureRun& run, const Meter& meter, double& value);
// Waits until a meter's reading is stable.
SettleResult WaitMeter(ProcedureRun& run, const Meter& meter, Stability stability, Progress progress,
                       std::string timeoutText);

// Reads every 500 ms for the whole time, showing progress; value is the
// last reading. False on a failed read or Escape.
bool Watch(ProcedureRun& run, double seconds, const std::function<bool(double&)>& read, const Progress& progress,
           double& value);
std::function<bool(double&)> ModuleReader(ProcedureRun& run, ChannelId channel);
std::function<bool(double&)> MeterReader(ProcedureRun& run, const Meter& meter);

// Text shown while waiting: parts joined with the reading and the seconds
// left, numbers written with their leading blank.
Progress ProgressText(std::string before, std::string between, std::string after = " sec.");

// A message box shown before a procedure: its title and lines (joined by
// carriage returns).
struct PromptText {
    const char* title;
    std::vector<const char*> lines;
};
// Shows the messages in order with OK and Cancel; false (with "Cancell
// pressed by the user.") when the operator cancels one.
bool AskPrompts(Session& session, const std::vector<PromptText>& prompts);

// Saves the gas set-point workbook as the module's calibration-table file
// (the sheet selector tells which module's) and unloads it, so that the
// next calibration starts from the template. False, with the reason in
// StatusText, when the file was not written.
bool SaveCalibrationFile(ProcedureRun& run, int tblType, const std::string& serial);

// The manifold temperature (the channel's actual value) within
// 10 °C … maxC; readings above 300 °C are taken again up to three times
// when rereadHot.
bool CheckManifold(ProcedureRun& run, ChannelId channel, double maxC, bool rereadHot, double& celsius);

}  // namespace benchcal
