#pragma once
// The inlet procedures as the modules window starts them: "Calibrate...",
// "Validate..." and the heater temperature offset of an inlet position. A
// linearity check ends in the kind's report window, shown modally.
#include <functional>

#include "inlets/inlet_run.h"
#include "modules/modules_available.h"

namespace benchcal {

class MeterPorts;
class Instrument;

namespace workbook {
class frmExcelGasTables;
}

// The report window of the kind: filled, saved under the serial number,
// then shown until the operator closes it.
class InletReportWindow : public InletReportSink {
public:
    explicit InletReportWindow(Session& session) : session_(session) {}
    int Deliver(int kind, workbook::InletReportRecord& record, bool validationOnly) override;

private:
    Session& session_;
};

// Registers Calibrate and Validate for every inlet kind and the
// temperature offset for SSL and PTV.
void AddInletProcedures(ModuleProcedures& procedures, Session& session, std::function<Instrument*()> gc,
                        MeterPorts& ports, workbook::frmExcelGasTables& book);

}  // namespace benchcal
