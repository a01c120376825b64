// The detector direct-command windows and the A/D monitor on the offscreen
// platform against the virtual bench's detectors: each kind's controls, a
// value button, the valve pairs, the plot of the read-outs, the monitor's
// frames per kind, its read-out and plot, the cell simulator's picture, and
// "Manual on/off" and "Show A/D" of the modules window for every kind.
#include "detectors/ad_monitor.h"
#include "detectors/detector_commands.h"
#include "detectors/direct_commands.h"
#include "direct_bench.h"
#include "support/bench_ports.h"
#include "support/qt_app.h"
#include "ui/access_keys.h"
#include "ui/detector_windows.h"
#include "ui/direct_window.h"
#include "ui/frmADFreqShow.h"
#include "ui/frmModulesAvailable.h"
#include "ui/plot_widget.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace benchcal {
namespace {

using testing::App;
using testing::BenchInstruments;
using testing::BenchWith;
using testing::DirectBench;
namespace dk = detector_kind;

// Builds the indexed control names these windows use, so Indexed("VLVOn", 0) gives "VLVOn(0)" and
// Indexed("lblCh", 3) gives "lblCh(3)".
QString Indexed(const char* name, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index); }

// Looks a child up by type and object name. A missing child is reported as a non-fatal failure
// that names the control, and null is still returned, so callers that go on to use the result
// expect the control to exist.
template <typename T>
T* Find(const QWidget& w, const QString& name) {
    T* child = w.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

// Returns false both when the child is missing and when it is hidden. Checks that must tell
// absence apart from hiding call findChild directly instead.
bool Shown(const QWidget& w, const QString& name) {
    const QWidget* child = w.findChild<QWidget*>(name);
    return child != nullptr && child->isVisible();
}

// Gives the kind's name as used in the bench description and in window object names such as
// "frmFIDDirectCommands". Any kind not listed falls through to "GDI".
const char* KindName(int kind) {
    switch (kind) {
    case dk::kFid: return "FID";
    case dk::kEcd: return "ECD";
    case dk::kTcd: return "TCD";
    case dk::kNpd: return "NPD";
    case dk::kFpd: return "FPD";
    case dk::kPdd: return "PDD";
    default: return "GDI";
    }
}

// A bench with these detectors in the front and back positions ("" for none).
std::string Detectors(const std::string& front, const std::string& back) {
    // An empty name leaves that position out of the bench, and each position always gets the same
    // serial.
    std::vector<testing::Placed> modules;
    if (!front.empty())
        modules.push_back({"front detector", front, "US1244030001"});
    if (!back.empty())
        modules.push_back({"back detector", back, "US1244040002"});
    return BenchWith(modules, BenchInstruments());
}

// Side 0 places the detector in the front position and any other side places it in the back.
std::string OneDetector(int kind, int side) {
    return side == 0 ? Detectors(KindName(kind), "") : Detectors("", KindName(kind));
}

// App() makes sure the application object exists before any widget is built. The layout pointer is
// dereferenced without a check, so the kind must have a direct-command layout. The window is shown
// so that isVisible checks mean something.
std::unique_ptr<DirectWindow> OpenDirect(DirectBench& b, int kind, int side) {
    App();
    auto window = std::make_unique<DirectWindow>(b.session, *b.gc, *b.ports, b.tables, *DetectorDirectLayout(kind),
                                                 side);
    window->show();
    return window;
}

// One detector kind at one position. rows holds the expected lblCh captions in order, valves the
// jig outputs that get a VLVOn button, and firstLine the expected start of the first read-out
// after one poll.
struct WindowCase {
    int kind;
    int side;
    std::vector<const char*> rows;
    std::vector<int> valves;
    const char* firstLine;
};

class EachDetectorWindow : public ::testing::TestWithParam<WindowCase> {};

// Checks the window's name and title, its row and valve controls, and then one poll of the module.
TEST_P(EachDetectorWindow, ShowsItsKindsControlsAndReadsItsModule) {
    const WindowCase& c = GetParam();
    DirectBench b(OneDetector(c.kind, c.side));
    // The jig prefix is put in front of the window title, as the title check below expects.
    b.session.JigPrefix = "(2) ";
    auto w = OpenDirect(b, c.kind, c.side);
    const std::string name = KindName(c.kind);
    EXPECT_EQ(w->objectName().toStdString(), "frm" + name + "DirectCommands");
    EXPECT_EQ(w->windowTitle().toStdString(), "(2) " + name + " Direct commands");
    for (int r = 0; r < static_cast<int>(c.rows.size()); ++r)
        EXPECT_EQ(Find<QLabel>(*w, Indexed("lblCh", r))->text(), QString::fromLatin1(c.rows[r]));
    // The row just past the last expected one must not exist, so a window with extra rows fails.
    EXPECT_EQ(w->findChild<QWidget*>(Indexed("lblCh", static_cast<int>(c.rows.size()))), nullptr);
    // Every jig output is checked both ways: listed outputs need a VLVOn button and unlisted ones
    // must have none. The failure message gives the 1-based valve number.
    for (int output = 0; output < kJigOutputCount; ++output) {
        const bool offered = std::find(c.valves.begin(), c.valves.end(), output) != c.valves.end();
        EXPECT_EQ(w->findChild<QPushButton*>(Indexed("VLVOn", output)) != nullptr, offered) << "V" << output + 1;
    }
    EXPECT_EQ(Shown(*w, QStringLiteral("fraValves")), !c.valves.empty());
    // Every kind except PDD has the button that uploads the default tables.
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("UploaddefauldTabs")) != nullptr, c.kind != dk::kPdd);
    EXPECT_TRUE(Shown(*w, QStringLiteral("plotReadout")));

    // One tick of the virtual clock drives one poll of the module, which fills in the first
    // read-out and its time stamp.
    b.clock.Advance(kDirectTickMs);
    EXPECT_TRUE(Shown(*w, Indexed("LastUpdated", 0)));
    EXPECT_TRUE(Find<QLabel>(*w, Indexed("lblRead", 0))->text().startsWith(QString::fromLatin1(c.firstLine)))
        << Find<QLabel>(*w, Indexed("lblRead", 0))->text().toStdString();
    // An empty status line means the poll got an answer.
    EXPECT_EQ(Find<QLabel>(*w, QStringLiteral("lblStatus"))->text(), QString()) << "the module answered";
}

