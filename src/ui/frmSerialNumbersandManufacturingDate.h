#pragma once
// The unit's identity: manufacturing date, instrument and electronic
// cassette serial numbers, barometric pressure with its offset, and total
// runs. Outside the factory only the instrument serial number and the
// pressure may be sent.
#include "core/session.h"
#include "protocol/unit_data.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;

namespace benchcal {

class Instrument;

class frmSerialNumbersandManufacturingDate : public QDialog {
    Q_OBJECT
public:
    frmSerialNumbersandManufacturingDate(Session& session, Instrument& gc, QWidget* parent = nullptr);

    // Reads every value from the unit into the window.
    void Reload();
    void cmdSendSerialNumbers_Click(int index);
    void cmdSendAllSerialNumbers_Click();
    void cmdResetTotalRun_Click();

private:
    // False when the entry was refused.
    bool Send(UnitValue which);
    void Tell(const std::string& text);
    void SetCaption();

    Session& session_;
    Instrument& gc_;
    std::array<QLineEdit*, 4> lblSerialNumbersValues_{};
    QLabel* lblPressureOffset_;
    QLabel* LblTotRun_;
};

}  // namespace benchcal
