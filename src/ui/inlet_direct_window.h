#pragma once
// The four inlet direct-command windows: the direct window built from the
// layout of the inlet kind, for the position in CurrentSide.
#include "ui/direct_window.h"

#include <functional>

namespace benchcal {

class ModuleProcedures;

class InletDirectWindow : public DirectWindow {
    Q_OBJECT
public:
    // Commands address session.CurrentSide.
    InletDirectWindow(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                      int kind, QWidget* parent = nullptr);
};

// Shows the direct-command window of the inlet kind modally, for the
// position in session.CurrentSide.
void ShowInletDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                             LinearTableSource& defaultTables, int kind, QWidget* parent);

// The inlets' "Manual on/off" of the modules window: the window of the
// position's kind. gc gives the instrument once it is connected.
void AddInletDirectCommands(ModuleProcedures& procedures, Session& session, std::function<Instrument*()> gc,
                            MeterPorts& ports, LinearTableSource& defaultTables);

}  // namespace benchcal
