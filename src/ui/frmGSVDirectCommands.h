#pragma once
// Direct commands of the gas sampling valve inlet, with its sampling valve.
#include "ui/inlet_direct_window.h"

namespace benchcal {

class frmGSVDirectCommands : public InletDirectWindow {
    Q_OBJECT
public:
    frmGSVDirectCommands(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                         QWidget* parent = nullptr);
};

}  // namespace benchcal
