// The operator at the screen: which dialog answers which question.
#include "core/clock.h"
#include "ui/frmMsgBx.h"
#include "ui/gui_operator.h"
#include "support/qt_app.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace benchcal {
namespace {

using testing::App;

// Acts on the modal dialog once it is up.
void WhenModal(std::function<void(QWidget*)> act) {
    // A zero-delay single shot runs only once the event loop turns again. Here that is inside the
    // modal loop of the dialog that the code under test opens, so the callback finds that dialog
    // as the active modal widget. Calling act directly would run before any dialog exists.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        // ASSERT inside the lambda only returns from the lambda, so a missing dialog fails the
        // test without calling act on null.
        ASSERT_NE(modal, nullptr);
        act(modal);
    });
}

TEST(GuiOperatorTest, CallBackMessagesBeepInFrmMsgBx) {
    App();
    VirtualClock clock;
    GuiOperator op(clock);
    QString seen;
    // This must be armed before Ask, because Ask blocks until the dialog is closed.
    WhenModal([&](QWidget* modal) {
        seen = modal->objectName();
        modal->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    Message message{"Connect the meter", "Title", Buttons::OkCancel};
    // With callsBack set, the message goes to frmMsgBx rather than a QMessageBox, and its
    // cmdCancel button maps to Reply::Cancel.
    message.callsBack = true;
    EXPECT_EQ(op.Ask(message), Reply::Cancel);
    EXPECT_EQ(seen, QStringLiteral("frmMsgBx"));
}

TEST(GuiOperatorTest, OtherMessagesMapTheirButtons) {
    App();
    VirtualClock clock;
    GuiOperator op(clock);
    WhenModal([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Configuration"));
        EXPECT_EQ(box->text(), QStringLiteral("line one\nline two"));
        box->button(QMessageBox::Retry)->click();
    });
    // The "\r" in the message text reaches the box as "\n", as the text check inside the callback
    // expects. Clicking the box's Retry button maps back to Reply::Retry.
    EXPECT_EQ(op.Ask({"line one\rline two", "Configuration", Buttons::AbortRetryIgnore, Icon::Exclamation}),
              Reply::Retry);
}

TEST(GuiOperatorTest, EntriesAreCheckedInFrmInputValue) {
    App();
    VirtualClock clock;
    GuiOperator op(clock);
    WhenModal([](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), QStringLiteral("frmInputValue"));
        // 42.5 lies inside the 0 to 100 range set on the request below, so OK accepts the entry
        // and returns it as the value.
        modal->findChild<QLineEdit*>(QStringLiteral("InputValue"))->setText(QStringLiteral("42.5"));
        modal->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    ValueRequest request;
    request.min = 0;
    request.max = 100;
    const ValueReply reply = op.EnterValue(request);
    EXPECT_TRUE(reply.accepted);
    EXPECT_DOUBLE_EQ(reply.value, 42.5);
}

}  // namespace
}  // namespace benchcal
