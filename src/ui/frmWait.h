#pragma once
// The small spinner shown while the program is busy. It is shown together
// with the hourglass pointer and closes itself once the pointer no longer
// says busy, so callers only ever restore the pointer.
#include "core/clock.h"

#include <QDialog>

#include <memory>

class QLabel;

namespace benchcal {

class frmWait : public QDialog {
    Q_OBJECT
public:
    explicit frmWait(Clock& clock, QWidget* parent = nullptr);
    ~frmWait() override;

    // The spinner's text at step n of its cycle.
    static QString SpinnerText(int step);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int r) override;

private:
    void Tick();

    Clock& clock_;
    QLabel* lblSpinner_;
    int step_ = 0;
    std::unique_ptr<Clock::Timer> timer_;
};

// True while the hourglass is the application's pointer.
bool HourglassShown();
// True while the pointer says the program is busy: the hourglass, or the
// up-arrow the end of a session shows.
bool BusyPointerShown();
// Shows the hourglass pointer and a frmWait that vanishes once the pointer
// is restored.
void ShowHourglass(Clock& clock, QWidget* parent);
// Back to the normal pointer, however often the hourglass was shown.
void RestorePointer();

}  // namespace benchcal
