#pragma once
// Direct commands of the analog output interface, with the Start Out check.
#include "ui/direct_window.h"

#include <functional>

namespace benchcal {

class ModuleProcedures;

class frmAOIDirectCommands : public DirectWindow {
    Q_OBJECT
public:
    frmAOIDirectCommands(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                         QWidget* parent = nullptr);
};

// The auxiliary modules' and the interface's "Manual on/off" of the modules
// window: each position's direct window, modal, for its module index. gc
// gives the instrument once it is connected.
void AddAuxiliaryDirectCommands(ModuleProcedures& procedures, Session& session, std::function<Instrument*()> gc,
                                MeterPorts& ports, LinearTableSource& defaultTables);

}  // namespace benchcal
