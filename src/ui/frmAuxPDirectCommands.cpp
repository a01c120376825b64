/*
 * Opens the direct window of an auxiliary pressure module with the pressure layout. Only index 1
 * selects module 1; any other index, such as 2 or -1, maps to module 0.
 */
#include "ui/frmAuxPDirectCommands.h"

#include "auxiliary/aux_direct_commands.h"

namespace benchcal {

frmAuxPDirectCommands::frmAuxPDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                                             LinearTableSource& defaultTables, int index, QWidget* parent)
    : DirectWindow(session, gc, ports, defaultTables, AuxPressureDirectLayout(), index == 1 ? 1 : 0, parent) {
    setObjectName(QStringLiteral("frmAuxPDirectCommands"));
}

}  // namespace benchcal
