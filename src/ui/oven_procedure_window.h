#pragma once
// What the two oven windows share: the status line and phase label the
// status pump keeps, the live plot of the oven's temperature and power with
// the set-point and the phase marks, Done, and Escape that asks whether to
// stop the running procedure.
#include "core/session.h"
#include "core/status_pump.h"
#include "oven/oven_run.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace benchcal {

class PlotWidget;
class RunRecorder;

// The run's readings on the plot: the oven by the board and by the meter,
// the power, the set-point, and the phase marks.
void ShowOvenTrace(PlotWidget& plot, const OvenTrace& trace);

class OvenProcedureWindow : public QDialog {
    Q_OBJECT
public:
    // The caption gets the jig prefix in front.
    OvenProcedureWindow(Session& session, const QString& caption, PhaseTexts phases, QWidget* parent = nullptr);
    ~OvenProcedureWindow() override;

    // "Done": closes once the operator confirms; never while a run goes on.
    void cmdDone_Click();
    // Escape asks whether to stop a running procedure; it never closes.
    void reject() override;

    OvenTrace& Trace() { return trace_; }
    // Each run becomes an entry of this results history.
    void SetHistory(RunRecorder& history) { history_ = &history; }
    PlotWidget& Plot() { return *plot_; }

protected:
    // Where a window puts its own controls, above the plot.
    QVBoxLayout* Controls() { return controls_; }
    // The start button, enabled only while idle.
    void SetStartButton(QPushButton* button) { start_ = button; }
    // Runs a procedure outside any timer's callback, then shows the outcome.
    void RunProcedure(std::function<void()> procedure);
    // One status pump tick, shown at once.
    void Refresh();
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;

    Session& session_;
    RunRecorder* history_ = nullptr;

private:
    void ShowStatus(const PumpDisplay& display);

    OvenTrace trace_;
    StatusPump pump_;
    QVBoxLayout* controls_;
    PlotWidget* plot_;
    QLabel* lblPhase_;
    QPlainTextEdit* StatusBar_;
    QPushButton* cmdDone_;
    QPushButton* start_ = nullptr;
};

}  // namespace benchcal
