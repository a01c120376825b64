/*
 * Split/splitless direct commands: the shared inlet direct-command window, set to the SSL inlet
 * kind under its own object name.
 */
#include "ui/frmSSLDirectCommands.h"

namespace benchcal {

frmSSLDirectCommands::frmSSLDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                                           LinearTableSource& defaultTables, QWidget* parent)
    : InletDirectWindow(session, gc, ports, defaultTables, inlet_kind::kSsl, parent) {
    setObjectName(QStringLiteral("frmSSLDirectCommands"));
}

}  // namespace benchcal
