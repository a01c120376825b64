// The four inlet direct-command windows on the offscreen platform against
// the virtual bench: their controls per kind, value buttons, the read-out
// lines with their marks, the valve pairs, field mode, the reset button and
// a lost link.
#include "ui/access_keys.h"
#include "direct_bench.h"
#include "inlets/GCInjGlb.h"
#include "ui/frmGSVDirectCommands.h"
#include "ui/frmHeSaverDirectCommands.h"
#include "ui/frmModulesAvailable.h"
#include "ui/frmPTVDirectCommands.h"
#include "ui/frmSSLDirectCommands.h"
#include "support/qt_app.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace benchcal {
namespace {

using testing::App;
using testing::DirectBench;
using testing::InletBench;

// Builds the name an indexed control carries, e.g. Indexed("VLVOn", 3) gives "VLVOn(3)".
QString Indexed(const char* name, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index); }

template <typename T>
T* Find(const QWidget& w, const QString& name) {
    // A missing child is reported as a non-fatal failure that carries its name, and the test goes
    // on.
    T* child = w.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

QPushButton* Button(const QWidget& w, const char* name, int index) {
    return Find<QPushButton>(w, Indexed(name, index));
}

bool Shown(const QWidget& w, const QString& name) {
    // A child that does not exist counts as not shown, so an expected false also holds for an
    // absent control.
    const QWidget* child = w.findChild<QWidget*>(name);
    return child != nullptr && child->isVisible();
}

std::unique_ptr<InletDirectWindow> Open(DirectBench& b, int kind) {
    // The application object must exist before any widget is built.
    App();
    std::unique_ptr<InletDirectWindow> window;
    // Any kind other than PTV, GSV or He Saver gets the SSL window.
    switch (kind) {
    case inlet_kind::kPtv: window = std::make_unique<frmPTVDirectCommands>(b.session, *b.gc, *b.ports, b.tables); break;
    case inlet_kind::kGsv: window = std::make_unique<frmGSVDirectCommands>(b.session, *b.gc, *b.ports, b.tables); break;
    case inlet_kind::kHeSaver:
        window = std::make_unique<frmHeSaverDirectCommands>(b.session, *b.gc, *b.ports, b.tables);
        break;
    default: window = std::make_unique<frmSSLDirectCommands>(b.session, *b.gc, *b.ports, b.tables); break;
    }
    // The window must be shown, because isVisible is false for every child of a hidden top-level,
    // and Shown relies on it.
    window->show();
    return window;
}

// One direct-command tick on the virtual clock drives one refresh step of the open window, which
// reads and marks one read-out line.
void NextTick(DirectBench& b) { b.clock.Advance(kDirectTickMs); }

struct WindowCase {
    int kind;
    const char* position;  // "" for the built-in bench
    const char* benchKind;
    int side;
    const char* objectName;
    const char* caption;
    bool purgeRow;
    const char* extraFrame;  // "" when the kind has none
    bool n2Valve;
};

class EachWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(EachWindow, ShowsItsKindsControls) {
    const WindowCase& c = GetParam();
    // *c.position tests only the first character, so an empty position builds the default bench.
    DirectBench b(*c.position ? InletBench(c.position, c.benchKind, "US1234520001") : "");
    // The jig prefix is put in front of the window caption, as the title check below expects.
    b.session.JigPrefix = "(2) ";
    b.session.CurrentSide = c.side;
    auto w = Open(b, c.kind);
    EXPECT_EQ(w->objectName(), QString::fromLatin1(c.objectName));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("(2) ") + QString::fromLatin1(c.caption));
    EXPECT_EQ(Find<QGroupBox>(*w, QStringLiteral("fraChannels"))->title(), QStringLiteral("Channels: "));
    EXPECT_EQ(Find<QGroupBox>(*w, QStringLiteral("fraActual"))->title(), QStringLiteral("Actual values: "));
    EXPECT_EQ(PlainCaption(Find<QPushButton>(*w, QStringLiteral("UploaddefauldTabs"))->text()),
              QStringLiteral("Reset calibration tables to default"));
    EXPECT_EQ(Shown(*w, Indexed("cmdCh2", 0)), c.purgeRow);
    EXPECT_EQ(Shown(*w, Indexed("lblRead", 2)), c.purgeRow);
    EXPECT_EQ(Shown(*w, Indexed("VLVOn", 3)), c.n2Valve) << "V4 starts off";
    // Each valve shows only the button that would change its state. VLVOff(0) visible and VLVOn(0)
    // hidden mean V1 starts on, while VLVOn(6) visible means V7 starts off.
    EXPECT_TRUE(Shown(*w, Indexed("VLVOff", 0)));
    EXPECT_FALSE(Shown(*w, Indexed("VLVOn", 0)));
    EXPECT_TRUE(Shown(*w, Indexed("VLVOn", 6)));
    EXPECT_EQ(Button(*w, "VLVOn", 4)->toolTip(), QStringLiteral("Solenoid valve for Purge OUT"));
    EXPECT_EQ(w->findChild<QWidget*>(Indexed("VLVOn", 1)), nullptr) << "V2 has no buttons";
    auto* extra = w->findChild<QGroupBox*>(QStringLiteral("fraExtraValve"));
    EXPECT_EQ(extra != nullptr, *c.extraFrame != '\0');
    if (extra != nullptr) {
        EXPECT_EQ(extra->title(), QString::fromLatin1(c.extraFrame));
    }
    // Before the first tick the read-outs hold placeholder text.
    EXPECT_EQ(Find<QLabel>(*w, Indexed("lblRead", 0))->text(), QStringLiteral("-----"));
    EXPECT_EQ(Find<QLabel>(*w, QStringLiteral("lblTime"))->text(), QStringLiteral("...."));

    // The first value button of the temperature row reads like the kind's table.
    const auto& temperatures = DirectLayoutFor(c.kind).rows[3].values;
    // Row 3 of the kind's layout is the temperature row. The eighth button's caption must be
    // QString::number of the table's eighth value.
    EXPECT_EQ(Button(*w, "cmdCh3", 7)->text(), QString::number(temperatures[7]));

    NextTick(b);
    EXPECT_TRUE(Shown(*w, Indexed("LastUpdated", 0)));
    EXPECT_TRUE(Find<QLabel>(*w, Indexed("lblRead", 0))->text().startsWith(QStringLiteral("P Set kPa:")))
        << "the module in the window's position answers";
}

