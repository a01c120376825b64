#pragma once
// The A/D frequency monitor: the detector's converter frequency and signal
// level twice a second, with the source buttons of its kind, the GDI's
// input range, the ECD's cell-simulator checks, and a plot of the last
// minutes. The work is done by AdMonitor.
#include "detectors/ad_monitor.h"

#include <QDialog>

#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace benchcal {

class PlotWidget;

class frmADFreqShow : public QDialog {
    Q_OBJECT
public:
    // The monitor of the detector kind in position side; memory is what the
    // monitor keeps of that position for the run.
    frmADFreqShow(Session& session, Instrument& gc, MeterPorts& ports, int kind, int side, AdMonitorMemory& memory,
                  QWidget* parent = nullptr);
    ~frmADFreqShow() override;

    AdMonitor& Monitor() { return *monitor_; }

    // Closing waits for a running command or refresh to end.
    void done(int r) override;

private:
    QGroupBox* BuildSource();
    QGroupBox* BuildVoltInput();
    QGroupBox* BuildCellSimulator();
    void Refresh();
    void PlotReadings();
    void Hourglass(bool on);

    Session& session_;
    std::unique_ptr<AdMonitor> monitor_;
    QLabel* lblRead_ = nullptr;
    QLabel* lblTime_ = nullptr;
    QLabel* lblSet_ = nullptr;
    QLabel* lblF0Tolerance_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    std::vector<QRadioButton*> optVInput_;
    PlotWidget* plot_ = nullptr;
};

}  // namespace benchcal