// Front and back positions alternate across the cases, so both sides are exercised. PDD is the
// only kind with no valves and only a temperature row.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EachDetectorWindow,
    ::testing::Values(
        WindowCase{dk::kFid, 0, {"Hydrogen", "Air", "Make-up N2", "Temperature"}, {1, 2, 3, 5, 6, 7},
                   "Hydrogen Set ml/min: 0 Act:"},
        WindowCase{dk::kNpd, 1, {"Hydrogen", "Air", "Make-up N2", "Temperature"}, {1, 2, 3, 5, 6, 7},
                   "Hydrogen Set ml/min: 0 Act:"},
        WindowCase{dk::kGdi, 0, {"Gas 1 : Helium", "Gas 2 : Helium", "Gas 3 : Helium", "Temperature"},
                   {0, 5, 6, 7}, "Gas #1 Set ml/min: 0 Act:"},
        WindowCase{dk::kEcd, 1, {"Make-up", "Temperature"}, {3, 5, 6, 7}, "Make up Set ml/min:"},
        WindowCase{dk::kTcd, 0, {"Make-up", "Temperature"}, {0, 5, 6, 7}, "Make up Set ml/min:"},
        WindowCase{dk::kFpd, 1, {"Hydrogen", "Air", "Temperature", "Temperature 2"}, {1, 2, 3, 5, 6, 7},
                   "Hydrogen Set ml/min: 0 Act:"},
        WindowCase{dk::kPdd, 0, {"Temperature"}, {}, "T Set \xBA" "C: 0 Act:"}));

