#pragma once
// The oven mode's window: the oven board calibration against the oven
// meter, for the cassette serial number the report names, with the oven's
// readings on a live plot.
#include "oven/calibration.h"
#include "ui/oven_procedure_window.h"

class QLineEdit;

namespace benchcal {

class Instrument;
class MeterPorts;
class ReportSink;

class frmOvenCalibration : public OvenProcedureWindow {
    Q_OBJECT
public:
    frmOvenCalibration(Session& session, Instrument& gc, MeterPorts& ports, ReportSink& report,
                       QWidget* parent = nullptr);

    void cmdStartCalibration_Click();
    // Asks for the cassette serial number; OK keeps it.
    void SNText_Click();
    QString SerialNumber() const;
    const OvenCalibrationRecord& Record() const { return record_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Calibrate();

    Instrument& gc_;
    MeterPorts& ports_;
    ReportSink& report_;
    OvenCalibrationRecord record_;
    QLineEdit* SNText_;
    bool running_ = false;
};

}  // namespace benchcal
