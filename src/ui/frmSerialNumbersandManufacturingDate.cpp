/*
 * Builds a modal grid of four editable unit values, each with its own Send button, and below them
 * the pressure offset and the total run count with a Reset button. Reload reads the whole identity
 * from the unit into the fields. Each send path shows the hourglass, sends, then reloads, so the
 * fields show what the unit now holds rather than what was typed, and finally restores the
 * pointer. Replies from the unit reach the operator through Tell. Outside factory mode a single
 * send is checked value by value, while Send all is refused outright.
 */
#include "ui/frmSerialNumbersandManufacturingDate.h"
#include "ui/access_keys.h"

#include "protocol/instrument.h"
#include "ui/frmWait.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {

constexpr const char* kMessageTitle = "Serial Numbers";
// Position i pairs with row i of kRows and with edit field i, and Send all follows this order.
// Send indexes the fields by the enum's value, so each value here must equal its position.
constexpr std::array<UnitValue, 4> kSendOrder = {UnitValue::ManufacturingDate, UnitValue::InstrumentSerial,
                                                 UnitValue::CassetteSerial, UnitValue::BarometricPressure};

struct Row {
    const char* label;
    const char* tooltip;
};
// These fill grid rows 0 to 3; the pressure offset and total runs rows follow at 4 and 5.
constexpr std::array<Row, 4> kRows = {{
    {"Manufacturing date:", "Send entered manufacturing date to instrument"},
    {"Instrument Serial Number:", "Send entered Serial number to instrument"},
    {"Electronic cassette Serial Number:", "Send entered Electronic cassette Serial Number to instrument"},
    {"Barometric Pressurer (kPa):", "Send actual barometric pressure to instrument"},
}};

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives names like "cmdSendSerialNumbers(2)", one per row.
QString Indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

}  // namespace

frmSerialNumbersandManufacturingDate::frmSerialNumbersandManufacturingDate(Session& session, Instrument& gc,
                                                                           QWidget* parent)
    : QDialog(parent), session_(session), gc_(gc) {
    setObjectName(QStringLiteral("frmSerialNumbersandManufacturingDate"));
    setModal(true);
    auto* grid = new QGridLayout;
    for (int i = 0; i < static_cast<int>(kRows.size()); ++i) {
        const Row& row = kRows[static_cast<std::size_t>(i)];
        auto* value = new QLineEdit(this);
        value->setObjectName(Indexed("lblSerialNumbersValues", i));
        value->setMinimumWidth(140);
        lblSerialNumbersValues_[static_cast<std::size_t>(i)] = value;
        auto* send = new QPushButton(QStringLiteral("Send"), this);
        send->setObjectName(Indexed("cmdSendSerialNumbers", i));
        send->setToolTip(QString::fromLatin1(row.tooltip));
        // The row index is captured by value, so each button sends its own entry.
        connect(send, &QPushButton::clicked, this, [this, i] { cmdSendSerialNumbers_Click(i); });
        grid->addWidget(new QLabel(QString::fromLatin1(row.label), this), i, 0);
        grid->addWidget(value, i, 1);
        grid->addWidget(send, i, 2);
    }
    lblPressureOffset_ = new QLabel(this);
    lblPressureOffset_->setObjectName(QStringLiteral("lblPressureOffset"));
    LblTotRun_ = new QLabel(this);
    LblTotRun_->setObjectName(QStringLiteral("LblTotRun"));
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("cmdResetTotalRun"));
    reset->setToolTip(QStringLiteral("Clear Total run of the GC"));
    connect(reset, &QPushButton::clicked, this, [this] { cmdResetTotalRun_Click(); });
    grid->addWidget(new QLabel(QStringLiteral("Pressure Offset (kPa):"), this), 4, 0);
    grid->addWidget(lblPressureOffset_, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Total runs:"), this), 5, 0);
    grid->addWidget(LblTotRun_, 5, 1);
    grid->addWidget(reset, 5, 2);

    auto* sendAll = new QPushButton(QStringLiteral("Send all"), this);
    sendAll->setObjectName(QStringLiteral("cmdSendAllSerialNumbers"));
    sendAll->setToolTip(QStringLiteral("Send all entered values to the instrument"));
    connect(sendAll, &QPushButton::clicked, this, [this] { cmdSendAllSerialNumbers_Click(); });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sendAll);
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    SetCaption();
    Reload();
    AssignAccessKeys(this);
}

