// The message, entry and wait dialogs.
#include "core/clock.h"
#include "core/operator.h"
#include "ui/frmInputValue.h"
#include "ui/frmMsgBx.h"
#include "ui/frmWait.h"
#include "support/qt_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace benchcal {
namespace {

using testing::App;
using testing::Child;

// Runs each message-box test on a virtual clock. Beeps are recorded rather than sounded.
class MsgBxTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    VirtualClock clock;
    std::vector<std::int64_t> beeps;
    // Each beep logs the clock time at which it happened, so intervals can be checked exactly.
    frmMsgBx::Beep Recorder() {
        return [this] { beeps.push_back(clock.ElapsedMs()); };
    }
};

TEST_F(MsgBxTest, BeepsEverFasterThenStartsOverUntilAnswered) {
    // A second argument of 0 gives a box with OK only.
    frmMsgBx box(clock, "Connect the meter", 0, "Title", nullptr, Recorder());
    box.show();
    clock.Advance(30000);
    // 1500, 1400, ..., 200 between beeps, then 1500 again.
    std::vector<std::int64_t> expected;
    std::int64_t t = 0;
    int interval = 1500;
    while (t + interval <= 30000) {
        t += interval;
        expected.push_back(t);
        interval = NextBeepInterval(interval);
    }
    EXPECT_EQ(beeps, expected);
    // The ASSERT makes sure indices 13 and 14 exist before they are read. beeps[13] - beeps[12] is
    // the 14th interval (200 ms) and the next one starts over at 1500 ms.
    ASSERT_GE(beeps.size(), 16u);
    EXPECT_EQ(beeps[13] - beeps[12], 200);
    EXPECT_EQ(beeps[14] - beeps[13], 1500);

    // After OK, ten more seconds must add no beeps, and OK gives a result of 0.
    Child<QPushButton>(box, "cmdOK")->click();
    const auto heard = beeps.size();
    clock.Advance(10000);
    EXPECT_EQ(beeps.size(), heard) << "beeping goes on after the answer";
    EXPECT_EQ(box.Result(), 0);
}

// Cancel is hidden unless the second argument is -1. isVisibleTo lets this be checked before the
// box is shown. Closing the window gives the same -1 as Cancel.
TEST_F(MsgBxTest, CancelOnlyWhenAskedForAndClosingCountsAsCancel) {
    frmMsgBx okOnly(clock, "Done", 0, "T", nullptr, Recorder());
    EXPECT_FALSE(Child<QPushButton>(okOnly, "cmdCancel")->isVisibleTo(&okOnly));
    frmMsgBx both(clock, "Go on?", -1, "T", nullptr, Recorder());
    EXPECT_TRUE(Child<QPushButton>(both, "cmdCancel")->isVisibleTo(&both));
    both.show();
    Child<QPushButton>(both, "cmdCancel")->click();
    EXPECT_EQ(both.Result(), -1);
    frmMsgBx closed(clock, "Go on?", -1, "T", nullptr, Recorder());
    closed.show();
    closed.close();
    EXPECT_EQ(closed.Result(), -1);
}

struct EntryCase {
    const char* name;
    InputCheck check;
    double min, max;
    int maxLength;
    // Characters the box must be left holding after a refusal.
    const char* typed;
    bool accepted;
    const char* message;  // prefix of the refusal message
    const char* keptText;
    // Value the accepted text must parse to.
    double value;
};
// Test listings name the case, not its bytes.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class EntryTest : public ::testing::TestWithParam<EntryCase> {
protected:
    void SetUp() override { App(); }
};

// ScriptedOperator collects the refusal notices instead of showing them. A refusal must produce
// exactly one notice, titled with the request's caption, and leave the dialog open.
TEST_P(EntryTest, ChecksTheTypedTextWhenOkIsPressed) {
    const EntryCase& c = GetParam();
    ScriptedOperator notices;
    frmInputValue dialog(notices);
    ValueRequest request;
    request.caption = "Pressure meter";
    request.check = c.check;
    request.min = c.min;
    request.max = c.max;
    request.maxLength = c.maxLength;
    dialog.SetRequest(request);
    dialog.show();
    auto* box = Child<QLineEdit>(dialog, "InputValue");
    box->setText(QString::fromLatin1(c.typed));
    Child<QPushButton>(dialog, "cmdOK")->click();

    EXPECT_EQ(dialog.Reply().accepted, c.accepted);
    EXPECT_EQ(dialog.isVisible(), !c.accepted) << "a refused entry keeps the dialog open";
    if (c.accepted) {
        EXPECT_TRUE(notices.History().empty());
        EXPECT_EQ(dialog.Reply().text, c.typed);
        EXPECT_DOUBLE_EQ(dialog.Reply().value, c.value);
    } else {
        ASSERT_EQ(notices.History().size(), 1u);
        EXPECT_EQ(notices.History()[0].message.title, "Pressure meter");
        // rfind(prefix, 0) == 0 checks that the text starts with the expected message.
        EXPECT_EQ(notices.History()[0].message.text.rfind(c.message, 0), 0u)
            << notices.History()[0].message.text;
        EXPECT_EQ(box->text().toStdString(), c.keptText);
    }
}

