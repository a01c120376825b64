/*
 * Builds the modal information window of the USB flow meter: a picture of the meter painted in
 * code, a fixed text, an Install button and an OK button. The picture is drawn onto a pixmap, so
 * the window needs no image file. Install installs nothing; it only shows a message built from the
 * session, through the operator's Ask.
 */
#include "ui/frmAboutADMG6691a.h"
#include "ui/access_keys.h"

#include "bench/flow_meter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {

constexpr const char* kAboutText =
    "This is the new Agilent Flow Meter G6691a\n"
    "\n"
    "While the ADM 2000 is connected to\n"
    "the 4th COM Port of the USB-COM converter,\n"
    "the new ADM G6691a uses an USB port.\n"
    "\n"
    "The specific driver needs to be installed.\n"
    "Press the button Install to install the driver.";

// A drawing of the meter: a hand-held case with its display, keys and the
// USB cable, so the window needs no image file.
QPixmap MeterPicture() {
    // Every coordinate below lies in this 140 by 200 pixmap. The case runs from x 25 to 115 and y
    // 20 to 170, the display sits inside it at y 35 to 75, and the cable hangs from y 170 to 195.
    QPixmap picture(140, 200);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(70, 110, 160));
    p.drawRoundedRect(25, 20, 90, 150, 12, 12);
    p.setBrush(QColor(190, 220, 190));
    p.drawRect(37, 35, 66, 40);
    p.setFont(QFont(QStringLiteral("Sans"), 9, QFont::Bold));
    p.drawText(QRect(37, 35, 66, 40), Qt::AlignCenter, QStringLiteral("45.6\nml/min"));
    p.setBrush(QColor(220, 220, 220));
    // Two rows of three keys, spaced 22 pixels across and 24 down: the first key is at (40, 90)
    // and the last at (84, 114).
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(40 + col * 22, 90 + row * 24, 14, 14);
    // The model name is drawn in white on the lower part of the case; the pen is changed again
    // before the cable is drawn.
    p.setPen(Qt::white);
    p.drawText(QRect(25, 140, 90, 20), Qt::AlignCenter, QStringLiteral("G6691A"));
    p.setPen(QPen(Qt::darkGray, 4));
    p.drawLine(70, 170, 70, 195);
    return picture;
}

}  // namespace

frmAboutADMG6691a::frmAboutADMG6691a(Session& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("frmAboutADMG6691a"));
    setWindowTitle(QString::fromStdString(session.JigPrefix) + QStringLiteral("About ADM G6691a"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picMeter"));
    picture->setPixmap(MeterPicture());

    auto* frame = new QGroupBox(QStringLiteral("ADM G6691a"), this);
    frame->setObjectName(QStringLiteral("fraADMG6691a"));
    auto* label = new QLabel(QString::fromLatin1(kAboutText), frame);
    label->setObjectName(QStringLiteral("lblInfo"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(label);

    auto* install = new QPushButton(QStringLiteral("Install ADM G6691a USB Driver"), this);
    install->setObjectName(QStringLiteral("cmdInstall"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(install, &QPushButton::clicked, this, &frmAboutADMG6691a::InstallClicked);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(frame, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(install);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // Called last, once every labelled child exists.
    AssignAccessKeys(this);
}

void frmAboutADMG6691a::InstallClicked() {
    // Shows the driver-check text built from the session under the mode title, with only an OK
    // button and the information icon.
    session_.op.Ask({G6691aDriverCheckText(session_), session_.ModeTitle, Buttons::Ok,
                     Icon::Information});
}

// The window lives on the stack, and exec blocks until it closes.
void ShowAboutADMG6691a(Session& session, QWidget* parent) {
    frmAboutADMG6691a window(session, parent);
    window.exec();
}

}  // namespace benchcal
