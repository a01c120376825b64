#pragma once
// The detector positions' "Manual on/off" and "Show A/D" of the modules
// window: the direct-command window of the position's kind, built from the
// kind's layout, and the A/D frequency monitor.
#include <functional>

class QWidget;

namespace benchcal {

struct Session;
class Instrument;
class MeterPorts;
class LinearTableSource;
class ModuleProcedures;

// Shows the direct-command window of the detector kind modally, for the
// position in session.CurrentSide; nothing for a kind without one.
void ShowDetectorDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                                LinearTableSource& defaultTables, int kind, QWidget* parent);

// Registers both for every detector kind that has them. gc gives the
// instrument once it is connected. The monitor keeps F0 and its check per
// position for the run.
void AddDetectorWindows(ModuleProcedures& procedures, Session& session, std::function<Instrument*()> gc,
                        MeterPorts& ports, LinearTableSource& defaultTables);

}  // namespace benchcal
