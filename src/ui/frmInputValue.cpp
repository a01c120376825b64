/*
 * Dialog that collects one typed value for a ValueRequest: the caller sets the request, shows the
 * dialog modally and then reads Reply() or InputCancelled(). OK passes the typed Latin-1 text to
 * CheckEntry. A refusal puts back the verdict's kept text, reports the message through the
 * Operator and leaves the dialog open. While the dialog is shown, any override cursor is swapped
 * for the arrow pointer, which is given back in done() or the destructor, whichever comes first.
 */
#include "ui/frmInputValue.h"
#include "ui/access_keys.h"

#include "ui/frmMsgBx.h"
#include "ui/gui_operator.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace benchcal {

namespace {
// Texts cross between std::string and Qt as Latin-1, one byte per character, in both directions
// (see Ok).
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

frmInputValue::frmInputValue(Operator& notices, QWidget* parent)
    : QDialog(parent), notices_(notices) {
    setObjectName(QStringLiteral("frmInputValue"));
    setWindowTitle(QStringLiteral("Input value"));
    setModal(true);
    // No close box: the operator answers with OK or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    lblGeneral_ = new QLabel(QStringLiteral("Please type in the value"), this);
    lblGeneral_->setObjectName(QStringLiteral("lblGeneral"));
    lblGeneral_->setWordWrap(true);
    lblInputValue_ = new QLabel(QStringLiteral("Input value:"), this);
    lblInputValue_->setObjectName(QStringLiteral("lblInputValue"));
    lblInputUnit_ = new QLabel(QStringLiteral("(...)"), this);
    lblInputUnit_->setObjectName(QStringLiteral("lblInputUnit"));
    InputValue_ = new QLineEdit(this);
    InputValue_->setObjectName(QStringLiteral("InputValue"));
    // The filter sees the field's key presses before the dialog does, so Enter can be kept away
    // from the dialog's default-button handling.
    InputValue_->installEventFilter(this);
    cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdOK_, &QPushButton::clicked, this, &frmInputValue::Ok);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmInputValue::Cancel);

    auto* entry = new QHBoxLayout;
    entry->addWidget(lblInputValue_);
    entry->addWidget(InputValue_, 1);
    entry->addWidget(lblInputUnit_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblGeneral_);
    layout->addLayout(entry);
    layout->addLayout(buttons);
    setMinimumWidth(380);
    AssignAccessKeys(this);
}

// Restores a pushed pointer if the dialog is destroyed without passing through done(), so the
// override-cursor stack stays balanced.
frmInputValue::~frmInputValue() {
    if (pointerPushed_)
        QApplication::restoreOverrideCursor();
}

void frmInputValue::SetCaption_and_Labels(const std::string& strInitialInputvalue,
                                          const std::string& strCaption,
                                          const std::string& strGeneralLabel,
                                          const std::string& strInputLabel,
                                          const std::string& strInputUnit) {
    // An empty initial value or caption keeps what the field and title already hold. The three
    // labels are always replaced, even by empty text.
    if (!strInitialInputvalue.empty())
        InputValue_->setText(Latin1(strInitialInputvalue));
    if (!strCaption.empty())
        setWindowTitle(Latin1(strCaption));
    lblGeneral_->setText(DisplayText(strGeneralLabel));
    lblInputValue_->setText(Latin1(strInputLabel));
    lblInputUnit_->setText(Latin1(strInputUnit));
}

void frmInputValue::SetRequest(const ValueRequest& request) {
    request_ = request;
    SetCaption_and_Labels(request.initial, request.caption, request.generalLabel,
                          request.inputLabel, request.unit);
}

void frmInputValue::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterOverOwner(*this);
    // Whatever the caller shows (the hourglass), the operator types with the
    // normal pointer; the caller's pointer comes back when the dialog closes.
    if (!pointerPushed_ && QApplication::overrideCursor() != nullptr) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        pointerPushed_ = true;
    }
    InputValue_->setFocus();
    // Selects from the cursor to the end of the text; with the cursor at the end, as setText
    // leaves it, nothing is selected.
    const int cursor = InputValue_->cursorPosition();
    InputValue_->setSelection(cursor, InputValue_->text().size() - cursor);
}

// Every close, by accept or reject, comes through here, so the arrow pointer pushed in showEvent
// is popped exactly once, and clearing the flag stops the destructor popping it again.
void frmInputValue::done(int r) {
    if (pointerPushed_) {
        QApplication::restoreOverrideCursor();
        pointerPushed_ = false;
    }
    QDialog::done(r);
}

bool frmInputValue::eventFilter(QObject* watched, QEvent* event) {
    // Enter moves on to the next field with its text selected, as Tab,
    // Home, Shift+End would; it never presses a button.
    if (watched == InputValue_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            if (auto* next = qobject_cast<QLineEdit*>(focusWidget()))
                next->selectAll();
            // Returning true consumes the key, so neither the line edit nor the dialog sees it. If
            // the next focus is a button, that button only gets focus.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmInputValue::Ok() {
    const QByteArray typed = InputValue_->text().toLatin1();
    const std::string text(typed.constData(), static_cast<std::size_t>(typed.size()));
    const EntryVerdict verdict = CheckEntry(request_, text);
    // A refused entry never reaches reply_, so Reply() keeps whatever it held before.
    if (!verdict.accepted) {
        InputValue_->setText(Latin1(verdict.keptText));
        notices_.Ask({verdict.message, windowTitle().toLatin1().toStdString(), Buttons::Ok,
                      Icon::Exclamation});
        return;
    }
    // When the entry is accepted, the reply keeps the text exactly as typed, together with the
    // verdict's parsed value.
    reply_ = {true, text, verdict.value};
    cancelled_ = false;
    accept();
}

void frmInputValue::Cancel() {
    // Cancel empties the reply, so a caller reading Reply() after a cancel gets a default-built
    // ValueReply.
    reply_ = {};
    cancelled_ = true;
    reject();
}

}  // namespace benchcal
