// The serial numbers window against a unit in process.
#include "fake_unit.h"
#include "protocol/instrument.h"
#include "support/test_session.h"
#include "ui/frmSerialNumbersandManufacturingDate.h"
#include "support/qt_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace benchcal {
namespace {

using testing::App;
using testing::Child;

// Each test builds the window over the fixture's fake unit, so values set on the unit before Open
// appear in the fields and values sent show up in the unit's registers.
class SerialNumbersWindowTest : public ::testing::Test {
protected:
    // gc is built from s and unit, which are declared before it and so already exist when it is
    // constructed.
    SerialNumbersWindowTest() : gc(s.session, unit) {
        App();
        s.session.CommOpen = true;
        s.session.RetryCount = 2;
    }
    // Factory mode and the jig prefix are set before the window is built: in factory mode the
    // title starts with the prefix, and outside it the title ends in (Locked).
    std::unique_ptr<frmSerialNumbersandManufacturingDate> Open(bool factory) {
        s.session.FactoryMode = factory;
        s.session.JigPrefix = factory ? "JIG #1 - " : "";
        return std::make_unique<frmSerialNumbersandManufacturingDate>(s.session, gc);
    }
    // Fields 0 to 3 hold the date, the instrument serial, the cassette serial and the pressure.
    QLineEdit* Value(QWidget& w, int i) {
        return w.findChild<QLineEdit*>(QStringLiteral("lblSerialNumbersValues(%1)").arg(i));
    }
    void Send(QWidget& w, int i) {
        w.findChild<QPushButton*>(QStringLiteral("cmdSendSerialNumbers(%1)").arg(i))->click();
    }
    testing::TestSession s;
    testing::FakeUnit unit;
    Instrument gc;
};

TEST_F(SerialNumbersWindowTest, ShowsWhatTheUnitHoldsAndIsLockedOutsideTheFactory) {
    // As a three-byte signed number, 0xFFFF6A is -150 hundredths, which is shown as -1.50.
    unit.SetNumber(127, 242, 3, 0xFFFF6A);
    auto w = Open(false);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Serial Numbers and manufacturing date (Locked)"));
    EXPECT_EQ(Value(*w, 0)->text(), QStringLiteral("12312019"));
    EXPECT_EQ(Value(*w, 1)->text(), QStringLiteral("712001234"));
    EXPECT_EQ(Value(*w, 2)->text(), QStringLiteral("712101234"));
    EXPECT_EQ(Value(*w, 3)->text(), QStringLiteral("99.87"));
    EXPECT_EQ(Child<QLabel>(*w, "lblPressureOffset")->text(), QStringLiteral("-1.50"));
    EXPECT_EQ(Child<QLabel>(*w, "LblTotRun")->text(), QStringLiteral("1234"));
    EXPECT_EQ(Open(true)->windowTitle(), QStringLiteral("JIG #1 - Serial Numbers and manufacturing date"));
}

TEST_F(SerialNumbersWindowTest, OutsideTheFactoryOnlySerialAndPressureMayBeSent) {
    auto w = Open(false);
    Value(*w, 0)->setText(QStringLiteral("01012020"));
    Send(*w, 0);
    // The refused date gives exactly one message and leaves the unit's date as it was.
    ASSERT_EQ(s.op.MessageTexts().size(), 1u);
    EXPECT_EQ(s.op.MessageTexts()[0], kFactoryOnlyText);
    EXPECT_EQ(s.op.History()[0].message.title, "Serial Numbers");
    EXPECT_EQ(unit.Text(134, 113), "12312019");
    // Outside the factory, send-all is refused too, which adds a second message.
    Child<QPushButton>(*w, "cmdSendAllSerialNumbers")->click();
    EXPECT_EQ(s.op.MessageTexts().size(), 2u);

    Value(*w, 1)->setText(QStringLiteral("712009999"));
    Send(*w, 1);
    // The unit stores the serial blank-padded to twelve characters, and the field shows it trimmed
    // after the reload.
    EXPECT_EQ(unit.Text(134, 112), "712009999   ");
    EXPECT_EQ(Value(*w, 1)->text(), QStringLiteral("712009999")) << "reloaded from the unit";
}

TEST_F(SerialNumbersWindowTest, RefusedDateIsNotSentAndSendAllStopsAtTheFirstRefusal) {
    auto w = Open(true);
    Value(*w, 0)->setText(QStringLiteral("13012019"));
    Send(*w, 0);
    EXPECT_EQ(s.op.MessageTexts().back(),
              "Sorry the date must be 8 characters, with valid Month, Day, and Year\rA valid date is 'MMDDYYYY'");
    EXPECT_EQ(Value(*w, 0)->text(), QStringLiteral("12312019")) << "the reload shows what the unit kept";

    Value(*w, 0)->setText(QStringLiteral("06152021"));
    Value(*w, 1)->setText(QStringLiteral("712011111"));
    Value(*w, 2)->setText(QStringLiteral("712341234"));  // not a cassette number
    Value(*w, 3)->setText(QStringLiteral("120"));
    // 77 goes into the offset register just before the send so that any pressure write would
    // change it.
    unit.SetNumber(127, 242, 3, 77);
    // Values are sent in field order. The cassette refusal stops the run, so the date and serial
    // are written and the cassette and pressure are not.
    Child<QPushButton>(*w, "cmdSendAllSerialNumbers")->click();
    EXPECT_EQ(unit.Text(134, 113), "06152021");
    EXPECT_EQ(unit.Text(134, 112), "712011111   ");
    EXPECT_EQ(unit.Text(134, 114), "712101234   ");
    EXPECT_EQ(unit.Number(127, 242), 77u) << "the pressure after the refusal is not sent";
}

TEST_F(SerialNumbersWindowTest, PressureSendWritesTheOffsetAndResetZeroesTheRuns) {
    auto w = Open(false);
    Value(*w, 3)->setText(QStringLiteral("101.3"));
    Send(*w, 3);
    // The unit reads 99.87, so 101.3 needs an offset of 1.43, which is stored as 143.
    EXPECT_EQ(unit.Number(127, 242), 143u);
    EXPECT_EQ(Child<QLabel>(*w, "lblPressureOffset")->text(), QStringLiteral("1.43"));
    // The count cannot come back: it is cleared only once confirmed.
    const auto runs = unit.Number(127, 13);
    // A zero count would make the Cancel check prove nothing.
    ASSERT_NE(runs, 0u);
    // The reply is set before the click because the confirmation is asked inside the click
    // handler.
    s.op.Answer(Reply::Cancel);
    Child<QPushButton>(*w, "cmdResetTotalRun")->click();
    EXPECT_EQ(unit.Number(127, 13), runs);
    s.op.Answer(Reply::Ok);
    Child<QPushButton>(*w, "cmdResetTotalRun")->click();
    EXPECT_EQ(Child<QLabel>(*w, "LblTotRun")->text(), QStringLiteral(" 0"));
    EXPECT_EQ(unit.Number(127, 13), 0u);
}

}  // namespace
}  // namespace benchcal
