/*
 * The oven calibration window collects the cassette serial number and runs the oven calibration
 * for it. The serial field is read-only: a mouse release on it is caught by the event filter and
 * opens the value prompt. The Start button hands Calibrate to the base window's RunProcedure.
 * Calibrate checks the session's busy flags and its own running_ flag, and asks again for a serial
 * that does not start with a non-zero number. Only then does it set CalibrationBusy, clear the
 * trace and record_, and call CalibOven, whose result Record() exposes.
 */
#include "ui/frmOvenCalibration.h"

#include "core/numtext.h"
#include "ui/access_keys.h"
#include "ui/frmWait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {

// Longest serial the prompt accepts, passed as the request's maxLength.
constexpr int kSerialLength = 12;

// True only when the text begins with a number and that number is not zero. The initial
// "000000000" therefore fails, and Calibrate treats it as no serial entered.
bool StartsWithNonZeroNumber(const QString& text) {
    const std::string s = text.toStdString();
    return HasLeadingNumber(s) && LeadingNumber(s) != 0;
}

}  // namespace

frmOvenCalibration::frmOvenCalibration(Session& session, Instrument& gc, MeterPorts& ports, ReportSink& report,
                                       QWidget* parent)
    : OvenProcedureWindow(session, QStringLiteral("Oven Calibration"), PhaseTexts{}, parent),
      gc_(gc),
      ports_(ports),
      report_(report),
      SNText_(new QLineEdit(QStringLiteral("000000000"), this)) {
    setObjectName(QStringLiteral("frmOvenCalibration"));
    auto* row = new QHBoxLayout;
    auto* lblSN = new QLabel(QStringLiteral("Cassette Serial number (used only for report):"), this);
    lblSN->setObjectName(QStringLiteral("lblSN"));
    SNText_->setObjectName(QStringLiteral("SNText"));
    SNText_->setReadOnly(true);
    SNText_->setMaximumWidth(160);
    SNText_->setToolTip(QStringLiteral("Click to enter the cassette serial number"));
    // Since the field is read-only, clicks reach eventFilter, which opens the prompt instead of
    // editing in place.
    SNText_->installEventFilter(this);
    auto* start = new QPushButton(QStringLiteral("Start Calibration"), this);
    start->setObjectName(QStringLiteral("cmdStartCalibration"));
    connect(start, &QPushButton::clicked, this, [this] { cmdStartCalibration_Click(); });
    row->addWidget(lblSN);
    row->addWidget(SNText_);
    row->addStretch(1);
    row->addWidget(start);
    Controls()->addLayout(row);
    SetStartButton(start);
    Refresh();    AssignAccessKeys(this);
}

QString frmOvenCalibration::SerialNumber() const { return SNText_->text(); }

bool frmOvenCalibration::eventFilter(QObject* watched, QEvent* event) {
    // Only a mouse release on the serial field while no calibration runs opens the prompt, and
    // returning true consumes it. Every other event goes to the base window's filter.
    if (watched == SNText_ && event->type() == QEvent::MouseButtonRelease && !running_) {
        SNText_Click();
        return true;
    }
    return OvenProcedureWindow::eventFilter(watched, event);
}

void frmOvenCalibration::SNText_Click() {
    ValueRequest request;
    // The serial travels as Latin-1 bytes both ways, matching the fromLatin1 conversion of the
    // reply below.
    request.initial = SNText_->text().toLatin1().toStdString();
    request.caption = "Cassette Serial number (used only for the report)";
    request.generalLabel = "Please enter the serial number (used only for the Report).";
    request.inputLabel = "Cassette Serial number:";
    request.unit = "";
    request.check = InputCheck::Text;
    request.maxLength = kSerialLength;
    const ValueReply reply = session_.op.EnterValue(request);
    // A cancelled prompt leaves the field's text unchanged.
    if (reply.accepted)
        SNText_->setText(QString::fromLatin1(reply.text.data(), static_cast<qsizetype>(reply.text.size())));
}

void frmOvenCalibration::cmdStartCalibration_Click() {
    RunProcedure([this] { Calibrate(); });
}

void frmOvenCalibration::Calibrate() {
    // Does nothing while this window runs or while any calibration or validation holds the shared
    // session flags.
    if (running_ || session_.CalibrationBusy || session_.ValidationBusy)
        return;
    running_ = true;
    // Cleared so an Escape from an earlier run does not count against this one.
    session_.EscPressed = false;
    // Prompts once when the serial is missing. If the operator cancels or again enters a
    // zero-leading value, the next check fails and no calibration runs.
    if (!StartsWithNonZeroNumber(SNText_->text()))
        SNText_Click();
    if (StartsWithNonZeroNumber(SNText_->text())) {
        // Set before Refresh so the window shows the busy state for the whole run.
        session_.CalibrationBusy = true;
        Refresh();
        Trace().Clear();
        // Reset so Record() never mixes values from an earlier run with this one.
        record_ = {};
        OvenRun run{session_, gc_, ports_, report_, &Trace(), history_};
        CalibOven(run, SNText_->text().toLatin1().toStdString(), record_);
        session_.CalibrationBusy = false;
    }
    // Cleared on both paths, so a later click can start again even when the calibration was
    // skipped.
    running_ = false;
    RestorePointer();
}

}  // namespace benchcal
