#pragma once
// What every inlet procedure works with: the session, the module, the bench
// ports, the gas set-point workbook, the report record and where the report
// goes, and the kind's profile (its texts, limits and sequences). One run
// serves one task on one position.
#include <string>
#include <vector>

#include "inlets/GCInjGlb.h"
#include "procedures/procedure_run.h"
#include "procedures/report_sink.h"
#include "procedures/run_record.h"
#include "procedures/steps.h"
#include "workbook/inlet_report.h"

namespace benchcal {

// What tells one inlet kind from another in the procedures.
struct InletProfile {
    int kind;
    InletFamily family;
    const char* word;               // "SSL", "PTV", "He-Saver", "GSV" in texts
    std::vector<PromptText> preparation;  // shown before the gas tasks, in order
    double manifoldMax[3];          // pressure, split, purge calibrations (°C)
    bool hasPurge;
    int splitSheet;                 // gas workbook selector of the split channel
    double leakStartSplit;          // split flow while the leak check pressurises
    double leakMinPressure;         // kPa the leak check must reach
    double tightnessLimit;          // kPa the sealed inlet may lose in 90 s
    double splitValidationTolerance;
    double purgeValidationTolerance;
    int heaterOffsetWindow;         // samples of the offset calibration wait
    double heaterOffsetTolerance;
};

const InletProfile& ProfileOf(int kind);

// "Front Inj" or "Back Inj".
std::string PositionText(int side);

struct InletRun : ProcedureRun {
    InletRun(Session& session, Instrument& gc, MeterPorts& ports, workbook::frmExcelGasTables& book,
             workbook::InletReportRecord& record, ReportSink& report, const InletProfile& profile, int side,
             bool validationOnly = false)
        : ProcedureRun{session, gc, ports, book, InletCommandSet(profile.family), side},
          record(record),
          report(report),
          profile(profile),
          validationOnly(validationOnly) {}

    workbook::InletReportRecord& record;
    ReportSink& report;
    const InletProfile& profile;
    bool validationOnly = false;
};

}  // namespace benchcal
