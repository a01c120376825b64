/*
 * Registers the inlet procedures with the modules window and supplies the report window they end
 * in. Each registered run asks for the instrument at run time and fills a report record from the
 * selection and the session. It then hands an InletRun to the calibration, validation or
 * heater-offset routine. Reports arrive through InletReportWindow::Deliver, which shows the kind's
 * frmReport modally.
 */
#include "ui/inlet_procedure_commands.h"

#include "core/session.h"
#include "inlets/calibration.h"
#include "inlets/heater_offset.h"
#include "inlets/validation.h"
#include "ui/frmReport.h"
#include "ui/gui_operator.h"

namespace benchcal {

namespace {

enum class InletTask { Calibrate, Validate, Offset };

bool AnyInlet(int kind) {
    return kind == inlet_kind::kSsl || kind == inlet_kind::kPtv || kind == inlet_kind::kHeSaver ||
           kind == inlet_kind::kGsv;
}

// Only SSL and PTV are offered the heater temperature offset.
bool HasHeaterOffset(int kind) { return kind == inlet_kind::kSsl || kind == inlet_kind::kPtv; }

ModuleProcedures::Run Procedure(InletTask task, Session& session, std::function<Instrument*()> gc, MeterPorts& ports,
                                workbook::frmExcelGasTables& book) {
    // session, ports and book are captured by reference, and a null instrument makes the run do
    // nothing.
    return [task, &session, gc = std::move(gc), &ports, &book](const ModuleSelection& selection) {
        Instrument* instrument = gc();
        if (instrument == nullptr)
            return;
        workbook::InletReportRecord record;
        record.SerialNumber = selection.serial;
        record.Operator = session.OperatorName;
        // The selection's start time is narrowed to float for the record.
        record.StartTime = static_cast<float>(selection.startTime);
        InletReportWindow report(session);
        // The last field is true only for Validate.
        InletRun run{session, *instrument, ports, book, record, report, ProfileOf(selection.kind), selection.index,
                     task == InletTask::Validate};
        switch (task) {
        case InletTask::Calibrate: CalibrateInlet(run); break;
        case InletTask::Validate: ValidateInlet(run); break;
        case InletTask::Offset: CalibrateHeaterOffset(run); break;
        }
    };
}

}  // namespace

// Returns -1 when the kind has no report window, and otherwise the save result of
// SetInjReportTableValues. The window is shown even when saving failed, and a nonzero result also
// sets the status text naming the .xls file.
int InletReportWindow::Deliver(int kind, workbook::InletReportRecord& record, bool validationOnly) {
    const ReportKind* window = InletReportKindFor(kind);
    if (window == nullptr)
        return -1;
    frmReport report(session_, *window, DialogParent());
    const int saved = report.SetInjReportTableValues(record, validationOnly);
    report.exec();
    if (saved != 0)
        session_.StatusText = "Unable to write Report excel file: " + record.SerialNumber + ".xls";
    return saved;
}

void AddInletProcedures(ModuleProcedures& procedures, Session& session, std::function<Instrument*()> gc,
                        MeterPorts& ports, workbook::frmExcelGasTables& book) {
    procedures.Add(ModuleFamily::Inlet, ModuleTask::Calibrate,
                   Procedure(InletTask::Calibrate, session, gc, ports, book), AnyInlet);
    procedures.Add(ModuleFamily::Inlet, ModuleTask::Validate, Procedure(InletTask::Validate, session, gc, ports, book),
                   AnyInlet);
    procedures.Add(ModuleFamily::Inlet, ModuleTask::TemperatureOffset,
                   Procedure(InletTask::Offset, session, std::move(gc), ports, book), HasHeaterOffset);
}

}  // namespace benchcal