void frmSerialNumbersandManufacturingDate::SetCaption() {
    std::string caption = "Serial Numbers and manufacturing date";
    // Outside factory mode the title gains " (Locked)", and the jig prefix goes in front in both
    // cases.
    if (!session_.FactoryMode && caption.back() != ')')
        caption += " (Locked)";
    setWindowTitle(Latin1(session_.JigPrefix + caption));
}

void frmSerialNumbersandManufacturingDate::Reload() {
    ShowHourglass(session_.clock, this);
    const UnitIdentity id = ReadUnitIdentity(gc_);
    // The pointers are kept in row order, so values[i] lands in field i.
    const std::array<const std::string*, 4> values = {&id.manufacturingDate, &id.instrumentSerial,
                                                      &id.cassetteSerial, &id.barometricPressure};
    for (std::size_t i = 0; i < values.size(); ++i)
        lblSerialNumbersValues_[i]->setText(Latin1(*values[i]));
    lblPressureOffset_->setText(Latin1(OffsetText(id.pressureOffset)));
    LblTotRun_->setText(Latin1(id.totalRuns));
    RestorePointer();
}

void frmSerialNumbersandManufacturingDate::Tell(const std::string& text) {
    Message message{text, kMessageTitle};
    message.callsBack = true;
    session_.op.Ask(message);
}

bool frmSerialNumbersandManufacturingDate::Send(UnitValue which) {
    // The typed text goes out as Latin-1, so characters outside that set do not come through as
    // typed.
    const QByteArray typed = lblSerialNumbersValues_[static_cast<std::size_t>(which)]->text().toLatin1();
    const UnitSendResult result = SendUnitValue(gc_, which, typed.toStdString());
    // The unit's reply text, if any, is shown whether or not the value was refused.
    if (!result.message.empty())
        Tell(result.message);
    return !result.refused;
}

void frmSerialNumbersandManufacturingDate::cmdSendSerialNumbers_Click(int index) {
    // at() throws for an index outside 0 to 3 instead of reading past the array.
    const UnitValue which = kSendOrder.at(static_cast<std::size_t>(index));
    // UnitValueSendAllowed decides for each value whether the current mode may send it. A refusal
    // sends nothing and skips the reload.
    if (!UnitValueSendAllowed(which, session_.FactoryMode)) {
        Tell(kFactoryOnlyText);
        return;
    }
    ShowHourglass(session_.clock, this);
    Send(which);
    Reload();
    RestorePointer();
}

void frmSerialNumbersandManufacturingDate::cmdSendAllSerialNumbers_Click() {
    if (!session_.FactoryMode) {
        Tell(kFactoryOnlyText);
        return;
    }
    ShowHourglass(session_.clock, this);
    // Stops at the first refused value. For example, if the instrument serial is refused, the
    // cassette serial and the pressure are not sent.
    for (const UnitValue which : kSendOrder)
        if (!Send(which))
            break;
    // Reload runs even after a refusal, so the fields show which values the unit took.
    Reload();
    RestorePointer();
}

void frmSerialNumbersandManufacturingDate::cmdResetTotalRun_Click() {
    // The count cannot be recovered once cleared.
    const Message confirm{"Reset the total run count of the GC to 0?\nThe count cannot be recovered afterwards.",
                          session_.ModeTitle, Buttons::OkCancel, Icon::Question};
    // Any answer but OK leaves the count untouched.
    if (session_.op.Ask(confirm) != Reply::Ok)
        return;
    // The label changes only when ResetTotalRuns returns 0; any other result keeps the count that
    // was shown.
    if (ResetTotalRuns(gc_) == 0)
        LblTotRun_->setText(QStringLiteral(" 0"));
}

}  // namespace benchcal
