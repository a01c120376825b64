#pragma once
// The information window of the USB flow meter, opened from the
// configuration dialog and the About menu. The meter is a standard USB
// serial device here, so its install button checks that the meter's port is
// present instead of installing a driver.
#include "core/session.h"

#include <QDialog>

namespace benchcal {

class frmAboutADMG6691a : public QDialog {
    Q_OBJECT
public:
    explicit frmAboutADMG6691a(Session& session, QWidget* parent = nullptr);

private:
    void InstallClicked();

    Session& session_;
};

// Shows the window modally.
void ShowAboutADMG6691a(Session& session, QWidget* parent);

}  // namespace benchcal
