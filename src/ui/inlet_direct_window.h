#pragma once
// The shape the four inlet direct-command windows share: the value buttons
// of each channel, the jig's valve pairs, the read-out lines with their
// last-updated marks and the time line, the kind's extra valve, "Reset
// calibration tables to default" and "OK". Each window gives its inlet kind;
// the work is done by InletDirectCommands.
#include "inlets/direct_commands.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;

namespace benchcal {

class ModuleProcedures;

class InletDirectWindow : public QDialog {
    Q_OBJECT
public:
    // Commands address session.CurrentSide.
    InletDirectWindow(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                      int kind, QWidget* parent = nullptr);
    ~InletDirectWindow() override;

    InletDirectCommands& Commands() { return *commands_; }

    // Closing waits for a running command or refresh to end.
    void done(int r) override;

private:
    void BuildChannels(QGroupBox* frame);
    void BuildValves(QGroupBox* frame);
    void BuildReadout(QGroupBox* frame);
    QGroupBox* BuildExtraValve();
    void Refresh();
    void Hourglass(bool on);

    Session& session_;
    std::unique_ptr<InletDirectCommands> commands_;
    QGroupBox* fraValves_ = nullptr;
    std::array<QPushButton*, kJigOutputCount> valveOn_{};
    std::array<QPushButton*, kJigOutputCount> valveOff_{};
    std::array<QLabel*, kReadoutLines> lines_{};
    std::array<QLabel*, kReadoutLines> marks_{};
    QLabel* lblTime_ = nullptr;
    QLabel* lblExtraValve_ = nullptr;
    QPushButton* cmdExtraValve_ = nullptr;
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
