/*
 * Validates the auxiliary temperature module by driving each heater channel first to 90 °C and
 * then to 100 °C. At each stage the channel must settle inside a band of 2 °C either side of the
 * set-point. AuxTemperatureCheckAndReport runs the channels and then the report through a RunPlan
 * that stops at the first failure. run.side picks the module name used in the status texts.
 */
#include "auxiliary/CalibValid_ExtT.h"

#include "auxiliary/ExtTempFunctions.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "procedures/run_plan.h"
#include "procedures/steps.h"

namespace benchcal {

namespace {

constexpr double kLeftAt = 90;  // °C every channel reached is left at

// A set-point the channel must settle at, and the band it must settle in.
struct Stage {
    double setpoint;
    double low;
    double high;
};
constexpr Stage kFirstStage{90, 88, 92};
constexpr Stage kSecondStage{100, 98, 102};

// Index 1 is "Secondary"; any other value gives "Primary".
const char* ModuleName(int index) { return index == 1 ? "Secondary" : "Primary"; }

// The stable temperature of the stage within its band; false with the
// reason otherwise.
bool Regulates(AuxTemperatureRun& run, int channel, const Stage& stage) {
    Session& s = run.session;
    // The set-point and the on-state are written at each stage, so the second stage raises the
    // channel without any other step.
    if (!Apply(run, {Set(channel, stage.setpoint), On(channel)}))
        return false;
    s.StatusText = "Waiting temperature stability of the module.";
    const SettleResult settled = WaitModule(
        run, channel, {15, 0.1, 300},
        ProgressText("Aux temp. Channel" + Str(channel + 1) + "   Set " + PlainNumber(stage.setpoint) +
                         "\xBA" "C - Actual: ",
                     "\xBA" "C -"),
        std::string("Timeout waiting temperature stability on ") + ModuleName(run.side) + " modules");
    if (!settled.settled())
        return false;
    if (settled.value >= stage.low && settled.value <= stage.high)
        return true;
    s.StatusText = "The temperature" + Str(channel + 1) + " control of Aux Temperature module " +
                   ModuleName(run.side) + " is not regulating.";
    return false;
}

}  // namespace

int CheckAuxTemperatureChannel(AuxTemperatureRun& run, int channel) {
    // A failed first stage returns at once and leaves the set-point as it was.
    if (!Regulates(run, channel, kFirstStage))
        return -1;
    const bool regulates = Regulates(run, channel, kSecondStage);
    // Back to 90 °C however the second stage ended; its reason stays what
    // the operator reads.
    const std::string reason = run.session.StatusText;
    if (!Write(run, Set(channel, kLeftAt)))
        return -1;
    run.session.StatusText = reason;
    return regulates ? 0 : -1;
}

int AuxTemperatureCheckAndReport(AuxTemperatureRun& run) {
    RunPlan plan(run.session);
    for (int channel = 0; channel < kAuxTemperatureChannels; ++channel)
        plan.Add("Temperature channel " + std::to_string(channel + 1) + " regulation",
                 [&run, channel] { return CheckAuxTemperatureChannel(run, channel); });
    plan.Add("Report", [&run] {
        return FinishReport(run.session, run.record, run.report, AuxTemperatureReportRequest(run.record));
    });
    // Any non-zero plan result becomes -1.
    return plan.Run() == 0 ? 0 : -1;
}

void ValidateAuxTemperature(AuxTemperatureRun& run) {
    Session& s = run.session;
    if (!AskReady(s, "Ext. Temperature module",
                  "Please make sure the module is connected\r"
                  "to two heater elements and PT100\r\r"
                  "Either can be 2 physical MS transfer lines or \r"
                  "2 MS transfer line JIGs \r\r"
                  "Please press OK when ready."))
        return;
    // Pending events are processed after the dialog, before the long checks start.
    s.clock.ProcessEvents();
    if (AuxTemperatureCheckAndReport(run) == 0)
        SetErrorStatus(s, 10);
}

}  // namespace benchcal
