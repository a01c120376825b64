/*
 * Builds the beeping message box. The constructor turns carriage-return text into lines, shows OK
 * and optionally Cancel, and uses the system beep when no Beep is given. Showing the dialog starts
 * one 100 ms tick on the session clock; Tick adds up the elapsed time, beeps when the current
 * interval is reached, and then shortens the interval. done drops the timer, and SetfrmMsgBx runs
 * a box modally and returns its result.
 */
#include "ui/frmMsgBx.h"
#include "ui/access_keys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {
// All intervals are whole multiples of this, so one steady tick serves.
constexpr int kTickMs = 100;
}  // namespace

int NextBeepInterval(int previousMs) {
    // For example, 1500 gives 1400 and 300 gives 200, but 200 would give 100, which is below 200,
    // so it gives 1500 instead.
    const int next = previousMs - 100;
    return next < 200 ? kFirstBeepMs : next;
}

QString DisplayText(const std::string& text) {
    QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    // CRLF pairs are replaced first, so each pair becomes one newline rather than two; lone CRs
    // then become newlines.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

frmMsgBx::frmMsgBx(Clock& clock, const std::string& msg, int bCancel, const std::string& caption,
                   QWidget* parent, Beep beep)
    : QDialog(parent), clock_(clock), beep_(beep ? std::move(beep) : Beep([] { QApplication::beep(); })) {
    setObjectName(QStringLiteral("frmMsgBx"));
    setWindowTitle(caption.empty() ? QStringLiteral("Caption...") : DisplayText(caption));
    setModal(true);

    lblMessage_ = new QLabel(DisplayText(msg), this);
    lblMessage_->setObjectName(QStringLiteral("lblMessage"));
    lblMessage_->setAlignment(Qt::AlignCenter);
    QFont bold = lblMessage_->font();
    bold.setBold(true);
    lblMessage_->setFont(bold);
    lblMessage_->setMinimumWidth(360);

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    // Only the value -1 shows Cancel; any other value leaves OK alone.
    cmdCancel_->setVisible(bCancel == -1);

    connect(cmdOK_, &QPushButton::clicked, this, [this] {
        // Only OK sets the result to 0; every other way out keeps the initial -1.
        result_ = 0;
        accept();
    });
    // Escape reaches reject(), which leaves the result at -1.
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage_);
    layout->addLayout(buttons);
    AssignAccessKeys(this);
}

frmMsgBx::~frmMsgBx() = default;

void frmMsgBx::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Prevents a second timer on a repeated show. Because done resets the timer, a box shown again
    // after closing starts over at 1500 ms.
    if (!timer_) {
        intervalMs_ = kFirstBeepMs;
        sinceBeepMs_ = 0;
        timer_ = clock_.StartTimer(kTickMs, [this] { Tick(); });
    }
}

void frmMsgBx::done(int r) {
    timer_.reset();
    QDialog::done(r);
}

void frmMsgBx::Tick() {
    sinceBeepMs_ += kTickMs;
    // At an interval of 1500 ms, the fifteenth tick reaches 1500 and beeps.
    if (sinceBeepMs_ < intervalMs_)
        return;
    beep_();
    sinceBeepMs_ = 0;
    intervalMs_ = NextBeepInterval(intervalMs_);
}

int SetfrmMsgBx(Clock& clock, const std::string& msg, int bCancel, const std::string& caption,
                QWidget* parent) {
    frmMsgBx box(clock, msg, bCancel, caption, parent);
    box.exec();
    return box.Result();
}

}  // namespace benchcal