// GDI's valve 0 is its helium inlet. Clicking On drives jig output 0 on the bench and swaps the On
// button for the Off button.
TEST(DetectorDirectWindow, GdiOffersTheHeliumValveAndNotTheFlameGases) {
    DirectBench b(OneDetector(dk::kGdi, 0));
    auto w = OpenDirect(b, dk::kGdi, 0);
    b.clock.Advance(kDirectTickMs);
    EXPECT_EQ(Find<QPushButton>(*w, Indexed("VLVOn", 0))->toolTip(), QStringLiteral("Solenoid valve for Helium IN"));
    ASSERT_TRUE(Shown(*w, Indexed("VLVOn", 0)));
    Find<QPushButton>(*w, Indexed("VLVOn", 0))->click();
    EXPECT_TRUE(b.bench->GetBench().JigOutput(0));
    EXPECT_TRUE(Shown(*w, Indexed("VLVOff", 0)));
    EXPECT_FALSE(Shown(*w, Indexed("VLVOn", 0)));
}

// The seventh value button of channel 0 is captioned 7.5. Clicking it writes the hydrogen
// set-point, which is read back from the module through DetectorRead, where 0 means the read
// succeeded.
TEST(DetectorDirectWindow, NpdValueButtonAndThePlotOfItsReadOuts) {
    DirectBench b(OneDetector(dk::kNpd, 0));
    auto w = OpenDirect(b, dk::kNpd, 0);
    b.clock.Advance(kDirectTickMs);
    auto* button = Find<QPushButton>(*w, Indexed("cmdCh0", 6));
    EXPECT_EQ(button->text(), QStringLiteral("7.5"));
    button->click();
    float setpoint = 0;
    ASSERT_EQ(DetectorRead(*b.gc, dk::kNpd, ChannelOp::ReadSetpoint, DetectorChannel::Gas1, 0, setpoint), 0);
    EXPECT_FLOAT_EQ(setpoint, 7.5f);
    // The clock runs for twice as many ticks as the layout has lines, so each plotted series
    // should have at least two points.
    for (std::size_t tick = 0; tick < 2 * DetectorDirectLayout(dk::kNpd)->lines.size(); ++tick)
        b.clock.Advance(kDirectTickMs);
    const auto* plot = Find<PlotWidget>(*w, QStringLiteral("plotReadout"));
    EXPECT_GE(plot->PointCount(QStringLiteral("Hydrogen")), 2);
    EXPECT_GE(plot->PointCount(QStringLiteral("Temperature")), 2);
    // Set-points are drawn dashed and actual values solid. Flows use the left axis and
    // temperatures the right.
    EXPECT_TRUE(plot->IsDashed(QStringLiteral("Hydrogen set-point")));
    EXPECT_FALSE(plot->IsDashed(QStringLiteral("Hydrogen")));
    EXPECT_EQ(plot->AxisTitle(PlotAxis::Left), QStringLiteral("ml/min"));
    EXPECT_EQ(plot->AxisTitle(PlotAxis::Right), QStringLiteral("\u00BAC"));
    EXPECT_TRUE(Find<QLabel>(*w, Indexed("lblRead", 0))->text().startsWith(QStringLiteral("Hydrogen Set ml/min: 7.5 Act:")));
}

// With helium used for every detector gas, the FID read-outs end with a correction note set off by
// a blank line. The clock runs for five ticks so that the fifth read-out label has been filled.
TEST(DetectorDirectWindow, HeliumNoteShowsOnLinesOfTheirOwn) {
    DirectBench b(OneDetector(dk::kFid, 0));
    b.session.UseHeliumForAllDetGas = true;
    auto w = OpenDirect(b, dk::kFid, 0);
    for (int tick = 0; tick < 5; ++tick)
        b.clock.Advance(kDirectTickMs);
    EXPECT_TRUE(Find<QLabel>(*w, Indexed("lblRead", 4))
                    ->text()
                    .endsWith(QStringLiteral("\n\nShould be corrected by\n*2 for H2, *.90 for N2, *.90 for Air")));
}

