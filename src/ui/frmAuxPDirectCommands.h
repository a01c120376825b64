#pragma once
// Direct commands of an auxiliary pressure module.
#include "ui/direct_window.h"

namespace benchcal {

class frmAuxPDirectCommands : public DirectWindow {
    Q_OBJECT
public:
    // Commands address module index 1 when index is 1, else index 0.
    frmAuxPDirectCommands(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                          int index, QWidget* parent = nullptr);
};

}  // namespace benchcal
