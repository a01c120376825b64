/*
 * Opens the direct window of the analog output interface, and registers with the module procedures
 * the Manual task of three module families: auxiliary pressure, auxiliary temperature and the
 * interface itself. Each task opens its own direct window modally.
 */
#include "ui/frmAOIDirectCommands.h"

#include "auxiliary/aux_direct_commands.h"
#include "modules/modules_available.h"
#include "ui/frmAuxPDirectCommands.h"
#include "ui/frmAuxTDirectCommands.h"
#include "ui/gui_operator.h"

namespace benchcal {

frmAOIDirectCommands::frmAOIDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                                           LinearTableSource& defaultTables, QWidget* parent)
    : DirectWindow(session, gc, ports, defaultTables, AoiDirectLayout(), 0, parent) {
    setObjectName(QStringLiteral("frmAOIDirectCommands"));
}

// Each lambda captures session, ports and defaultTables by reference, so those objects must
// outlive procedures. It captures gc by value and calls it on every run, so when gc returns null
// the task does nothing.
void AddAuxiliaryDirectCommands(ModuleProcedures& procedures, Session& session, std::function<Instrument*()> gc,
                                MeterPorts& ports, LinearTableSource& defaultTables) {
    procedures.Add(ModuleFamily::AuxPressure, ModuleTask::Manual, [&, gc](const ModuleSelection& selection) {
        if (Instrument* instrument = gc()) {
            // exec blocks until the window closes, and the window lives on the stack only for that
            // call.
            frmAuxPDirectCommands window(session, *instrument, ports, defaultTables, selection.index, DialogParent());
            window.exec();
        }
    });
    procedures.Add(ModuleFamily::AuxTemperature, ModuleTask::Manual, [&, gc](const ModuleSelection& selection) {
        if (Instrument* instrument = gc()) {
            frmAuxTDirectCommands window(session, *instrument, ports, defaultTables, selection.index, DialogParent());
            window.exec();
        }
    });
    // The selection is ignored because this window takes no module index.
    procedures.Add(ModuleFamily::Aoi, ModuleTask::Manual, [&, gc](const ModuleSelection&) {
        if (Instrument* instrument = gc()) {
            frmAOIDirectCommands window(session, *instrument, ports, defaultTables, DialogParent());
            window.exec();
        }
    });
}

}  // namespace benchcal