// The monitor shows the frames of the detector kind it watches.
struct MonitorCase {
    // The detector kind the monitor watches.
    int kind;
    // Title of the input-source frame.
    const char* sourceFrame;  // "" when none
    // Caption of the first button in the source frame, compared after PlainCaption.
    const char* firstButton;
    // Whether the ECD cell-simulator frame exists.
    bool cellSimulator;
    // Whether the voltage-input frame exists. When it does, its first option starts out checked.
    bool voltInput;
    // Expected start of the read-out after one tick.
    const char* firstLine;
};

class EachMonitor : public ::testing::TestWithParam<MonitorCase> {};

// Every monitor watches the back position (side 1) and uses a fresh AdMonitorMemory.
TEST_P(EachMonitor, ShowsItsKindsFramesAndReadings) {
    const MonitorCase& c = GetParam();
    App();
    DirectBench b(OneDetector(c.kind, 1));
    b.session.JigPrefix = "(2) ";
    AdMonitorMemory memory;
    frmADFreqShow w(b.session, *b.gc, *b.ports, c.kind, 1, memory);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("(2) A/D Frequency monitor"));
    auto* source = w.findChild<QGroupBox*>(QStringLiteral("fraSource"));
    // The frame must exist exactly when a title is expected. The ASSERT stops the test before a
    // missing frame's buttons are looked up.
    ASSERT_EQ(source != nullptr, *c.sourceFrame != '\0');
    if (source != nullptr) {
        EXPECT_EQ(source->title(), QString::fromLatin1(c.sourceFrame));
        // Each kind names its own array of source buttons, so the first button is found through
        // the kind's table.
        const AdMonitorKind& kind = *AdMonitorKindOf(c.kind);
        EXPECT_EQ(PlainCaption(Find<QPushButton>(w, Indexed(kind.buttonsName, 0))->text()),
                  QString::fromLatin1(c.firstButton));
    }
    EXPECT_EQ(w.findChild<QGroupBox*>(QStringLiteral("fraCellSimulator")) != nullptr, c.cellSimulator);
    EXPECT_EQ(w.findChild<QGroupBox*>(QStringLiteral("fraVInput")) != nullptr, c.voltInput);
    if (c.voltInput) {
        EXPECT_TRUE(Find<QRadioButton>(w, Indexed("optVInput", 0))->isChecked());
    }
    // One monitor tick gives a read-out with the set value first, then a blank line, then the
    // frequency.
    b.clock.Advance(kAdMonitorTickMs);
    const QString read = Find<QLabel>(w, QStringLiteral("lblRead"))->text();
    EXPECT_TRUE(read.startsWith(QString::fromLatin1(c.firstLine))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("\n\nFreq = "))) << read.toStdString();
    EXPECT_EQ(Find<QLabel>(w, QStringLiteral("lblStatus"))->text(), QString()) << "the module answered";
}

// TCD has no source frame, only ECD has the cell simulator, and only GDI is driven by voltage, so
// its read-out starts with a volt set-point.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EachMonitor,
    ::testing::Values(MonitorCase{dk::kFid, "Input current (Keithtley 6430): ", "1 pA", false, false, "I Set =  0 pA"},
                      MonitorCase{dk::kNpd, "Input current (Keithtley 6430): ", "1 pA", false, false, "I Set =  0 pA"},
                      MonitorCase{dk::kEcd, "Input current: ", "0 pA", true, false, "I Set =  0 pA"},
                      MonitorCase{dk::kTcd, "", "", false, false, "I Set =  0 pA"},
                      MonitorCase{dk::kFpd, "Input current (Keithtley 6430): ", "10 pA", false, false, "I Set =  0 pA"},
                      MonitorCase{dk::kPdd, "Input current (Keithtley 6430): ", "10 pA", false, false, "I Set =  0 pA"},
                      MonitorCase{dk::kGdi, "Input Volt (Keithtley 6430): ", "0 mV", false, true,
                                  "V Set = 0.000 mV"}));