// SSL and PTV run on the built-in bench. GSV and He Saver get a bench with that module in the
// front or back inlet. Only GSV lacks the purge row, and only He Saver starts with V4's On button
// shown.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EachWindow,
    ::testing::Values(
        WindowCase{inlet_kind::kSsl, "", "", 0, "frmSSLDirectCommands", "SSL Direct commands", true, "", false},
        WindowCase{inlet_kind::kPtv, "", "", 1, "frmPTVDirectCommands", "PTV Direct commands", true, "", false},
        WindowCase{inlet_kind::kGsv, "front inlet", "GSV", 0, "frmGSVDirectCommands", "GSV Direct commands", false,
                   "Gas Sampling valve", false},
        WindowCase{inlet_kind::kHeSaver, "back inlet", "HeSaver", 1, "frmHeSaverDirectCommands",
                   "He Saver Direct commands", true, "He Saver valve", true}));

TEST(InletDirectWindow, ValueButtonSendsOnStateAndSetpointAndZeroOnlySwitchesOff) {
    DirectBench b;
    auto w = Open(b, inlet_kind::kSsl);
    NextTick(b);
    // The count of sent commands is taken before the click, so Count only sees what the click
    // itself sent.
    std::size_t before = b.link->Sent().size();
    Button(*w, "cmdCh0", 5)->click();  // 250 kPa
    // A non-zero value sends exactly one on-state command (0x04) and one set-point command (0x02)
    // to 0x20. The set point then reads back as 250.
    EXPECT_EQ(b.Count(0x20, 0x04, before), 1);
    EXPECT_EQ(b.Count(0x20, 0x02, before), 1);
    float value = 0;
    ASSERT_EQ(InletRead(*b.gc, InletFamily::SslType, ChannelOp::ReadSetpoint, InletChannel::Pressure, 0, value), 0);
    EXPECT_EQ(value, 250.0f);
    EXPECT_TRUE(w->isEnabled());

    before = b.link->Sent().size();
    // Button 0 is the zero value. It sends only the on-state command, which switches the channel
    // off, and sends no set point.
    Button(*w, "cmdCh0", 0)->click();
    EXPECT_EQ(b.Count(0x20, 0x04, before), 1);
    EXPECT_EQ(b.Count(0x20, 0x02, before), 0) << "no set-point for 0";
    ASSERT_EQ(InletRead(*b.gc, InletFamily::SslType, ChannelOp::ReadOnState, InletChannel::Pressure, 0, value), 0);
    EXPECT_EQ(value, 0.0f);
}

