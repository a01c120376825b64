#pragma once
// What an auxiliary module's procedure works with: the kit's run (the
// module index where other families have the side), the family's report
// record and where the report goes.
#include <string>

#include "auxiliary/aux_reports.h"
#include "procedures/procedure_run.h"
#include "procedures/report_sink.h"

namespace benchcal {

template <typename Record>
struct AuxRun : ProcedureRun {
    AuxRun(Session& session, Instrument& gc, MeterPorts& ports, workbook::frmExcelGasTables& book,
           const ChannelCommandSet& commands, int index, Record& record, ReportSink& report,
           bool validationOnly = false)
        : ProcedureRun{session, gc, ports, book, commands, index},
          record(record),
          report(report),
          validationOnly(validationOnly) {}

    Record& record;
    ReportSink& report;
    bool validationOnly = false;  // started by "Validate..."
};

using AuxPressureRun = AuxRun<AuxPressureReportRecord>;
using AuxTemperatureRun = AuxRun<AuxTemperatureReportRecord>;
using AoiRun = AuxRun<AoiReportRecord>;

// The message dialog that calls the operator back to the bench before a
// test: false, with "Cancell pressed by the user.", when cancelled.
bool AskReady(Session& session, const char* title, const std::string& text);

// The record's date, operator and end time once the checks are done, then
// the report; 0 when it was saved.
int FinishReport(Session& session, ModuleReportRecord& record, ReportSink& sink, const ReportRequest& request);

}  // namespace benchcal