// The third current button sets 100 pA. Six ticks give the plot at least five points for each
// series, with current on the left axis and frequency on the right.
TEST(AdMonitorWindow, HundredPicoamperesReachTheFidAndArePlotted) {
    App();
    DirectBench b(OneDetector(dk::kFid, 0));
    AdMonitorMemory memory;
    frmADFreqShow w(b.session, *b.gc, *b.ports, dk::kFid, 0, memory);
    w.show();
    Find<QPushButton>(w, Indexed("cmdFIDNPDISet", 2))->click();
    for (int tick = 0; tick < 6; ++tick)
        b.clock.Advance(kAdMonitorTickMs);
    const QString read = Find<QLabel>(w, QStringLiteral("lblRead"))->text();
    EXPECT_TRUE(read.startsWith(QStringLiteral("I Set =  100 pA\n\nFreq = "))) << read.toStdString();
    const auto* plot = Find<PlotWidget>(w, QStringLiteral("plotSignal"));
    EXPECT_GE(plot->PointCount(QStringLiteral("Frequency")), 5);
    EXPECT_GE(plot->PointCount(QStringLiteral("Signal")), 5);
    EXPECT_TRUE(plot->IsDashed(QStringLiteral("Signal set-point")));
    EXPECT_EQ(plot->AxisTitle(PlotAxis::Left), QStringLiteral("pA"));
    EXPECT_EQ(plot->AxisTitle(PlotAxis::Right), QStringLiteral("Hz"));
}

// The same AdMonitorMemory object is changed after the window is built, and the test expects the
// window to see that change.
TEST(AdMonitorWindow, CellCheckShowsThePictureOnceAndItsRangeInColour) {
    App();
    DirectBench b(OneDetector(dk::kEcd, 1));
    AdMonitorMemory memory;
    frmADFreqShow w(b.session, *b.gc, *b.ports, dk::kEcd, 1, memory);
    w.show();
    QStringList pictures;
    // A zero-delay timer is queued before each click. If the click opens a modal dialog, the timer
    // fires inside that dialog's event loop, records its object name and title, and accepts it so
    // the click returns.
    const auto click = [&](const char* button) {
        QTimer::singleShot(0, [&] {
            if (auto* picture = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                picture != nullptr && picture != &w) {
                pictures.append(picture->objectName() + QStringLiteral(": ") + picture->windowTitle());
                picture->accept();
            }
        });
        Find<QPushButton>(w, QString::fromLatin1(button))->click();
        // A click that opened nothing leaves its watcher waiting: it runs now.
        QCoreApplication::processEvents();
    };
    // Two checks are clicked but only one picture is expected, so the cell-simulator picture shows
    // just once.
    click("cmd_LowFreq");
    click("cmdPulseWidth");
    EXPECT_EQ(pictures, QStringList{QStringLiteral("frmAboutECDCellSimulator: About ECD Cell Simulator")});
    EXPECT_TRUE(Find<QLabel>(w, QStringLiteral("lblSet"))
                    ->text()
                    .startsWith(QStringLiteral("Ref. curr=.5nA - Pulse ampl=50V - Pulse width=.5us\n")));
    // Without an initial F0 in memory, the tolerance label asks for one instead of showing a
    // range.
    for (int tick = 0; tick < 12; ++tick)
        b.clock.Advance(kAdMonitorTickMs);
    auto* tolerance = Find<QLabel>(w, QStringLiteral("lblF0Tolerance"));
    EXPECT_EQ(tolerance->text(), QStringLiteral("Need Initial F0 first!!!"));

    // With f0 set to 2, the next pulse-width check must show the range "3.2 - 4.8". The test
    // accepts either outcome, but the label's colour must match it: green when in range and red
    // otherwise.
    memory.f0 = 2;
    click("cmdPulseWidth");
    for (int tick = 0; tick < 12; ++tick)
        b.clock.Advance(kAdMonitorTickMs);
    ASSERT_TRUE(tolerance->text().startsWith(QStringLiteral("Range is: 3.2 - 4.8  "))) << tolerance->text().toStdString();
    const bool inRange = tolerance->text().endsWith(QStringLiteral("OK is in range"));
    EXPECT_EQ(tolerance->styleSheet(), inRange ? QStringLiteral("color: #008000;") : QStringLiteral("color: #c00000;"));
    EXPECT_EQ(Find<PlotWidget>(w, QStringLiteral("plotSignal"))->HasBand(), true) << "the range on the plot";
}

