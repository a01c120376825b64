/*
 * The programmed-temperature inlet's direct-command window is InletDirectWindow set to
 * inlet_kind::kPtv, with only its object name set here.
 */
#include "ui/frmPTVDirectCommands.h"

namespace benchcal {

frmPTVDirectCommands::frmPTVDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                                           LinearTableSource& defaultTables, QWidget* parent)
    : InletDirectWindow(session, gc, ports, defaultTables, inlet_kind::kPtv, parent) {
    setObjectName(QStringLiteral("frmPTVDirectCommands"));
}

}  // namespace benchcal
