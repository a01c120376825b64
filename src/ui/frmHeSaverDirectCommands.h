#pragma once
// Direct commands of the helium-saver inlet, with its saver valve and the jig's N2 valve.
#include "ui/inlet_direct_window.h"

namespace benchcal {

class frmHeSaverDirectCommands : public InletDirectWindow {
    Q_OBJECT
public:
    frmHeSaverDirectCommands(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                         QWidget* parent = nullptr);
};

}  // namespace benchcal
