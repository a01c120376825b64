/*
 * Builds the auxiliary families' catalogue entries and serves them from a static table. Each entry
 * ties a family and task to a command word, the Present test and one instantiation of RunAux.
 * RunAux fills a fresh report record, runs the family's procedure with its command set and, for
 * pressure records, hands each channel's points to the figures. Only pressure calibration carries
 * task boxes and task options.
 */
#include "auxiliary/aux_catalogue.h"

#include "auxiliary/CalibValid_AOI.h"
#include "auxiliary/CalibValid_ExtP.h"
#include "auxiliary/CalibValid_ExtT.h"
#include "auxiliary/ExtPressureModule.h"
#include "auxiliary/ExtTempFunctions.h"
#include "auxiliary/GCAOIGlb.h"
#include "core/session.h"
#include "procedures/run_record.h"

#include <type_traits>

namespace benchcal {

namespace {

// A position of these families holds kind 1 when a module answers.
bool Present(int kind) { return kind != 0; }

// The family's run on the request's module, with a record of its own.
template <typename Record, const ChannelCommandSet& (*Commands)(), void (*Procedure)(AuxRun<Record>&),
          bool ValidationOnly>
Outcome RunAux(const ProcedureRequest& request) {
    // The record lives only for this call, so the procedure must finish with its report before
    // RunAux returns.
    Record record;
    record.SerialNumber = request.serial;
    record.Operator = request.session.OperatorName;
    // Narrowed to float because the record keeps its start time that way.
    record.StartTime = static_cast<float>(request.startTime);
    // The module index comes from the request; ValidationOnly is fixed per entry by the template
    // argument.
    AuxRun<Record> run{request.session, request.gc, request.ports, request.book, Commands(), request.index, record,
            request.report, ValidationOnly};
    run.figures = request.figures;
    Procedure(run);
    // Compiled only for pressure records, the one type with Channels; points are drawn only when
    // figures were given and the report fill set Done.
    if constexpr (std::is_same_v<Record, AuxPressureReportRecord>)
        if (run.figures != nullptr && record.Done)
            for (std::size_t c = 0; c < record.Channels.size(); ++c)
                run.figures->Points(AuxPressureChannelSheet(static_cast<int>(c)), record.Channels[c]);
    // Procedure returns nothing, so the outcome is read from the session the procedure worked on.
    return OutcomeOf(request.session);
}

// Seven rules in the order KindBoxRules takes them; the three captions name the pressure channels.
constexpr KindBoxRules kAuxPressureBoxes{kBoxDesign,
                                         BoxCaption("Pressure Channel 1"),
                                         BoxCaption("Pressure Channel 2"),
                                         BoxCaption("Pressure Channel 3"),
                                         kBoxHidden,
                                         kBoxDesign,
                                         kBoxHidden};

// Both arguments are ignored: the pressure module gets the same boxes in every case.
TaskBoxes AuxPressureBoxes(int, bool) { return TaskBoxesForAuxPressure(); }

// Channels 2 and 3 are offsets from kChannel1, so their task codes must follow kChannel1 in
// sequence.
constexpr TaskOption kCalibrationTasks[] = {{"leak", aux_pressure_task::kLeakCheck},
                                            {"ch1", aux_pressure_task::kChannel1},
                                            {"ch2", aux_pressure_task::kChannel1 + 1},
                                            {"ch3", aux_pressure_task::kChannel1 + 2},
                                            {"report", aux_pressure_task::kLinearityReport}};

// Every entry uses Present; only the first has boxes and task options.
constexpr CatalogueEntry kEntries[] = {
    {.family = ModuleFamily::AuxPressure,
     .task = ModuleTask::Calibrate,
     .command = "calibrate",
     .serves = Present,
     .run = RunAux<AuxPressureReportRecord, AuxPressureCommands, CalibrateAuxPressure, false>,
     .boxes = AuxPressureBoxes,
     .taskOptions = kCalibrationTasks},
    {.family = ModuleFamily::AuxPressure,
     .task = ModuleTask::Validate,
     .command = "validate",
     .serves = Present,
     .run = RunAux<AuxPressureReportRecord, AuxPressureCommands, ValidateAuxPressure, true>},
    {.family = ModuleFamily::AuxTemperature,
     .task = ModuleTask::Validate,
     .command = "validate",
     .serves = Present,
     .run = RunAux<AuxTemperatureReportRecord, AuxTemperatureCommands, ValidateAuxTemperature, true>},
    {.family = ModuleFamily::Aoi,
     .task = ModuleTask::Validate,
     .command = "validate",
     .serves = Present,
     .run = RunAux<AoiReportRecord, AoiCommands, ValidateAoi, true>},
};

}  // namespace

// A span over the static array, valid for the program's lifetime.
std::span<const CatalogueEntry> AuxiliaryProcedures() { return kEntries; }

TaskBoxes TaskBoxesForAuxPressure() { return ApplyBoxRules(kAuxPressureBoxes, true); }

}  // namespace benchcal