TEST(InletDirectWindow, RefreshCycleWrapsAndMarksOneLineAtATime) {
    DirectBench b;
    auto w = Open(b, inlet_kind::kSsl);
    for (int tick = 0; tick < 2 * kReadoutLines + 1; ++tick) {
        NextTick(b);
        const int line = tick % kReadoutLines;
        for (int i = 0; i < kReadoutLines; ++i)
            EXPECT_EQ(Shown(*w, Indexed("LastUpdated", i)), i == line) << "tick " << tick << " mark " << i;
    }
    // After the loop every line has been read at least once, so each label carries its own prefix.
    EXPECT_TRUE(Find<QLabel>(*w, Indexed("lblRead", 3))->text().startsWith(QStringLiteral("T Set \u00BAC:")));
    EXPECT_TRUE(Find<QLabel>(*w, Indexed("lblRead", 4))->text().startsWith(QStringLiteral("P ext ref. kPa:")));
    EXPECT_TRUE(Find<QLabel>(*w, Indexed("lblRead", 5))->text().startsWith(QStringLiteral("F ext ref. ml/min:")));
    EXPECT_NE(Find<QLabel>(*w, QStringLiteral("lblTime"))->text(), QStringLiteral("...."));
}

TEST(InletDirectWindow, FieldModeHidesTheMeterLinesAndTheValvesFrame) {
    DirectBench b;
    b.session.UseFactoryMeters = false;
    auto w = Open(b, inlet_kind::kSsl);
    EXPECT_FALSE(Shown(*w, QStringLiteral("fraValves")));
    EXPECT_FALSE(Shown(*w, Indexed("lblRead", 4)));
    EXPECT_FALSE(Shown(*w, Indexed("lblRead", 5)));
    for (int tick = 0; tick < kReadoutLines; ++tick)
        NextTick(b);
    EXPECT_FALSE(Shown(*w, Indexed("LastUpdated", 4)));
    EXPECT_FALSE(Shown(*w, Indexed("LastUpdated", 5)));
    EXPECT_TRUE(b.op.History().empty()) << "no meter reading is asked for";
}

TEST(InletDirectWindow, ValvePairsOfferTheButtonThatChangesTheState) {
    DirectBench b;
    auto w = Open(b, inlet_kind::kSsl);
    NextTick(b);
    // Clicking On drives jig output 6 on the virtual bench and swaps which button of the pair is
    // shown.
    Button(*w, "VLVOn", 6)->click();
    EXPECT_TRUE(b.bench->GetBench().JigOutput(6));
    EXPECT_FALSE(Shown(*w, Indexed("VLVOn", 6)));
    EXPECT_TRUE(Shown(*w, Indexed("VLVOff", 6)));
    Button(*w, "VLVOff", 6)->click();
    EXPECT_FALSE(b.bench->GetBench().JigOutput(6));
    EXPECT_TRUE(Shown(*w, Indexed("VLVOn", 6)));
}

TEST(InletDirectWindow, SamplingValveToggleShowsTheValveState) {
    DirectBench b(InletBench("front inlet", "GSV", "US1235020001"));
    auto w = Open(b, inlet_kind::kGsv);
    NextTick(b);
    auto* label = Find<QLabel>(*w, QStringLiteral("lblExtraValve"));
    auto* toggle = Find<QPushButton>(*w, QStringLiteral("cmdExtraValve"));
    EXPECT_EQ(label->text(), QStringLiteral("GSV sampling valve is: Off"));
    EXPECT_EQ(toggle->text(), QStringLiteral("On"));
    // Each click flips the sampling valve. The label then shows the new state and the button
    // offers the opposite one.
    toggle->click();
    EXPECT_EQ(label->text(), QStringLiteral("GSV sampling valve is: On"));
    EXPECT_EQ(toggle->text(), QStringLiteral("Off"));
}

