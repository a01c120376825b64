// The main window: captions, menus, start-up checks and the Open flow.
#include "ui/access_keys.h"
#include "core/config.h"
#include "support/test_session.h"
#include "ui/frmMain.h"
#include "ui/frmWait.h"
#include "support/qt_app.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>

namespace benchcal {
namespace {

using testing::App;
using testing::Child;

// A SessionControl that records each call's name in order and answers from the public flags.
// Opening the meter ports sets CommOpen only on success, and closing them always clears it.
class FakeControl : public SessionControl {
public:
    explicit FakeControl(Session& s) : s_(s) {}
    bool OpenMeterPorts() override {
        calls.push_back("OpenMeterPorts");
        if (portsOpen)
            s_.CommOpen = true;
        return portsOpen;
    }
    void CloseMeterPorts() override {
        calls.push_back("CloseMeterPorts");
        s_.CommOpen = false;
    }
    bool OpenInstrument(bool handshake) override {
        calls.push_back(handshake ? "OpenInstrument(handshake)" : "OpenInstrument");
        return instrumentAnswers;
    }
    void RunMain() override { calls.push_back("RunMain"); }
    void RebootGc() override { calls.push_back("RebootGc"); }
    bool ReadOvenCalibrationMeter() override {
        calls.push_back("ReadOvenCalibrationMeter");
        // A meter that does not answer leaves an error text in the session, which the recorder's
        // refusal quotes.
        if (!meterAnswers)
            s_.MeterErrorText = "no answer on COM 1";
        return meterAnswers;
    }
    void SwitchJigOutputsOff() override { calls.push_back("SwitchJigOutputsOff"); }
    std::string ReadInstrumentSerial() override {
        calls.push_back("ReadInstrumentSerial");
        return serial;
    }

    std::vector<std::string> calls;
    bool portsOpen = true;
    bool instrumentAnswers = true;
    bool meterAnswers = true;
    std::string serial = "712001234";

private:
    Session& s_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of the statement. Binary mode keeps
    // "\r\n" exactly as written.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A program folder at a chosen path, with or without the factory marker and
// a configuration of the given port, meters and mode.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }

    void Install(const std::string& subPath, bool factory, const std::string& port = "2551",
                 bool factoryMeters = true, bool modulesMode = true) {
        // The jig number in the caption is taken from this path.
        folder_ = root_.Path() + subPath;
        std::filesystem::create_directories(folder_);
        // The trailing slash lets later folder_ + name concatenations form file paths.
        if (folder_.back() != '/')
            folder_ += '/';
        if (factory)
            WriteFile(folder_ + "factory.txt", "");
        const std::string config = "10.0.0.5\r\n" + port + "\r\n 5\r\n" + (factoryMeters ? "1" : "0") +
                                   "\r\nAnn\r\n 20 \r\n0\r\n 2 \r\n" + (modulesMode ? "1" : "0") +
                                   "\r\n 1\r\n>0-00\r\n";
        WriteFile(folder_ + kConfigFileName, config);
        // Session and control are rebuilt on every Install, so a second Install in one test works
        // with a fresh session in the new folder.
        session_ = std::make_unique<Session>(clock_, op_, folder_);
        control_ = std::make_unique<FakeControl>(*session_);
    }

    frmMain& Window(StartedWindows windows = {}, MainWindowOptions options = {}) {
        // UTF-8 is the default code page, so only tests that pass their own codeset see a
        // double-byte one.
        if (!options.codeset)
            options.codeset = [] { return std::string("UTF-8"); };
        window_ = std::make_unique<frmMain>(*session_, *control_, std::move(windows), std::move(options));
        // Start's result is kept, because a failed start must still leave a window the test can
        // inspect.
        started_ = window_->Start();
        window_->show();
        return *window_;
    }

    QAction* Menu(const char* name) { return Child<QAction>(*window_, name); }

    std::vector<std::string> Texts() const { return op_.MessageTexts(); }

