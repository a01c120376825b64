#include "ui/inlet_direct_window.h"

#include "core/session.h"
#include "modules/modules_available.h"
#include "ui/frmGSVDirectCommands.h"
#include "ui/frmHeSaverDirectCommands.h"
#include "ui/frmPTVDirectCommands.h"
#include "ui/frmSSLDirectCommands.h"
#include "ui/gui_operator.h"

namespace benchcal {

InletDirectWindow::InletDirectWindow(Session& session, Instrument& gc, MeterPorts& ports,
                                     LinearTableSource& defaultTables, int kind, QWidget* parent)
    : DirectWindow(session, gc, ports, defaultTables, DirectLayoutFor(kind), session.CurrentSide, parent) {}

void ShowInletDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                             LinearTableSource& defaultTables, int kind, QWidget* parent) {
    std::unique_ptr<InletDirectWindow> window;
    switch (kind) {
    case inlet_kind::kPtv:
        window = std::make_unique<frmPTVDirectCommands>(session, gc, ports, defaultTables, parent);
        break;
    case inlet_kind::kGsv:
        window = std::make_unique<frmGSVDirectCommands>(session, gc, ports, defaultTables, parent);
        break;
    case inlet_kind::kHeSaver:
        window = std::make_unique<frmHeSaverDirectCommands>(session, gc, ports, defaultTables, parent);
        break;
    default:
        window = std::make_unique<frmSSLDirectCommands>(session, gc, ports, defaultTables, parent);
        break;
    }
    window->exec();
}

void AddInletDirectCommands(ModuleProcedures& procedures, Session& session, std::function<Instrument*()> gc,
                            MeterPorts& ports, LinearTableSource& defaultTables) {
    procedures.Add(ModuleFamily::Inlet, ModuleTask::Manual,
                   [&session, gc = std::move(gc), &ports, &defaultTables](const ModuleSelection& selection) {
                       if (Instrument* instrument = gc())
                           ShowInletDirectCommands(session, *instrument, ports, defaultTables, selection.kind,
                                                   DialogParent());
                   });
}

}  // namespace benchcal
