/*
 * Helium-saver inlet window: its behaviour comes from InletDirectWindow, chosen by
 * inlet_kind::kHeSaver, and this constructor only adds the object name.
 */
#include "ui/frmHeSaverDirectCommands.h"

namespace benchcal {

frmHeSaverDirectCommands::frmHeSaverDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                                           LinearTableSource& defaultTables, QWidget* parent)
    : InletDirectWindow(session, gc, ports, defaultTables, inlet_kind::kHeSaver, parent) {
    setObjectName(QStringLiteral("frmHeSaverDirectCommands"));
}

}  // namespace benchcal
