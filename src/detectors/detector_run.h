#pragma once
// What every detector procedure works with: the session, the module, the
// bench ports, the gas set-point workbook, the run's report record and
// where the report goes, and the kind's profile (its channels, sheets,
// texts, limits and tasks). One run serves one task on one position, and
// starts from a fresh record.
#include <string>

#include "detectors/detector_commands.h"
#include "procedures/procedure_run.h"
#include "procedures/report_sink.h"
#include "workbook/detector_report.h"

namespace benchcal {

struct DetectorProfile;

// "Front Det" or "Back Det".
std::string DetectorSideText(int side);

struct DetectorRun : ProcedureRun {
    DetectorRun(Session& session, Instrument& gc, MeterPorts& ports, workbook::frmExcelGasTables& book,
                ReportSink& report, const DetectorProfile& profile, int kind, int side, bool validationOnly = false)
        : ProcedureRun{session, gc, ports, book, *DetectorCommandSet(kind), side},
          report(report),
          profile(profile),
          kind(kind),
          validationOnly(validationOnly) {}

    workbook::DetectorReportRecord record;
    ReportSink& report;
    const DetectorProfile& profile;
    int kind;
    bool validationOnly = false;
};

}  // namespace benchcal
