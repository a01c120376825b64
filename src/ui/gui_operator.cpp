/*
 * Carries the operator's side of the procedures to Qt dialogs. Ask shows a connection picture when
 * the message names one, the beeping frmMsgBx when the message calls back, and otherwise a
 * QMessageBox whose icon and buttons are translated from the message and whose clicked button is
 * translated back to a Reply. EnterValue runs frmInputValue and returns its reply. DialogParent
 * and CenterOverOwner place new dialogs over the window the operator is using.
 */
#include "ui/gui_operator.h"

#include <QScreen>

#include <QGuiApplication>

#include "ui/frmConnectionPicture.h"
#include "ui/frmInputValue.h"
#include "ui/frmMsgBx.h"

#include <QApplication>
#include <QMessageBox>

#include <array>
#include <utility>

namespace benchcal {

namespace {

struct ButtonMap {
    QMessageBox::StandardButton button;
    Reply reply;
};

// Maps a clicked QMessageBox button back to a reply. ReplyOf scans it in order, so each button
// should appear only once.
constexpr std::array<ButtonMap, 7> kButtons = {{
    {QMessageBox::Ok, Reply::Ok},
    {QMessageBox::Cancel, Reply::Cancel},
    {QMessageBox::Abort, Reply::Abort},
    {QMessageBox::Retry, Reply::Retry},
    {QMessageBox::Ignore, Reply::Ignore},
    {QMessageBox::Yes, Reply::Yes},
    {QMessageBox::No, Reply::No},
}};

QMessageBox::StandardButtons ButtonsOf(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    // Reached only for a value outside the enumeration, which then gets a single OK button.
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(Icon icon) {
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// exec returns the clicked standard button; any value not found in kButtons falls back to
// CautiousReply for that button set.
Reply ReplyOf(int clicked, Buttons buttons) {
    for (const auto& map : kButtons)
        if (map.button == clicked)
            return map.reply;
    return CautiousReply(buttons);
}

}  // namespace

QWidget* DialogParent() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

Reply GuiOperator::Ask(const Message& message) {
    // A named picture is only shown, and the reply is Ok whatever buttons the message asks for.
    if (const auto picture = PictureNamed(message.picture)) {
        ShowConnectionPicture(*picture, DialogParent());
        return Reply::Ok;
    }
    if (message.callsBack) {
        // frmMsgBx gets 0 for an OK-only message and -1 otherwise. Its result 0 maps to Ok and any
        // other result to Cancel.
        const int bCancel = message.buttons == Buttons::Ok ? 0 : -1;
        return SetfrmMsgBx(clock_, message.text, bCancel, message.title, DialogParent()) == 0
                   ? Reply::Ok
                   : Reply::Cancel;
    }
    QMessageBox box(IconOf(message.icon), DisplayText(message.title), DisplayText(message.text),
                    ButtonsOf(message.buttons), DialogParent());
    // A message must be readable with the hourglass up.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The override cursor is restored only if it was replaced, which keeps the application's
    // cursor stack balanced.
    const int clicked = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    return ReplyOf(clicked, message.buttons);
}

ValueReply GuiOperator::EnterValue(const ValueRequest& request) {
    frmInputValue dialog(*this, DialogParent());
    dialog.SetRequest(request);
    dialog.exec();
    return dialog.Reply();
}

// Centres over the parent's top-level window, not over the parent widget itself. With no visible
// owner it uses the primary screen's available area, and with no screen the dialog stays where it
// is.
void CenterOverOwner(QWidget& dialog) {
    const QWidget* owner = dialog.parentWidget() != nullptr ? dialog.parentWidget()->window() : nullptr;
    if (owner != nullptr && owner->isVisible()) {
        dialog.move(owner->frameGeometry().center() - dialog.rect().center());
        return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
}

}  // namespace benchcal
