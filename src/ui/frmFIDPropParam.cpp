/*
 * Modal choice of the H2 and N2 proportional parameters, each either a low value or a higher one,
 * shown as two radio buttons per frame. The constructor reads the stored pair from the session and
 * checks the matching buttons; Ok writes the checked pair back and accepts.
 */
#include "ui/frmFIDPropParam.h"
#include "ui/access_keys.h"

#include "core/config.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {

// Both gases share the low value and differ only in the high one, so each frame's pair of buttons
// maps to exactly two numbers.
constexpr int kLow = 32000;
constexpr int kH2High = 80000;
constexpr int kN2High = 50000;

// Adding the buttons to the frame's layout reparents them to the frame, so each pair is exclusive
// on its own rather than all four buttons together.
QGroupBox* ParameterFrame(QWidget* parent, const char* name, const QString& title,
                          QRadioButton* low, QRadioButton* high) {
    auto* frame = new QGroupBox(title, parent);
    frame->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(frame);
    layout->addWidget(low);
    layout->addWidget(high);
    return frame;
}

QRadioButton* Option(QWidget* parent, const char* name, int value) {
    auto* option = new QRadioButton(QString::number(value), parent);
    option->setObjectName(QString::fromLatin1(name));
    return option;
}

}  // namespace

frmFIDPropParam::frmFIDPropParam(Session& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("frmFIDPropParam"));
    setWindowTitle(QStringLiteral("FID PID Proportional parameter"));
    setModal(true);

    optH2Low_ = Option(this, "optH2_32000", kLow);
    optH2High_ = Option(this, "optH2_80000", kH2High);
    optN2Low_ = Option(this, "optN2_32000", kLow);
    optN2High_ = Option(this, "optN2_50000", kN2High);
    auto* h2 = ParameterFrame(this, "frmH2", QStringLiteral("H2 (Hydrogen) PID Proportional parameter"),
                              optH2Low_, optH2High_);
    auto* n2 = ParameterFrame(this, "frmN2", QStringLiteral("N2 (Nitrogen) PID Proportional parameter"),
                              optN2Low_, optN2High_);
    auto* ok = new QPushButton(QStringLiteral("O&k"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &frmFIDPropParam::Ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(h2);
    layout->addWidget(n2);
    layout->addWidget(ok, 0, Qt::AlignRight);

    // Any value other than the default selects the frame's other option.
    const FidPropParams params = ReadFidPropParams(session_);
    (params.h2 != kLow ? optH2High_ : optH2Low_)->setChecked(true);
    (params.n2 != kLow ? optN2High_ : optN2Low_)->setChecked(true);
    AssignAccessKeys(this);
}

// Only two values per gas can be written. A stored 45000 for H2 checks the high button in the
// constructor, so pressing OK here saves it as 80000.
void frmFIDPropParam::Ok() {
    WriteFidPropParams(session_, optH2High_->isChecked() ? kH2High : kLow,
                       optN2High_->isChecked() ? kN2High : kLow);
    accept();
}

}  // namespace benchcal
