/*
 * Checks an AOI module's analogue outputs and its Start Out relay through a voltmeter, then writes
 * the report. ValidateAoi asks the operator to connect the module, then AoiTestAndReport runs a
 * plan of the D/A test, the relay test (only with factory meters) and the report. Progress and
 * failures go to the session's StatusText, which the operator sees. Every output check turns the
 * relay off first. A failed instrument write sets error status 1, and a fully passed run sets it
 * to 10.
 */
#include "auxiliary/CalibValid_AOI.h"

#include <array>
#include <cmath>

#include "auxiliary/GCAOIGlb.h"
#include "bench/pcl_meter.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "procedures/run_plan.h"
#include "procedures/steps.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

// Each channel gets six settings, each taking at least 13 pauses of 200 ms, so at least 15.6 s per
// channel before meter reads.
constexpr std::array<double, 6> kTestPoints{0.5, 1, 2, 2.5, 5, 10};
// 1 % of the 10 V full scale, kept in single precision.
const float kTolerance = static_cast<float>(0.01 * 10);
// The cable shares the voltmeter among the four outputs: with one driven
// and the others at 0 V the meter reads a quarter.
constexpr double kCableFactor = 4;
// Through the cable the open relay leaves a quarter, about 2.5 V, above the 2 V floor; the relay
// test compares raw readings without the cable factor.
constexpr double kRelayTestVolts = 10;
constexpr double kMinOpenVolts = 2;    // the relay off leaves the driven output's share
constexpr double kMaxClosedVolts = 1;  // the relay on shorts it
constexpr int kPauseMs = 200;
constexpr int kSettleSteps = 3;   // 600 ms after an output is set
constexpr int kShowSteps = 10;    // 2 s to read the reference on the screen
constexpr int kRelayPauseMs = 300;

const Meter kVoltMeter{ReadVoltage, 9};

// Waits in steps, letting the windows run after each.
void Pause(Session& s, int steps) {
    for (int i = 0; i < steps; ++i) {
        WaitMs(s, kPauseMs);
        s.clock.ProcessEvents();
    }
}

// WriteStartOut returns 0 on success; any other value sets error status 1 and reports failure.
bool WriteRelay(ProcedureRun& run, bool on) {
    if (WriteStartOut(run.gc, on ? 1 : 0) == 0)
        return true;
    SetErrorStatus(run.session, 1);
    return false;
}

// The channel is shown 1-based. The pauses come before the read so the output settles, and after
// it so the reading stays on screen. The tolerance is applied after the cable factor.
bool CheckOutputAt(ProcedureRun& run, int channel, double volts) {
    Session& s = run.session;
    s.StatusText = "Setting Channel #" + Str(channel + 1) + " out to" + Str(volts) + "V...";
    if (SetDacOutput(run.gc, volts, channel) != 0)
        return false;
    Pause(s, kSettleSteps);
    double reading = 0;
    if (!ReadMeter(run, kVoltMeter, reading))
        return false;
    if (s.UseFactoryMeters)
        reading *= kCableFactor;
    s.StatusText = "Read out of V Reference:" + Str(reading) + "V";
    Pause(s, kShowSteps);
    if (const auto error = DacToleranceError(channel, volts, reading)) {
        s.StatusText = *error;
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> DacToleranceError(int channel, double volts, double reading) {
    if (std::fabs(reading - volts) <= kTolerance)
        return std::nullopt;
    return "Tolerance Error on Channel #" + Str(channel + 1) + " Set:" + Str(volts) + "V,  Read V Ref.:" +
           Str(reading) + "V,  Max dev allowed:" + Str(kTolerance) + "V";
}

// Returns 0 or -1; on failure error status 1 is set through the instrument's session.
int SetDacOutput(Instrument& gc, double volts, int channel) {
    if (DriveDacOutput(gc, channel, volts) == 0)
        return 0;
    SetErrorStatus(gc.session(), 1);
    return -1;
}

int CheckDacOutputs(ProcedureRun& run) {
    // The closed relay shorts the driven output, so it must be off or every reading would fail
    // tolerance.
    if (!WriteRelay(run, false))
        return -1;
    // Stops at the first failing point and leaves that point's message in StatusText.
    for (int channel = 0; channel < kAoiOutputs; ++channel)
        for (double volts : kTestPoints)
            if (!CheckOutputAt(run, channel, volts))
                return -1;
    run.session.StatusText = "DACs Out test test completed succesfully";
    return 0;
}

// The relay test takes one reading with the relay off and one with it on, at 10 V on channel 1,
// 300 ms after each change.
int CheckStartOut(ProcedureRun& run) {
    Session& s = run.session;
    if (!WriteRelay(run, false))
        return -1;
    s.StatusText = "Setting Channel #1 out to 10V....";
    if (SetDacOutput(run.gc, kRelayTestVolts, 0) != 0)
        return -1;
    WaitMs(s, kRelayPauseMs);
    double open = 0;
    if (!ReadMeter(run, kVoltMeter, open))
        return -1;
    s.StatusText = "Setting Start Out rel\xE8 to ON....";
    if (!WriteRelay(run, true))
        return -1;
    WaitMs(s, kRelayPauseMs);
    double closed = 0;
    const bool read = ReadMeter(run, kVoltMeter, closed);
    // The relay goes off again whatever the reading gave; a reading's
    // failure stays what the operator reads.
    const std::string reason = s.StatusText;
    if (!WriteRelay(run, false))
        return -1;
    if (!read) {
        s.StatusText = reason;
        return -1;
    }
    // With open 2.5 V and closed 2.4 V the message says "open"; it says "closed" whenever the open
    // reading is below 2 V, whatever the closed reading.
    if (open < kMinOpenVolts || closed > kMaxClosedVolts) {
        s.StatusText = std::string("Error checking the Start Out command, contact always ") +
                       (open < kMinOpenVolts ? "closed" : "open");
        return -1;
    }
    s.StatusText = "Start Out command test completed succesfully";
    return 0;
}

int AoiTestAndReport(AoiRun& run) {
    // The relay step joins the plan only when factory meters are in use; the report step is always
    // added.
    RunPlan plan(run.session);
    plan.Add("D/A outputs test", [&run] { return CheckDacOutputs(run); })
        .Add(run.session.UseFactoryMeters, "Start Out relay test", [&run] { return CheckStartOut(run); })
        .Add("Report", [&run] {
            return FinishReport(run.session, run.record, run.report,
                                AoiReportRequest(run.record, run.session.UseFactoryMeters));
        });
    return plan.Run() == 0 ? 0 : -1;
}

void ValidateAoi(AoiRun& run) {
    Session& s = run.session;
    // Returns without touching the module or the error status when the operator does not confirm.
    if (!AskReady(s, "AOI module",
                  "Please make sure the module is connected\r"
                  "to V Meter PCL 1200 (set for Volt).\r\r"
                  "The special cable that connects to all 4 DAC Out\r"
                  "and to Start Out is required. \r\r"
                  "Please press OK when ready."))
        return;
    s.clock.ProcessEvents();
    if (AoiTestAndReport(run) == 0)
        SetErrorStatus(s, 10);
}

}  // namespace benchcal
