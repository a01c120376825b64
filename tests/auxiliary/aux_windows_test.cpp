// The auxiliary modules' direct-command windows on the offscreen platform
// against the virtual bench: each window's controls from its layout, the
// buttons that only the jig gets, and the modules window's "Manual on/off"
// opening the window of the position for its module index.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QTimer>

#include "aux_bench.h"
#include "inlets/gas_table_source.h"
#include "modules/modules_available.h"
#include "support/qt_app.h"
#include "ui/access_keys.h"
#include "ui/frmAOIDirectCommands.h"
#include "ui/frmAuxPDirectCommands.h"
#include "ui/frmAuxTDirectCommands.h"
#include "ui/frmModulesAvailable.h"

namespace benchcal::testing {
namespace {

// A control counts only if it exists and is visible. isVisible also needs the window itself to be
// shown, which is why each test calls show() first.
bool Shown(const QWidget& w, const char* name) {
    const QWidget* child = w.findChild<QWidget*>(QString::fromLatin1(name));
    return child != nullptr && child->isVisible();
}

QString Caption(const QWidget& w, const char* name) {
    const auto* button = w.findChild<QPushButton*>(QString::fromLatin1(name));
    // A missing button yields "(none)", so the failing expectation prints that text instead of
    // crashing on a null pointer.
    return button != nullptr ? PlainCaption(button->text()) : QStringLiteral("(none)");
}

struct WindowBench {
    // b must be declared before tables, because tables is built from *b.book during member
    // initialisation. Swapping the two declarations would hand it an unconstructed workbook.
    explicit WindowBench(bool factory = true, const AuxSetup& setup = {}) : b(setup, factory), tables(*b.book) {
        App();
        // Every window title below begins with this prefix.
        b.session.JigPrefix = "(2) ";
    }
    AuxBench b;
    WorkbookLinearTables tables;
};

TEST(AuxWindows, EachWindowShowsItsLayout) {
    WindowBench w;
    // The last argument is the module index. Index 1 is used here and index 0 in the jig-less
    // test.
    frmAuxPDirectCommands pressure(w.b.session, *w.b.gc, *w.b.ports, w.tables, 1);
    pressure.show();
    EXPECT_EQ(pressure.objectName(), "frmAuxPDirectCommands");
    EXPECT_EQ(pressure.windowTitle(), "(2) Aux Pressure module -  Direct commands");
    EXPECT_TRUE(Shown(pressure, "fraValves"));
    EXPECT_TRUE(Shown(pressure, "UploaddefauldTabs"));
    EXPECT_EQ(Caption(pressure, "cmdCh2(7)"), "1000");
    // The absence of a fourth channel row (cmdCh3) shows that the pressure window lays out three
    // channels.
    EXPECT_FALSE(Shown(pressure, "cmdCh3(0)")) << "three channels";

    frmAuxTDirectCommands temperature(w.b.session, *w.b.gc, *w.b.ports, w.tables, 1);
    temperature.show();
    EXPECT_EQ(temperature.windowTitle(), "(2) Aux Temperature module -  Direct commands");
    EXPECT_FALSE(Shown(temperature, "fraValves"));
    // Unlike fraValves, which is only hidden, the temperature window has no UploaddefauldTabs
    // child at all.
    EXPECT_EQ(temperature.findChild<QWidget*>(QStringLiteral("UploaddefauldTabs")), nullptr);
    EXPECT_EQ(Caption(temperature, "cmdCh1(7)"), "120");
    EXPECT_EQ(Caption(temperature, "cmdTSpecial(0)"), "T1/T2d");
    EXPECT_EQ(Caption(temperature, "cmdTSpecial(1)"), "T1s");
    EXPECT_EQ(Caption(temperature, "cmdTSpecial(2)"), "T2s");
    EXPECT_EQ(temperature.findChild<QGroupBox*>(QStringLiteral("fraActions"))->title(), "Temperature curve");

    frmAOIDirectCommands aoi(w.b.session, *w.b.gc, *w.b.ports, w.tables);
    aoi.show();
    EXPECT_EQ(aoi.windowTitle(), "(2) AOI Direct commands");
    EXPECT_EQ(Caption(aoi, "cmdCh3(1)"), "0.2 V");
    EXPECT_EQ(Caption(aoi, "cmdCheckStartOut"), "Check Start Otput");
    EXPECT_TRUE(Shown(aoi, "cmdCheckStartOut"));
    EXPECT_TRUE(Shown(aoi, "lblRead(4)")) << "the voltmeter line";
}

TEST(AuxWindows, WithoutTheJigNoValvesMeterLinesOrStartOutCheck) {
    // false builds a bench without the factory jig. The valve frame, the meter lines and the Start
    // Out check must all stay hidden.
    WindowBench w(false);
    frmAuxPDirectCommands pressure(w.b.session, *w.b.gc, *w.b.ports, w.tables, 0);
    pressure.show();
    EXPECT_FALSE(Shown(pressure, "fraValves"));
    EXPECT_FALSE(Shown(pressure, "lblRead(3)"));
    frmAOIDirectCommands aoi(w.b.session, *w.b.gc, *w.b.ports, w.tables);
    aoi.show();
    EXPECT_FALSE(Shown(aoi, "cmdCheckStartOut"));
    EXPECT_FALSE(Shown(aoi, "lblRead(4)"));
}

TEST(AuxWindows, ModulesWindowManualOpensThePositionsWindowForItsModule) {
    WindowBench w;
    ModuleProcedures procedures;
    // The controller is passed as a getter, so the commands fetch w.b.gc when they run rather than
    // at registration.
    AddAuxiliaryDirectCommands(procedures, w.b.session, [&] { return w.b.gc.get(); }, *w.b.ports, w.tables);
    frmModulesAvailable modules(w.b.session, *w.b.gc, procedures, w.tables);
    // 300 ms of bench time lets the modules window finish its scan before the Manual buttons are
    // used.
    w.b.clock.Advance(300);  // the scan
    std::vector<std::pair<QString, int>> opened;
    const auto openManual = [&](const char* button) {
        // The queued callback runs inside the modal dialog's event loop once click() opens it. It
        // clears the log, advances one direct-command tick, records the window's name and the
        // address of its first command (-1 if none), then closes the dialog so click() returns.
        QTimer::singleShot(0, [&] {
            if (auto* window = qobject_cast<DirectWindow*>(QApplication::activeModalWidget())) {
                w.b.link->ClearSent();
                w.b.clock.Advance(kDirectTickMs);
                opened.emplace_back(window->objectName(),
                                    w.b.link->Sent().empty() ? -1 : w.b.link->Sent().front().address);
                window->done(QDialog::Accepted);
            }
        });
        auto* manual = modules.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(manual, nullptr) << button;
        manual->click();
    };
    openManual("cmdExtPManual(1)");
    openManual("cmdExtTManual(1)");
    openManual("cmdAOIManual");
    // The index picks the address. ExtP position 1 is kAuxP 0x54 + 1 = 0x55, ExtT position 1 is
    // 0x51, and the single AOI module is 0x74.
    EXPECT_EQ(opened, (std::vector<std::pair<QString, int>>{{"frmAuxPDirectCommands", 0x55},
                                                            {"frmAuxTDirectCommands", 0x51},
                                                            {"frmAOIDirectCommands", 0x74}}));
}

}  // namespace
}  // namespace benchcal::testing
