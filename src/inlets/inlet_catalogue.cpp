/*
 * Builds the inlet family's catalogue entries and the task-window box layout of each kind. Each
 * entry pairs a command with a predicate that picks the kinds it serves and with a RunInlet
 * instantiation. RunInlet seeds a report record from the request, wraps the session, instrument,
 * ports, workbook, record and the kind's profile in an InletRun, and runs the procedure. It then
 * copies the report points into the figures and turns the session's final state into the outcome.
 * TaskBoxesForInlet picks one of three box-rule sets and lets ApplyBoxRules resolve it for factory
 * or bench meters.
 */
#include "inlets/inlet_catalogue.h"

#include <array>
#include <utility>
#include <vector>

#include "core/session.h"
#include "inlets/calibration.h"
#include "inlets/heater_offset.h"
#include "inlets/validation.h"

namespace benchcal {

namespace {

// True for the four inlet kinds; Calibrate and Validate are offered for these and for no other
// kind.
bool AnyInlet(int kind) {
    return kind == inlet_kind::kSsl || kind == inlet_kind::kPtv || kind == inlet_kind::kHeSaver ||
           kind == inlet_kind::kGsv;
}

// Only SSL and PTV get the temperature-offset entry; He-Saver and GSV share the SSL-type family
// but are left out here.
bool HasHeaterOffset(int kind) { return kind == inlet_kind::kSsl || kind == inlet_kind::kPtv; }

// The points of each report section, when the run made a report.
void NoteReportPoints(const workbook::InletReportRecord& record, RunFigures* figures) {
    // Nothing is noted when there is no figures sink, or when the procedure stopped before a
    // report was made.
    if (figures == nullptr || !record.ReportMade)
        return;
    figures->Points("pressure", record.Pressure);
    figures->Points("split", record.Split);
    figures->Points("purge", record.Purge);
}

template <void (*Procedure)(InletRun&), bool ValidationOnly = false>
Outcome RunInlet(const ProcedureRequest& request) {
    // The record lives in this call's frame, so the run and any report delivered during Procedure
    // use it only until RunInlet returns.
    workbook::InletReportRecord record;
    record.SerialNumber = request.serial;
    record.Operator = request.session.OperatorName;
    record.StartTime = static_cast<float>(request.startTime);
    // request.index becomes the run's side, which PositionText turns into the front or back
    // injector.
    InletRun run{request.session, request.gc,     request.ports,        request.book, record,
                 request.report,  ProfileOf(request.kind), request.index, ValidationOnly};
    run.figures = request.figures;
    Procedure(run);
    NoteReportPoints(record, request.figures);
    return OutcomeOf(request.session);
}

constexpr KindBoxRules kSslBoxes{kBoxDesign,
                                 BoxCaption("Pressure Calibration"),
                                 BoxCaption("Split Flow Calibration"),
                                 BoxCaption("Purge Flow Calibration"),
                                 kBoxHidden,
                                 kBoxDesign,
                                 kBoxDesign};
constexpr KindBoxRules kPtvBoxes{kBoxDesign,
                                 BoxCaption("Pressure Calibration"),
                                 BoxCaption("Split Flow Calibration"),
                                 BoxCaption("Purge Flow Calibration"),
                                 FactoryBoxCaption("Temperature Calibration"),
                                 kBoxDesign,
                                 kBoxDesign};
// GSV has no purge, so its purge box is hidden along with the temperature box.
constexpr KindBoxRules kGsvBoxes{kBoxDesign, BoxCaption("Pressure Calibration"), BoxCaption("Split Flow Calibration"),
                                 kBoxHidden, kBoxHidden, kBoxDesign, kBoxDesign};

constexpr TaskOption kCalibrationTasks[] = {{"leak", inlet_task::kLeakCheck},
                                            {"ch1", inlet_task::kPressure},
                                            {"ch2", inlet_task::kSplit},
                                            {"ch3", inlet_task::kPurge},
                                            {"ch4", inlet_task::kTemperatureCalibration},
                                            {"report", inlet_task::kLinearityReport},
                                            {"temperature", inlet_task::kVerifyTemperature}};

constexpr CatalogueEntry kEntries[] = {
    {.family = ModuleFamily::Inlet,
     .task = ModuleTask::Calibrate,
     .command = "calibrate",
     .serves = AnyInlet,
     .run = RunInlet<CalibrateInlet>,
     .boxes = TaskBoxesForInlet,
     .taskOptions = kCalibrationTasks},
    {.family = ModuleFamily::Inlet,
     .task = ModuleTask::Validate,
     .command = "validate",
     .serves = AnyInlet,
     .run = RunInlet<ValidateInlet, true>},
    {.family = ModuleFamily::Inlet,
     .task = ModuleTask::TemperatureOffset,
     .command = "offset",
     .serves = HasHeaterOffset,
     .run = RunInlet<CalibrateHeaterOffset>},
};

}  // namespace

std::span<const CatalogueEntry> InletProcedures() { return kEntries; }

TaskBoxes TaskBoxesForInlet(int kind, bool factory) {
    switch (kind) {
    // Any other kind, He-Saver included, gets the SSL boxes.
    case inlet_kind::kPtv: return ApplyBoxRules(kPtvBoxes, factory);
    case inlet_kind::kGsv: return ApplyBoxRules(kGsvBoxes, factory);
    default: return ApplyBoxRules(kSslBoxes, factory);
    }
}

}  // namespace benchcal