    testing::TempFolder root_;
    std::string folder_;
    VirtualClock clock_;
    ScriptedOperator op_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<FakeControl> control_;
    std::unique_ptr<frmMain> window_;
    bool started_ = false;
};

TEST_F(MainWindowTest, FactoryJigNumberComesFromTheFolderPath) {
    Install("Tools/Bench/3", true);
    frmMain& w = Window();
    // With the factory marker, folder 3 gives "JIG #3 - " both as the caption prefix and as the
    // session's JigPrefix.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("JIG #3 - Kestrel 46x0 - Inj/Det calibration"));
    EXPECT_EQ(session_->JigPrefix, "JIG #3 - ");
    EXPECT_TRUE(Menu("mnuOvenPerformance")->isVisible());
    EXPECT_FALSE(Menu("mnuRecordTP")->isVisible());
    EXPECT_TRUE(Menu("mnuModulesCalibration")->isChecked());
    EXPECT_FALSE(Menu("mnuOvenPcbaCalibration")->isChecked());
}

TEST_F(MainWindowTest, LastOfTheJigFoldersWins) {
    Install("a/4/b/2/c", true);
    // Of the numbered folders in this path, the caption must show 4, not 2.
    EXPECT_EQ(Window().windowTitle(), QStringLiteral("JIG #4 - Kestrel 46x0 - Inj/Det calibration"));
}

TEST_F(MainWindowTest, OutsideTheFactoryNoJigAndNoOvenPerformance) {
    Install("Tools/Bench/3", false, "2552", true, false);
    frmMain& w = Window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrel 46x0 - Oven pcba calibration"));
    EXPECT_FALSE(Menu("mnuOvenPerformance")->isVisible());
    EXPECT_TRUE(Menu("mnuRecordTP")->isVisible());
    EXPECT_TRUE(Menu("mnuOvenPcbaCalibration")->isChecked());
    // Without the factory marker a configured 2552 becomes 2551, in the session's InstrumentPort.
    EXPECT_EQ(session_->InstrumentPort, "2551") << "only a factory installation keeps 2552";
    EXPECT_EQ(PlainCaption(Child<QPushButton>(w, "cmd_Open")->text()),
              QStringLiteral("Open Communication ports and start Oven pcba Calibration......"));
    EXPECT_EQ(Child<QLabel>(w, "lblVersion")->text(), QStringLiteral("1.00.76  Oct 20th, 2017"));
}

TEST_F(MainWindowTest, ModeMenuSwitchesCaptionMenusButtonAndFile) {
    Install("bench", false);
    frmMain& w = Window();
    Menu("mnuOvenPcbaCalibration")->trigger();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrel 46x0 - Oven pcba calibration"));
    EXPECT_TRUE(Menu("mnuRecordTP")->isVisible());
    EXPECT_TRUE(Menu("mnuOvenPcbaCalibration")->isChecked());
    EXPECT_FALSE(Menu("mnuModulesCalibration")->isChecked());
    // A fresh session reading the same folder shows that the mode change has already reached the
    // configuration file.
    Session reread(clock_, op_, folder_);
    ReadConfiguration(reread);
    EXPECT_FALSE(reread.ModulesMode) << "the mode is written at once";
    Menu("mnuModulesCalibration")->trigger();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrel 46x0 - Inj/Det calibration"));
    EXPECT_FALSE(Menu("mnuRecordTP")->isVisible());
}

TEST_F(MainWindowTest, CommaDecimalSymbolEndsTheProgramAtOnce) {
    Install("bench", true);
    MainWindowOptions options;
    // A comma in the formatted 1.1 means a comma decimal symbol. Start then fails after one
    // untitled message.
    options.formatOnePointOne = [] { return std::string("1,10 1,10 1,1"); };
    Window({}, options);
    EXPECT_FALSE(started_);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0],
              "Sorry, please set the decimal symbol to '.'\n"
              "Please check in 'Region and Language' and then 'Additional setting'.");
    EXPECT_EQ(op_.History()[0].message.title, "");
}

TEST_F(MainWindowTest, DoubleByteCodePageShowsTheWarning) {
    Install("bench", false);
    MainWindowOptions options;
    options.codeset = [] { return std::string("GBK"); };
    frmMain& w = Window({}, options);
    EXPECT_TRUE(Child<QLabel>(w, "lblAsianLanguange")->isVisible());
    // A second Install and Window replace the first session and window, this time with the UTF-8
    // default.
    Install("bench2", false);
    frmMain& plain = Window();
    EXPECT_FALSE(Child<QLabel>(plain, "lblAsianLanguange")->isVisible());
}

TEST_F(MainWindowTest, StartDeletesTheFidParametersOfTheLastRun) {
    Install("bench", false);
    // A parameter file left by an earlier run is deleted by Start.
    WriteFile(folder_ + kFidParamFileName, " 80000\r\n 50000\r\n");
    Window();
    EXPECT_FALSE(std::filesystem::exists(folder_ + kFidParamFileName));
}

TEST_F(MainWindowTest, OpenRefusesBootLoaderPortWithFactoryMeters) {
    // Port 2552 together with factory meters makes Open refuse. No control call is made, no
    // hourglass is shown and the window stays usable.
    Install("bench", true, "2552", true, true);
    StartedWindows windows;
    windows.modules = [](QWidget*) {};
    frmMain& w = Window(windows);
    Child<QPushButton>(w, "cmd_Open")->click();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0],
              "Sorry, this function is available only when configured for Port 2551.\n"
              "Please check configuration.");
    EXPECT_TRUE(control_->calls.empty()) << "nothing is opened";
    EXPECT_FALSE(HourglassShown());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.SessionEnded());
}

