#pragma once
// The beeping message that calls the operator back to the bench: OK, or OK
// and Cancel, and a beep that comes ever faster until somebody answers.
#include "core/clock.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace benchcal {

// Interval after a beep: 100 ms shorter each time, back to 1500 ms when it
// would drop below 200 ms (1500, 1400, ..., 200, 1500, ...).
int NextBeepInterval(int previousMs);
inline constexpr int kFirstBeepMs = 1500;

class frmMsgBx : public QDialog {
    Q_OBJECT
public:
    using Beep = std::function<void()>;

    // bCancel -1 offers Cancel beside OK.
    frmMsgBx(Clock& clock, const std::string& msg, int bCancel, const std::string& caption,
             QWidget* parent = nullptr, Beep beep = {});
    ~frmMsgBx() override;

    // 0 after OK, -1 after Cancel or closing the window.
    int Result() const { return result_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int r) override;

private:
    void Tick();

    Clock& clock_;
    Beep beep_;
    QLabel* lblMessage_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
    int result_ = -1;
    int intervalMs_ = kFirstBeepMs;
    int sinceBeepMs_ = 0;
    std::unique_ptr<Clock::Timer> timer_;
};

// Shows the message modally; 0 after OK, -1 after Cancel or closing.
int SetfrmMsgBx(Clock& clock, const std::string& msg, int bCancel, const std::string& caption,
                QWidget* parent = nullptr);

// Message texts use carriage returns between lines.
QString DisplayText(const std::string& text);

}  // namespace benchcal
