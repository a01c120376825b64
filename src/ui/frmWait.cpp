/*
 * Provides a non-modal "Please wait" window with a text spinner that a clock timer steps every 500
 * ms, and the free functions that pair it with the busy pointer. ShowHourglass sets the wait
 * cursor and opens a spinner only when none is visible. On each tick the spinner checks the
 * override cursor and closes itself once the cursor no longer says busy, and it is deleted on
 * close.
 */
#include "ui/frmWait.h"

#include "ui/gui_operator.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

#include <array>

namespace benchcal {

namespace {
constexpr int kStepMs = 500;
}  // namespace

frmWait::frmWait(Clock& clock, QWidget* parent) : QDialog(parent), clock_(clock) {
    setObjectName(QStringLiteral("frmWait"));
    setWindowTitle(QStringLiteral("Wait...."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    auto* text = new QLabel(QStringLiteral("Please wait...."), this);
    text->setObjectName(QStringLiteral("lblWait"));
    lblSpinner_ = new QLabel(SpinnerText(0), this);
    lblSpinner_->setObjectName(QStringLiteral("lblSpinner"));
    lblSpinner_->setMinimumWidth(24);
    QFont mono = lblSpinner_->font();
    mono.setStyleHint(QFont::Monospace);
    mono.setBold(true);
    lblSpinner_->setFont(mono);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(lblSpinner_);
    setMinimumWidth(220);
}

frmWait::~frmWait() = default;

QString frmWait::SpinnerText(int step) {
    static const std::array<const char*, 4> frames = {"|  ", "/  ", "-  ", "\\  "};
    // Step 5 gives 5 % 8 = 5, then 5 % 4 = 1, which shows the "/" frame; the four frames repeat
    // twice over the eight steps.
    return QString::fromLatin1(frames[static_cast<std::size_t>(step % 8) % 4]);
}

void frmWait::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterOverOwner(*this);
    // The timer starts only on the first show, so showing the window again does not add a second
    // timer.
    if (!timer_)
        timer_ = clock_.StartTimer(kStepMs, [this] { Tick(); });
}

void frmWait::done(int r) {
    // Releasing the timer here stops further ticks before the dialog closes.
    timer_.reset();
    QDialog::done(r);
}

void frmWait::Tick() {
    // Because this is checked on each tick, the spinner can outlast RestorePointer by up to half a
    // second.
    if (!BusyPointerShown()) {
        timer_.reset();
        close();
        return;
    }
    // The step runs from 0 to 7 and then wraps back to 0.
    step_ = (step_ + 1) % 8;
    lblSpinner_->setText(SpinnerText(step_));
}

bool HourglassShown() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

bool BusyPointerShown() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && (cursor->shape() == Qt::WaitCursor || cursor->shape() == Qt::UpArrowCursor);
}

void ShowHourglass(Clock& clock, QWidget* parent) {
    // The cursor is pushed onto the override stack even when a spinner already shows, so nested
    // calls stack up, and RestorePointer pops them all.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // One spinner however deep the busy work nests.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<frmWait*>(window) != nullptr && window->isVisible())
            return;
    // The new spinner is owned by parent, and WA_DeleteOnClose frees it once Tick closes it.
    auto* wait = new frmWait(clock, parent);
    wait->setAttribute(Qt::WA_DeleteOnClose);
    wait->show();
}

void RestorePointer() {
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

}  // namespace benchcal