// A command whose window this build lacks is refused before anything is
// opened, so the GC is never left in bypass or boot-loader mode.
struct MissingWindowCase {
    const char* name;
    bool modulesMode;
    const char* menu;  // nullptr: the Open button
    const char* window;
};
// Test listings then show the case name instead of the struct's bytes.
void PrintTo(const MissingWindowCase& c, std::ostream* os) { *os << c.name; }

class MissingWindowTest : public MainWindowTest, public ::testing::WithParamInterface<MissingWindowCase> {};

TEST_P(MissingWindowTest, IsRefusedBeforeAnythingIsOpened) {
    const MissingWindowCase& c = GetParam();
    Install("bench", true, "2551", true, c.modulesMode);
    frmMain& w = Window();
    if (c.menu != nullptr)
        Menu(c.menu)->trigger();
    else
        Child<QPushButton>(w, "cmd_Open")->click();
    // The message after << is only evaluated when the check fails, and calls is then non-empty, so
    // front() has an element to read.
    EXPECT_TRUE(control_->calls.empty()) << control_->calls.front();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], std::string("The ") + c.window +
                              " is not available yet in this version.\nNothing was sent to the instrument.");
    EXPECT_FALSE(session_->CommOpen);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(HourglassShown());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MissingWindowTest,
    ::testing::Values(MissingWindowCase{"OpenInModulesMode", true, nullptr, "modules window"},
                      MissingWindowCase{"OpenInOvenMode", false, nullptr, "Oven pcba calibration"},
                      MissingWindowCase{"RecordTP", false, "mnuRecordTP", "Pressure & Temperature Recorder"},
                      MissingWindowCase{"OvenPerformance", true, "mnuOvenPerformance", "Oven Performance Evaluation"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
    const char* name;
    bool factory;
    const char* port;
    bool factoryMeters;
    // The exact sequence of control calls expected, in order.
    std::vector<std::string> calls;
    const char* firstLine2;  // the second line of the end-of-session box
};
// Test listings name the case, not its bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndOfSessionTest : public MainWindowTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndOfSessionTest, TellsTheOperatorThenReturnsTheGcToNormalAndCloses) {
    const EndCase& c = GetParam();
    Install("bench", c.factory, c.port, c.factoryMeters, true);
    int modulesShown = 0;
    StartedWindows windows;
    // The modules callback returns at once, as if the operator had finished there, and Open then
    // ends the session.
    windows.modules = [&](QWidget*) { ++modulesShown; };
    frmMain& w = Window(windows);
    Child<QPushButton>(w, "cmd_Open")->click();
    EXPECT_EQ(modulesShown, 1);
    EXPECT_EQ(control_->calls, c.calls);
    ASSERT_EQ(Texts().size(), 1u);
    // firstLine2 may appear anywhere in the end-of-session message.
    EXPECT_NE(Texts()[0].find(c.firstLine2), std::string::npos) << Texts()[0];
    EXPECT_EQ(op_.History()[0].message.title, "Inj/Det calibration");
    EXPECT_TRUE(w.SessionEnded());
    EXPECT_FALSE(w.isVisible());
    // The end leaves the main window hidden, the session ended and the ports closed.
    EXPECT_FALSE(session_->CommOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, EndOfSessionTest,
    ::testing::Values(
        EndCase{"BypassWithFactoryMeters", false, "2551", true,
                {"OpenMeterPorts", "OpenInstrument(handshake)", "SwitchJigOutputsOff", "RebootGc",
                 "CloseMeterPorts", "CloseMeterPorts"},
                "the Kestrel 4600 GC has been set into a specific bypass mode."},
        EndCase{"BootLoaderFieldCalibration", true, "2552", false,
                {"OpenInstrument(handshake)", "RunMain", "CloseMeterPorts", "CloseMeterPorts"},
                "the Kestrel 4600 GC has been set to bootloader."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, OvenModeWithoutItsMeterStopsBeforeTheHandshake) {
    Install("bench", true, "2551", true, false);
    // Oven mode needs its meter first. A meter that does not answer stops Open before the
    // handshake, closes the meter ports and leaves the session running.
    control_->meterAnswers = false;
    StartedWindows windows;
    windows.ovenCalibration = [](QWidget*) {};
    frmMain& w = Window(windows);
    Child<QPushButton>(w, "cmd_Open")->click();
    ASSERT_EQ(Texts().size(), 1u);
    // rfind with position 0 tests that the message starts with this text.
    EXPECT_EQ(Texts()[0].rfind("The full 'Oven pcba calibration' is provided only as Factory function", 0), 0u);
    EXPECT_EQ(op_.History()[0].message.title, "Oven pcba calibration");
    EXPECT_EQ(control_->calls,
              (std::vector<std::string>{"OpenMeterPorts", "ReadOvenCalibrationMeter", "CloseMeterPorts"}));
    EXPECT_FALSE(w.SessionEnded());
}

// When the meter answers, the full sequence runs through the handshake. Once the oven window
// returns, the GC is rebooted and the session ends.
TEST_F(MainWindowTest, OvenCalibrationWindowEndsTheSessionWhenItCloses) {
    Install("bench", true, "2551", true, false);
    int shown = 0;
    StartedWindows windows;
    windows.ovenCalibration = [&](QWidget*) { ++shown; };
    frmMain& w = Window(windows);
    Child<QPushButton>(w, "cmd_Open")->click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(control_->calls,
              (std::vector<std::string>{"OpenMeterPorts", "ReadOvenCalibrationMeter", "OpenInstrument(handshake)",
                                        "SwitchJigOutputsOff", "RebootGc", "CloseMeterPorts", "CloseMeterPorts"}));
    EXPECT_TRUE(w.SessionEnded());
}

TEST_F(MainWindowTest, RecorderRefusedNamesTheMeterError) {
    Install("bench", true, "2551", true, false);
    control_->meterAnswers = false;
    StartedWindows windows;
    windows.recorder = [](QWidget*) {};
    Window(windows);
    Menu("mnuRecordTP")->trigger();
    ASSERT_EQ(Texts().size(), 1u);
    // The refusal puts two "\r" before the error text that FakeControl stored in the session.
    EXPECT_NE(Texts()[0].find("\r\rno answer on COM 1"), std::string::npos);
    EXPECT_EQ(control_->calls.back(), "CloseMeterPorts");
}

TEST_F(MainWindowTest, UnitSerialNumbersNeedPort2551AndOpenWithoutHandshake) {
    Install("bench", true, "2552", false, true);
    int shown = 0;
    StartedWindows windows;
    windows.serialNumbers = [&](QWidget*) { ++shown; };
    Window(windows);
    Menu("mnuUnitSerialNumber")->trigger();
    // On 2552 the serial-number command is refused with one message and opens nothing.
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Texts().size(), 1u);

    // The port is changed on the session directly, so the next trigger sees 2551.
    session_->InstrumentPort = "2551";
    Menu("mnuUnitSerialNumber")->trigger();
    EXPECT_EQ(shown, 1);
    // Serial numbers open the instrument without the handshake and leave CommOpen set, although
    // FakeControl's OpenInstrument itself does not set it.
    EXPECT_EQ(control_->calls, (std::vector<std::string>{"OpenInstrument"}));
    EXPECT_TRUE(session_->CommOpen);
}

TEST_F(MainWindowTest, OvenPerformanceNeedsAnAnsweringUnit) {
    Install("bench", true, "2551", true, true);
    // An empty serial is how FakeControl plays a unit that does not answer.
    control_->serial = "";
    int shown = 0;
    StartedWindows windows;
    windows.ovenPerformance = [&](QWidget*) { ++shown; };
    Window(windows);
    Menu("mnuOvenPerformance")->trigger();
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "The Kestrel 46x0 is not responding, please check configuration");
    // Once the unit answers with a serial, the same menu item shows the window.
    control_->serial = "712001234";
    Menu("mnuOvenPerformance")->trigger();
    EXPECT_EQ(shown, 1);
}

TEST_F(MainWindowTest, AboutItemsTellThenShowTheirConnectionPicture) {
    Install("bench", false);
    Window();
    const std::pair<const char*, const char*> items[] = {
        {"mnuAboutPCL1200", "picPCL1200"},        {"mnuAboutKeithley6430", "picKeithley6430"},
        {"mnuAboutADM2000", "picADM2000"},        {"mnuAboutG6691a", "picG6691a"},
        {"mnuAboutAuxPressure", "picAuxPressure"}, {"mnuAboutGSV", "picGSV"}};
    for (const auto& [item, picture] : items) {
        QString shown;
        // Each About item tells its message and then shows its picture modally. The queued check
        // records the picture's name and closes it, so trigger returns.
        QTimer::singleShot(0, [&shown] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            shown = modal->objectName();
            modal->close();
        });
        Menu(item)->trigger();
        EXPECT_EQ(shown, QString::fromLatin1(picture)) << item;
    }
    Menu("mnuAboutApplication")->trigger();
    const auto texts = Texts();
    // Six About-item texts plus the application text give seven messages, in menu order.
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0].rfind("The Omega PCL 1200 meter is used for Pressure and Temperature calibrations.\n", 0), 0u);
    EXPECT_EQ(texts[6].rfind("This application is provided for:\n\n1) Factory Modules Calibration", 0), 0u);
    EXPECT_EQ(op_.History()[6].message.title, "Inj/Det calibration");
}

}  // namespace
}  // namespace benchcal
