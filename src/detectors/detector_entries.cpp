/*
 * Runs a detector kind's calibration or validation as a RunPlan whose steps are chosen from the
 * session's ticked boxes and the kind's DetectorProfile. Before a calibration's plan, Prepared
 * shows the profile's prompts, resets the current source for an A/D fitting and applies the kind's
 * preparation writes. Steps are added in a fixed order, and both entries can end with
 * LinearityAndReport, which fills the record's date, operator and end time and delivers the
 * report. Error status 10 is set only when the plan returns 0.
 */
#include "detectors/detector_entries.h"

#include <QDate>

#include "bench/current_source.h"
#include "bench/flow_meter.h"
#include "core/config.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "detectors/detector_profile.h"
#include "detectors/detector_report_request.h"
#include "detectors/detector_temperature.h"
#include "detectors/detector_validation.h"
#include "detectors/gas_calibration.h"
#include "procedures/run_plan.h"

namespace benchcal {

namespace {

using namespace detector_task;

// box is a detector_task index or a gas channel's slot (1 to 3).
bool Ticked(const Session& s, int box) { return s.TaskSelection[static_cast<std::size_t>(box)]; }

// False for a kind without gas channels.
bool AnyGasTicked(const DetectorRun& run) {
    for (const GasChannelProfile& gas : run.profile.gases)
        if (Ticked(run.session, gas.slot)) return true;
    return false;
}

// A kind that has nothing but its heater to check without the bench makes
// no report then.
bool ReportsWithoutBench(const DetectorProfile& profile) { return profile.fieldValidationNotice.empty(); }

// The kind's writes before the tasks; the FID's PID parameters are those
// of the parameter file.
Writes PreparationWrites(const DetectorRun& run) {
    const Session& s = run.session;
    Writes writes = run.profile.preparation;
    // Outside factory mode only the always-written rows go out.
    if (!s.FactoryMode) return writes;
    const FidPropParams pid = ReadFidPropParams(s);
    // Taken by value, so replacing a sentinel leaves the profile's row unchanged.
    for (ModuleWrite write : run.profile.factoryPreparation) {
        // Only the two kPidFromFile sentinels are replaced, by the file's h2 and n2 values; every
        // other value is written as it stands.
        if (write.value == kPidFromFileH2) write.value = pid.h2;
        if (write.value == kPidFromFileN2) write.value = pid.n2;
        writes.push_back(write);
    }
    return writes;
}

// The messages before the tasks, the source's reset and the kind's own
// writes; false (with the reason) when the run must not start.
bool Prepared(DetectorRun& run, bool adFitting) {
    Session& s = run.session;
    // The record's StartTime becomes the clock's seconds of day at this point.
    if (run.profile.retakeStartTime) {
        s.StatusText = "....initializing";
        run.record.StartTime = static_cast<float>(s.clock.SecondsOfDay());
    }
    // The sealing prompt is shown when any task using the gas paths is ticked: the leak check, a
    // gas channel or the report.
    const bool sealed = Ticked(s, kLeakCheck) || AnyGasTicked(run) || Ticked(s, kLinearityReport);
    // A sealing prompt without a title is skipped; a declined prompt stops the run before any
    // write reaches the module.
    if (sealed && run.profile.sealing.title != nullptr && !AskPrompts(s, {run.profile.sealing})) return false;
    if (adFitting && run.profile.signalInput.title != nullptr) {
        if (!AskPrompts(s, {run.profile.signalInput})) return false;
        // A failed source reset sets error status 5 and the run does not start.
        if (!ResetSource(s, run.ports)) {
            SetErrorStatus(s, 5);
            return false;
        }
    }
    return Apply(run, PreparationWrites(run));
}

// The task window's caption of a box, as the step's name.
std::string BoxCaption(const DetectorRun& run, int box) {
    return ApplyBoxRules(run.profile.boxes, run.session.UseFactoryMeters)[static_cast<std::size_t>(box)].caption;
}

}  // namespace

int LinearityAndReport(DetectorRun& run) {
    Session& s = run.session;
    // The first channel whose linearity check fails returns -1 before the signal check and the
    // report.
    for (const GasChannelProfile& gas : run.profile.gases)
        if (CheckGasLinearity(run, gas) != 0) return -1;
    const DetectorStep signal = run.profile.signalValidation;
    if (s.UseFactoryMeters && signal != nullptr && signal(run) != 0) return -1;
    run.record.Date = FormatDate(QDate::currentDate(), "mmmm dd, yyyy");
    run.record.Operator = s.OperatorName;
    run.record.EndTime = static_cast<float>(s.clock.SecondsOfDay());
    // Any nonzero result from Deliver becomes -1.
    return run.report.Deliver(DetectorReportRequest(s, run.kind, run.record, run.validationOnly)) == 0 ? 0 : -1;
}

void CalibrateDetector(DetectorRun& run) {
    Session& s = run.session;
    const bool anyGas = AnyGasTicked(run);
    const bool adFitting = Ticked(s, kAdFitting) && run.profile.signalCalibration != nullptr;
    // Without factory meters the report runs only for a kind with no fieldValidationNotice.
    const bool report = Ticked(s, kLinearityReport) && (s.UseFactoryMeters || ReportsWithoutBench(run.profile));
    // A refused prompt or failed preparation write returns here, so no step of the plan runs.
    if (!Prepared(run, adFitting)) return;
    RunPlan plan(s);
    plan.Add(Ticked(s, kVerifyTemperature), "Temperature control check", [&] { return CheckTemperatureControl(run); })
        .Add(Ticked(s, kLeakCheck), "Valves leak check", [&] { return CheckValvesLeak(run); })
        .Add(anyGas, "Flow meter zero check", [&] { return CheckFlowZero(s, run.ports); });
    // Each lambda holds a reference into the profile's gases, which outlive plan.Run.
    for (const GasChannelProfile& gas : run.profile.gases)
        plan.Add(Ticked(s, gas.slot), BoxCaption(run, gas.slot),
                 [&run, &gas] { return CalibrateGasChannel(run, gas); });
    // The file is written as soon as the tables are in the module: a later
    // task that fails must not lose the record of what was uploaded.
    plan.Add(anyGas, "Calibration table file",
             [&] {
                 return SaveCalibrationFile(run, run.profile.calibrationFileSheet, run.record.SerialNumber) ? 0 : -1;
             })
        .Add(!run.profile.afterGasCalibration.empty(), "Module settings",
             [&] { return Apply(run, run.profile.afterGasCalibration) ? 0 : -1; })
        .Add(adFitting, BoxCaption(run, kAdFitting),
             [&] {
                 // Cleared before the fitting, so a value from before this run is not carried into
                 // the record when the fitting fails.
                 run.record.AdValid = false;
                 return run.profile.signalCalibration(run);
             })
        .Add(report, "Linearity check and report", [&] { return LinearityAndReport(run); });
    if (plan.Run() == 0) SetErrorStatus(s, 10);
}

void ValidateDetector(DetectorRun& run) {
    Session& s = run.session;
    // Without factory meters, a kind with a notice shows it, and then only the temperature check
    // is added.
    const bool report = s.UseFactoryMeters || ReportsWithoutBench(run.profile);
    if (!report) s.op.Ask({run.profile.fieldValidationNotice, s.ModeTitle, Buttons::Ok, Icon::Information});
    RunPlan plan(s);
    // This step has no condition, so every validation checks temperature control.
    plan.Add("Temperature control check", [&] { return CheckTemperatureControl(run); })
        .Add(s.UseFactoryMeters && !run.profile.gases.empty(), "Valves leak check",
             [&] { return CheckValvesLeak(run); })
        .Add(report, "Linearity check and report", [&] { return LinearityAndReport(run); });
    if (plan.Run() == 0) SetErrorStatus(s, 10);
}

}  // namespace benchcal
