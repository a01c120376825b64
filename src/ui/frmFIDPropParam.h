#pragma once
// The two FID proportional parameters chosen for this run of the program.
#include "core/session.h"

#include <QDialog>

class QRadioButton;

namespace benchcal {

class frmFIDPropParam : public QDialog {
    Q_OBJECT
public:
    explicit frmFIDPropParam(Session& session, QWidget* parent = nullptr);

private:
    void Ok();

    Session& session_;
    QRadioButton* optH2Low_;
    QRadioButton* optH2High_;
    QRadioButton* optN2Low_;
    QRadioButton* optN2High_;
};

}  // namespace benchcal