// The upper limit itself is accepted, and non-numeric text is accepted as 0. For a refused
// fraction, the box keeps "12.", the first 3 characters, because maxLength is 3. A 13-character
// text is refused and cut to 12. The last argument names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Checks, EntryTest,
    ::testing::Values(
        EntryCase{"UpperLimitAccepted", InputCheck::Number, 0, 1200, 0, "1200", true, "", "", 1200},
        EntryCase{"AboveLimitRefused", InputCheck::Number, 0, 1200, 0, "1200.5", false,
                  "The value you entered is out of limits.\rThe acceptable values are 0 - 1200.",
                  "1200.5", 0},
        EntryCase{"NotANumberIsZero", InputCheck::Number, 0, 1200, 0, "abc", true, "", "", 0},
        EntryCase{"WholeAccepted", InputCheck::WholeNumber, 0, 100, 4, "12", true, "", "", 12},
        EntryCase{"FractionRefused", InputCheck::WholeNumber, 0, 100, 3, "12.5", false,
                  "The entered value is not an integer.\rPlease enter only integers without decimals.",
                  "12.", 0},
        EntryCase{"TextTooLongCut", InputCheck::Text, 0, 0, 12, "7120012345678", false,
                  "The characters you entered are too many.\rMaximum  12 characters.", "712001234567", 0},
        EntryCase{"TextFits", InputCheck::Text, 0, 0, 12, "712001234", true, "", "", 712001234}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryDialogTest, CancelLeavesNothingAccepted) {
    App();
    ScriptedOperator notices;
    frmInputValue dialog(notices);
    // The first argument fills the text box, and an empty caption leaves the window title
    // unchanged.
    dialog.SetCaption_and_Labels("5", "", "Type the flow", "Flow:", "(ml/min)");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Input value")) << "an empty caption keeps the window's";
    EXPECT_EQ(Child<QLineEdit>(dialog, "InputValue")->text(), QStringLiteral("5"));
    dialog.show();
    Child<QPushButton>(dialog, "cmdCancel")->click();
    EXPECT_TRUE(dialog.InputCancelled());
    EXPECT_FALSE(dialog.Reply().accepted);
}

// Return in the text box must neither close the dialog nor accept the entry.
TEST(EntryDialogTest, EnterInTheTextBoxMovesOnWithoutAnswering) {
    App();
    ScriptedOperator notices;
    frmInputValue dialog(notices);
    dialog.show();
    auto* box = Child<QLineEdit>(dialog, "InputValue");
    box->setText(QStringLiteral("12"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Reply().accepted);
}

// Two nested ShowHourglass calls must put up only one visible frmWait. The spinner stays through
// busy time and while the up-arrow pointer is set, and closes within 500 ms of RestorePointer.
TEST(WaitDialogTest, SpinsWhileBusyAndClosesOnceThePointerIsBack) {
    App();
    VirtualClock clock;
    ShowHourglass(clock, nullptr);
    ShowHourglass(clock, nullptr);
    frmWait* wait = nullptr;
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("frmWait") && w->isVisible()) {
            wait = qobject_cast<frmWait*>(w);
            ++shown;
        }
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(shown, 1) << "nested busy work shows one spinner";
    EXPECT_EQ(wait->windowTitle(), QStringLiteral("Wait...."));
    clock.Advance(5000);
    EXPECT_TRUE(wait->isVisible());
    // The end of a session switches to the up-arrow: still busy.
    QApplication::changeOverrideCursor(Qt::UpArrowCursor);
    clock.Advance(500);
    EXPECT_TRUE(wait->isVisible());
    RestorePointer();
    clock.Advance(500);
    EXPECT_FALSE(wait->isVisible());
    // The spinner cycles every four frames, so frame 0 and frame 4 show the same text.
    EXPECT_EQ(frmWait::SpinnerText(0), frmWait::SpinnerText(4));
    EXPECT_EQ(frmWait::SpinnerText(3), QStringLiteral("\\  "));
}

TEST(WaitDialogTest, OpensOverItsWindowNotTheScreensMiddle) {
    App();
    VirtualClock clock;
    QWidget owner;
    owner.setGeometry(40, 40, 500, 300);
    owner.show();
    ShowHourglass(clock, &owner);
    frmWait* wait = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<frmWait*>(w); candidate && candidate->isVisible())
            wait = candidate;
    ASSERT_NE(wait, nullptr);
    // The spinner's centre must lie within 4 pixels (Manhattan distance) of its owner's centre.
    EXPECT_LE((wait->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 4);
    // The pointer is restored and the clock advanced so that no visible spinner is left behind for
    // later tests, which look through the top-level widgets.
    RestorePointer();
    clock.Advance(500);
}

}  // namespace
}  // namespace benchcal
