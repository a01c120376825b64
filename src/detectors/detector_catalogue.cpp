/*
 * Offers the detector procedures to the catalogue: calibration, validation and heater offset
 * calibration. Each entry's serves predicate decides from the kind's DetectorProfile whether the
 * entry applies. Its run function, an instance of RunDetector, builds a fresh DetectorRun from the
 * request, runs the procedure on it and then hands the report's points to the run's figures.
 */
#include "detectors/detector_catalogue.h"

#include "core/session.h"
#include "detectors/detector_entries.h"
#include "detectors/detector_profile.h"
#include "detectors/detector_temperature.h"
#include "procedures/run_record.h"
#include "workbook/gas_tables.h"

namespace benchcal {

namespace {

bool HasProcedures(int kind) { return DetectorProfileOf(kind) != nullptr; }

bool HasOffsetCalibration(int kind) {
    const DetectorProfile* profile = DetectorProfileOf(kind);
    // Offset calibration needs a profile with at least one heater offset zone.
    return profile != nullptr && !profile->heater.offsetZones.empty();
}

// The points of each gas section and of the signal converter, when the run
// made its report.
void NoteReportPoints(const DetectorRun& run) {
    const workbook::DetectorReportRecord& record = run.record;
    // Nothing is noted without figures, or when the procedure made no report.
    if (run.figures == nullptr || !record.ReportMade) return;
    for (const GasChannelProfile& gas : run.profile.gases)
        run.figures->Points(workbook::GasSheetFor(gas.sheet)->name, record.Gas[static_cast<std::size_t>(gas.slot - 1)]);
    const AdProfile& ad = run.profile.ad;
    if (!(ad.fitting || ad.voltage) || !record.AdValid) return;
    // The source is the reference: what it fed, in the level's unit.
    std::vector<RunFigures::Point> points;
    // Points whose set value is 0 are left out. Each kept point holds the set value, the measured
    // level and the set value scaled to the level's unit by levelPerSet.
    for (std::size_t p = 0; p < record.Ad.Set.size(); ++p)
        if (record.Ad.Set[p] != 0)
            points.push_back({record.Ad.Set[p], record.Ad.Level[p],
                              static_cast<float>(record.Ad.Set[p] * ad.levelPerSet)});
    run.figures->Points("signal", points);
}

// Each run starts from a fresh record: nothing of an earlier run, another
// detector or another kind reaches its report.
template <void (*Procedure)(DetectorRun&), bool ValidationOnly = false>
Outcome RunDetector(const ProcedureRequest& request) {
    // The profile is dereferenced without a check. Each entry below pairs RunDetector with a
    // serves predicate that needs a profile, and ValidationOnly comes from the template argument.
    DetectorRun run{request.session, request.gc,   request.ports,   request.book, request.report,
                    *DetectorProfileOf(request.kind), request.kind, request.index, ValidationOnly};
    run.record.SerialNumber = request.serial;
    run.record.Operator = request.session.OperatorName;
    run.record.StartTime = static_cast<float>(request.startTime);
    run.figures = request.figures;
    Procedure(run);
    // Points are noted after the procedure, from the record it filled; the outcome is then taken
    // from the session.
    NoteReportPoints(run);
    return OutcomeOf(request.session);
}

// The three gas options are consecutive task numbers starting at kGasSlot1.
constexpr TaskOption kCalibrationTasks[] = {{"leak", detector_task::kLeakCheck},
                                            {"ch1", detector_task::kGasSlot1},
                                            {"ch2", detector_task::kGasSlot1 + 1},
                                            {"ch3", detector_task::kGasSlot1 + 2},
                                            {"ad", detector_task::kAdFitting},
                                            {"report", detector_task::kLinearityReport},
                                            {"temperature", detector_task::kVerifyTemperature}};

constexpr CatalogueEntry kEntries[] = {
    {.family = ModuleFamily::Detector,
     .task = ModuleTask::Calibrate,
     .command = "calibrate",
     .serves = HasProcedures,
     .run = RunDetector<CalibrateDetector>,
     .boxes = DetectorTaskBoxes,
     .taskOptions = kCalibrationTasks},
    {.family = ModuleFamily::Detector,
     .task = ModuleTask::Validate,
     .command = "validate",
     .serves = HasProcedures,
     .run = RunDetector<ValidateDetector, true>},
    {.family = ModuleFamily::Detector,
     .task = ModuleTask::TemperatureOffset,
     .command = "offset",
     .serves = HasOffsetCalibration,
     .run = RunDetector<CalibrateTemperatureOffset>},
};

}  // namespace

std::span<const CatalogueEntry> DetectorProcedures() { return kEntries; }

TaskBoxes DetectorTaskBoxes(int kind, bool factory) {
    const DetectorProfile* profile = DetectorProfileOf(kind);
    // A kind without a profile gets the default box rules.
    return ApplyBoxRules(profile != nullptr ? profile->boxes : KindBoxRules{}, factory);
}

}  // namespace benchcal
