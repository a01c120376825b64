/*
 * Opens the direct window of an auxiliary temperature module with the temperature layout. Any
 * nonzero index, 2 and -1 included, maps to module 1.
 */
#include "ui/frmAuxTDirectCommands.h"

#include "auxiliary/aux_direct_commands.h"

namespace benchcal {

frmAuxTDirectCommands::frmAuxTDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                                             LinearTableSource& defaultTables, int index, QWidget* parent)
    : DirectWindow(session, gc, ports, defaultTables, AuxTemperatureDirectLayout(), index != 0 ? 1 : 0, parent) {
    setObjectName(QStringLiteral("frmAuxTDirectCommands"));
}

}  // namespace benchcal
