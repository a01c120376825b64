/*
 * Gas sampling valve inlet window: its behaviour comes from InletDirectWindow, chosen by
 * inlet_kind::kGsv, and this constructor only adds the object name.
 */
#include "ui/frmGSVDirectCommands.h"

namespace benchcal {

frmGSVDirectCommands::frmGSVDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                                           LinearTableSource& defaultTables, QWidget* parent)
    : InletDirectWindow(session, gc, ports, defaultTables, inlet_kind::kGsv, parent) {
    setObjectName(QStringLiteral("frmGSVDirectCommands"));
}

}  // namespace benchcal
