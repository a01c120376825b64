#pragma once
// Direct commands of the split/splitless inlet.
#include "ui/inlet_direct_window.h"

namespace benchcal {

class frmSSLDirectCommands : public InletDirectWindow {
    Q_OBJECT
public:
    frmSSLDirectCommands(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                         QWidget* parent = nullptr);
};

}  // namespace benchcal
