#pragma once
// Direct commands of an auxiliary temperature module, with its curve
// buttons.
#include "ui/direct_window.h"

namespace benchcal {

class frmAuxTDirectCommands : public DirectWindow {
    Q_OBJECT
public:
    // Commands address module index 1 when index is nonzero, else index 0.
    frmAuxTDirectCommands(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                          int index, QWidget* parent = nullptr);
};

}  // namespace benchcal
