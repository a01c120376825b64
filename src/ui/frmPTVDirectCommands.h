#pragma once
// Direct commands of the programmed-temperature inlet.
#include "ui/inlet_direct_window.h"

namespace benchcal {

class frmPTVDirectCommands : public InletDirectWindow {
    Q_OBJECT
public:
    frmPTVDirectCommands(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                         QWidget* parent = nullptr);
};

}  // namespace benchcal