// "Manual on/off" and "Show A/D" of the modules window open the windows of
// the position's kind for that position.
struct PositionsCase {
    // Detector kind names for the front and back positions. An empty name leaves that position
    // empty.
    const char* front;
    const char* back;
};

class ModulesWindow : public ::testing::TestWithParam<PositionsCase> {};

// Builds the modules window in factory mode and clicks both buttons for each filled position,
// recording which window each click opens.
TEST_P(ModulesWindow, ManualAndShowAdOpenTheWindowsOfThePositionsKind) {
    const PositionsCase& c = GetParam();
    DirectBench b(Detectors(c.front, c.back));
    b.session.FactoryMode = true;
    App();
    ModuleProcedures procedures;
    // Registers the direct-command and A/D window openers into the procedures. The instrument is
    // passed as a getter rather than as a reference.
    AddDetectorWindows(procedures, b.session, [&] { return b.gc.get(); }, *b.ports, b.tables);
    frmModulesAvailable modules(b.session, *b.gc, procedures, b.tables);
    b.clock.Advance(300);  // the scan
    std::vector<std::pair<QString, int>> opened;
    // The same watch-then-click approach as the cell check. It also records the session's
    // CurrentSide while the dialog is open, to show which position the window was opened for.
    const auto open = [&](const char* button) {
        QTimer::singleShot(0, [&] {
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget()); w != nullptr && w != &modules) {
                opened.emplace_back(w->objectName(), b.session.CurrentSide);
                w->done(QDialog::Accepted);
            }
        });
        auto* command = Find<QPushButton>(modules, QString::fromLatin1(button));
        ASSERT_TRUE(command->isEnabled()) << button;
        command->click();
    };
    std::vector<std::pair<QString, int>> expected;
    // Front goes before back, and each position opens its manual window and then its A/D window.
    // This order must match the order of the clicks.
    for (const auto& [kind, side, manual, showAd] :
         {std::tuple{c.front, 0, "cmdFDetManual", "cmdShowFreq(0)"}, std::tuple{c.back, 1, "cmdBDetManual",
                                                                                "cmdShowFreq(1)"}}) {
        if (*kind == '\0')
            continue;
        open(manual);
        open(showAd);
        expected.emplace_back(QStringLiteral("frm%1DirectCommands").arg(QLatin1String(kind)), side);
        expected.emplace_back(QStringLiteral("frmADFreqShow"), side);
    }
    EXPECT_EQ(opened, expected);
}

// The GDI case leaves the back empty, so only the front buttons are clicked.
INSTANTIATE_TEST_SUITE_P(Kinds, ModulesWindow,
                         ::testing::Values(PositionsCase{"FID", "ECD"}, PositionsCase{"NPD", "TCD"},
                                           PositionsCase{"FPD", "PDD"}, PositionsCase{"GDI", ""}));

}  // namespace
}  // namespace benchcal