TEST(InletDirectWindow, ResetUploadsTheGsvTablesOfItsSheets) {
    DirectBench b(InletBench("front inlet", "GSV", "US1235020001"));
    auto w = Open(b, inlet_kind::kGsv);
    // The reply is queued before the click, so the confirmation that the reset asks for is
    // answered OK.
    b.op.Answer(Reply::Ok);
    Find<QPushButton>(*w, QStringLiteral("UploaddefauldTabs"))->click();
    // The sheets are asked for in this order, and the split channel must then hold sheet 14's
    // table. Afterwards the window is enabled again and refreshing has resumed.
    EXPECT_EQ(b.tables.asked, (std::vector<int>{0, 14, 2}));
    CalibrationTable split{};
    ASSERT_EQ(ReadInletCalTable(*b.gc, InletFamily::SslType, InletChannel::Split, 0, split), 0);
    EXPECT_EQ(split, testing::SheetTables::Of(14));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->Commands().Refreshing());
}

TEST(InletDirectWindow, LostLinkTellsTheOperatorStopsAndClosesTheWindowOnly) {
    DirectBench b;
    auto w = Open(b, inlet_kind::kSsl);
    NextTick(b);
    // The link drops between two ticks, so the second tick is the one that must notice it.
    b.session.CommOpen = false;
    NextTick(b);
    // The lost link closes only this window, with Accepted. It stops the refresh and tells the
    // operator kDirectLinkLostText, while the application keeps running.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->Commands().Refreshing());
    ASSERT_FALSE(b.op.MessageTexts().empty());
    EXPECT_EQ(b.op.MessageTexts().back(), kDirectLinkLostText);
    EXPECT_FALSE(QCoreApplication::closingDown()) << "the program goes on";
}

TEST(InletDirectWindow, OkDuringACommandClosesOnceItEnds) {
    DirectBench b;
    auto w = Open(b, inlet_kind::kSsl);
    NextTick(b);
    bool pressed = false;
    // The observer fires while the click's first command is being sent. A done() requested then
    // must wait until that command ends.
    b.link->SetObserver([&](const testing::SentCommand&) {
        if (!pressed) {
            pressed = true;
            w->done(QDialog::Accepted);
            EXPECT_TRUE(w->isVisible()) << "not while the command runs";
        }
    });
    // Once the command ends, the pending close takes effect and the refresh stops.
    Button(*w, "cmdCh1", 3)->click();
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->Commands().Refreshing());
}

// "Manual on/off" of the modules window opens the window of the position's
// kind for that position.
TEST(InletDirectWindow, ModulesWindowManualOpensTheWindowOfThePositionsKind) {
    DirectBench b;
    App();
    ModuleProcedures procedures;
    // The GC is handed over as a getter, so the commands fetch the pointer when they run.
    AddInletDirectCommands(procedures, b.session, [&] { return b.gc.get(); }, *b.ports, b.tables);
    frmModulesAvailable modules(b.session, *b.gc, procedures, b.tables);
    // The modules window scans the positions during these 300 virtual milliseconds, and the Manual
    // buttons act on what the scan found.
    b.clock.Advance(300);  // the scan
    std::vector<std::pair<QString, int>> opened;
    const auto openManual = [&](const char* button) {
        // The click runs the direct window modally, so the check is queued first. It records the
        // window's name and CurrentSide while the window is up, then closes it so the click
        // returns.
        QTimer::singleShot(0, [&] {
            if (auto* w = qobject_cast<InletDirectWindow*>(QApplication::activeModalWidget())) {
                opened.emplace_back(w->objectName(), b.session.CurrentSide);
                w->done(QDialog::Accepted);
            }
        });
        Find<QPushButton>(modules, QString::fromLatin1(button))->click();
    };
    openManual("cmdBInjManual");
    openManual("cmdFInjManual");
    // On the default bench the back inlet holds a PTV on side 1 and the front inlet an SSL on side
    // 0.
    EXPECT_EQ(opened, (std::vector<std::pair<QString, int>>{{QStringLiteral("frmPTVDirectCommands"), 1},
                                                            {QStringLiteral("frmSSLDirectCommands"), 0}}));
}

}  // namespace
}  // namespace benchcal
