/*
 * The shared dialog for the oven procedure windows. The constructor lays out the derived window's
 * control area, the plot, the phase label, the read-only status text and Done, then starts the
 * status pump. The pump's callback, ShowStatus, writes the status, the phase and the idle state
 * into those widgets and redraws the trace on each display. Derived windows start their work
 * through RunProcedure, which defers it until it is outside timer callbacks and refreshes once it
 * returns. The close button and Done both go through cmdDone_Click, and done stops the pump before
 * the dialog ends.
 */
#include "ui/oven_procedure_window.h"

#include "core/services.h"
#include "ui/frmWait.h"
#include "ui/plot_widget.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {

// Each byte becomes one character, so a Latin-1 text keeps its accented letters, and the explicit
// length keeps any embedded zero byte.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// These names are the plot's series keys, and SetLine reuses a line by its name, so each redraw
// replaces the same lines instead of adding new ones.
const QString kBoard = QStringLiteral("Oven (board) \u00B0C");
const QString kMeter = QStringLiteral("Oven (meter) \u00B0C");
const QString kPower = QStringLiteral("Power %");
const QString kSetpoint = QStringLiteral("Set-point \u00B0C");

}  // namespace

void ShowOvenTrace(PlotWidget& plot, const OvenTrace& trace) {
    plot.SetLine(kSetpoint, trace.setpoint);
    plot.SetLine(kBoard, trace.board);
    // Meter and power lines are made only when those readings exist, so a run that recorded
    // neither gets no empty line in the legend.
    if (!trace.meter.empty())
        plot.SetLine(kMeter, trace.meter);
    if (!trace.power.empty())
        plot.SetLine(kPower, trace.power);
    PlotWidget::Marks marks;
    for (const auto& [t, phase] : trace.marks)
        marks.emplace_back(t, Latin1(phase));
    plot.SetMarks(marks);
}

OvenProcedureWindow::OvenProcedureWindow(Session& session, const QString& caption, PhaseTexts phases,
                                         QWidget* parent)
    : QDialog(parent),
      session_(session),
      pump_(session, [this](const PumpDisplay& display) { ShowStatus(display); }, std::move(phases)),
      controls_(new QVBoxLayout),
      plot_(new PlotWidget(this)),
      lblPhase_(new QLabel(this)),
      StatusBar_(new QPlainTextEdit(this)),
      cmdDone_(new QPushButton(QStringLiteral("&Done"), this)) {
    setModal(true);
    setWindowTitle(Latin1(session.JigPrefix) + caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls_);
    plot_->setObjectName(QStringLiteral("plotOven"));
    plot_->setMinimumSize(640, 300);
    plot_->ShowLegend();
    layout->addWidget(plot_, 1);
    lblPhase_->setObjectName(QStringLiteral("lblPhase"));
    layout->addWidget(lblPhase_);
    StatusBar_->setObjectName(QStringLiteral("StatusBar"));
    StatusBar_->setReadOnly(true);
    StatusBar_->setMaximumHeight(64);
    cmdDone_->setObjectName(QStringLiteral("cmdDone"));
    connect(cmdDone_, &QPushButton::clicked, this, [this] { cmdDone_Click(); });
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(StatusBar_, 1);
    statusRow->addWidget(cmdDone_, 0, Qt::AlignTop);
    layout->addLayout(statusRow);
    // Started last, once every widget that ShowStatus writes to has been created and laid out.
    pump_.Start();
}

OvenProcedureWindow::~OvenProcedureWindow() = default;

void OvenProcedureWindow::Refresh() { pump_.Tick(); }

void OvenProcedureWindow::ShowStatus(const PumpDisplay& display) {
    StatusBar_->setPlainText(Latin1(display.status));
    lblPhase_->setText(Latin1(display.phase));
    // Done and the start button follow the pump's idle flag, so neither can be pressed while a
    // procedure is running.
    cmdDone_->setEnabled(display.idle);
    if (start_ != nullptr)
        start_->setEnabled(display.idle);
    ShowOvenTrace(*plot_, trace_);
}

void OvenProcedureWindow::RunProcedure(std::function<void()> procedure) {
    // A deferred click may come after the window has gone.
    session_.clock.RunOutsideTimers([window = QPointer<OvenProcedureWindow>(this), procedure = std::move(procedure)] {
        // The QPointer turns null when the dialog is destroyed, so a procedure queued before the
        // window went away is dropped instead of being run.
        if (window.isNull())
            return;
        procedure();
        RestorePointer();
        // One pump tick at once, so the outcome shows now instead of on the next timer tick.
        window->Refresh();
    });
}

void OvenProcedureWindow::cmdDone_Click() {
    // While a calibration or validation is busy the click does nothing, and no question is asked.
    if (session_.CalibrationBusy || session_.ValidationBusy)
        return;
    if (session_.op.Ask({"Do you really want to quit?", session_.ModeTitle, Buttons::OkCancel, Icon::Question}) ==
        Reply::Ok)
        done(QDialog::Accepted);
}

// Without this override, Escape would reach QDialog::reject and close the window.
void OvenProcedureWindow::reject() { ConfirmEscape(session_); }

void OvenProcedureWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window manager from closing the dialog, and cmdDone_Click calls
    // done itself once the operator confirms.
    event->ignore();
    cmdDone_Click();
}

// The pump is stopped before the dialog finishes, so its ticks end together with the dialog.
void OvenProcedureWindow::done(int r) {
    pump_.Stop();
    QDialog::done(r);
}

}  // namespace benchcal
