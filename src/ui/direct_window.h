#pragma once
// The shape every direct-command window shares, built from its layout
// table: the value buttons of each channel, the jig's valve pairs, the
// read-out lines with their last-updated marks and the time line, the
// kind's extra valve or own buttons, "Reset calibration tables to default"
// and "OK". The work is done by DirectCommands.
#include "inlets/direct_commands.h"

#include <QDialog>

#include <array>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLayout;
class QPushButton;

namespace benchcal {

class PlotWidget;

class DirectWindow : public QDialog {
    Q_OBJECT
public:
    DirectWindow(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                 const DirectLayout& layout, int side, QWidget* parent = nullptr);
    ~DirectWindow() override;

    DirectCommands& Commands() { return *commands_; }

    // Closing waits for a running command or refresh to end.
    void done(int r) override;

private:
    void BuildChannels(QGroupBox* frame);
    void BuildValves(QGroupBox* frame);
    void BuildReadout(QGroupBox* frame);
    QGroupBox* BuildExtraValve();
    QLayout* BuildActions();
    void Refresh();
    // Each shown line's readings of the last minutes, its set-point dashed.
    void PlotReadings();
    void Hourglass(bool on);

    Session& session_;
    std::unique_ptr<DirectCommands> commands_;
    QGroupBox* fraValves_ = nullptr;
    std::array<QPushButton*, kJigOutputCount> valveOn_{};
    std::array<QPushButton*, kJigOutputCount> valveOff_{};
    std::array<QLabel*, kReadoutLines> lines_{};
    std::array<QLabel*, kReadoutLines> marks_{};
    QLabel* lblTime_ = nullptr;
    QLabel* lblExtraValve_ = nullptr;
    QPushButton* cmdExtraValve_ = nullptr;
    std::vector<QPushButton*> actions_;
    PlotWidget* plot_ = nullptr;
    QLabel* lblStatus_ = nullptr;
};

}  // namespace benchcal
