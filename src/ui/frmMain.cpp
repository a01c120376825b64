/*
 * Main window of the bench program, with a mode-dependent open button, a File menu for
 * configuration, mode and extra tools, and an About menu of connection notes. The caller builds it
 * with the windows to start, calls Start() once to check the decimal symbol and load the
 * configuration, and then reacts to Closed. Opening a session closes any meter ports, shows the
 * hourglass, opens the meters and the instrument through SessionControl and runs one started
 * window. For the main session, it then hands the GC back with EndSession and closes. Each failing
 * step restores the pointer and returns.
 */
#include "ui/frmMain.h"
#include "ui/access_keys.h"

#include "core/config.h"
#include "core/numtext.h"
#include "core/program_folder.h"
#include "ui/frmConfiguration.h"
#include "ui/frmConnectionPicture.h"
#include "ui/frmWait.h"
#include "ui/startup_checks.h"

#include <QAction>
#include <QApplication>
#include <QStatusBar>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace benchcal {

namespace {

// kFactoryPort is the only instrument port number accepted where meters or a session without
// handshake are needed. kBootLoaderPort decides how EndSession hands the GC back.
constexpr int kFactoryPort = 2551;
constexpr int kBootLoaderPort = 2552;

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

const char* const kPort2551Text =
    "Sorry, this function is available only when configured for Port 2551.\n"
    "Please check configuration.";

// One About menu entry: its message text, and an optional picture shown after the message is
// dismissed.
struct AboutItem {
    const char* objectName;
    const char* caption;
    const char* text;
    std::optional<ConnectionPicture> picture;
};

// Menu order follows this array, and each action captures its index here for About(). Only the
// first entry has no picture.
const std::array<AboutItem, 7> kAboutItems = {{
    {"mnuAboutApplication", "About ths application",
     "This application is provided for:\n\n"
     "1) Factory Modules Calibration, requires Jig J7210, Omega PCL 1200, J&W ADM 2000\n"
     "2) Field Modules Calibration, requires a Temp, and Flow meter, any model\n"
     "3) Oven PCBA calibration, requires Omega PCL 1200\n\n"
     "In case of use for field modules calibration, the Jig is not needed,\n"
     "all Pressure, Temperatures and Flows reading will be entered manually by the operator.\n"
     "No specific Temperature and Flow meter is required, any model/brand can be used.",
     std::nullopt},
    {"mnuAboutPCL1200", "About Omega PCL 1200",
     "The Omega PCL 1200 meter is used for Pressure and Temperature calibrations.\n"
     "It is only required for Factory Modules Calibration and Oven pcba calibration.\n\n"
     "Please make sure it is connected to the right configured COM port.\n\n"
     "For Factory Modules calibration the PCL 1200 is connected to the Jig multi COM port.\n"
     "while for Oven pcba calibration can be configured on individual COM port.\n\n"
     "Make sure the PCL 1200 is set appropriately by following the configuration\n"
     "instruction manual. In order to automatically receive the P & T reading\n"
     "the PCL 1200 must be configured as described in the following picture.\n\n"
     "Make sure the Pressure in kPa is set for the top section of the screen.\n"
     "Make sure the temperature RTD IN 4W in C is set for the bottom section.\n"
     "Make sure the PCL 1200 is set for Auto Shutdown OFF",
     ConnectionPicture::Pcl1200},
    {"mnuAboutKeithley6430", "About Keytly 6430 generator",
     "The Keithley 6430 Current generator is used for Detectors Modules signal calibrations.\n"
     "It is only required for Factory Modules Calibration.\n\n"
     "Please make sure it is connected to the right Jig multi COM port.\n\n"
     "Make sure the Keithley 6430 is set appropriately by following the configuration\n"
     "instruction manual. In order to automatically control the current set\n"
     "the Keithley 6430 must be configured for RS232 communication.\n\n"
     "Menu communication, select RS232. Select Baude 9600, 8 bits, Parity none\n"
     "Terminator <CR>, Flow control None.\n\n"
     "The apllication through the RS232 will then set the generator to I (current).",
     ConnectionPicture::Keithley6430},
    {"mnuAboutADM2000", "About ADM 2000 Flow meeter",
     "The J&W flow meter is used for all Modules gas calibrations.\n"
     "It is required for all Factory Modules Calibration to be connected to the Jig multi COM port.\n\n"
     "Please make sure the J&W flow meter is connected to the right multi COM port.\n"
     "Please make sure flow meter is set for Mass flow, and Auto shutdown OFF.",
     ConnectionPicture::Adm2000},
    {"mnuAboutG6691a", "About ADM G6691a Flow meter",
     "The ADM G6691a flow meter is used for all Modules gas calibrations.\n"
     "It is required for all Factory Modules Calibration to be connected to a free USB port\n\n"
     "Please make sure the flow meter is connected and check the configuration Port number.\n"
     "Please make sure flow meter is set for Mass flow",
     ConnectionPicture::G6691a},
    {"mnuAboutAuxPressure", "About &Aux Pressure modules",
     "The Auxiliary Pressure module calibrations needs a special simulated Injector.\n"
     "It can be done only as Factory Modules Calibration and needs specific connections.\n\n"
     "Please make sure to follow the connections of the following pictures.\n"
     "The Aux Pressure module is also electrically connected to the Ext bus of the JIG.\n"
     "The pressure is calibrated using the PCL1200 connected through the Inj cap fitting.",
     ConnectionPicture::AuxPressure},
    {"mnuAboutGSV", "About Gas Sampling Valve",
     "The Gas sampling valve module calibrations needs few special adapters.\n"
     "It can be done only as Factory Modules Calibration and needs specific connections.\n\n"
     "Please make sure to follow the connections of the following pictures.\n"
     "The GSV module is very much calibrated like a standard SSL.",
     ConnectionPicture::Gsv},
}};

// These end texts break lines with carriage returns, not newlines.
const char* const kBootLoaderEndText =
    "To allow direct control of the Inj/Det modules,\r"
    "the Kestrel 4600 GC has been set to bootloader.\r\r"
    "At this time a 'RUN MAIN' command is sent.\r\r"
    "This will enable the GC/JIG to restart for normal operations.";
const char* const kBypassEndText =
    "To allow direct control of the Inj/Det modules,\r"
    "the Kestrel 4600 GC has been set into a specific bypass mode.\r\r"
    "At this time a reboot command is been sent to the GC.\r\r"
    "This will enable the GC to restart for normal operations.";

// The port number is whatever LeadingNumber finds at the start of the configured instrument port
// text, cast to int, so both port checks depend on that text.
int PortNumber(const Session& s) { return static_cast<int>(LeadingNumber(s.InstrumentPort)); }

}  // namespace

frmMain::frmMain(Session& session, SessionControl& control, StartedWindows windows,
                 MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), session_(session), control_(control), windows_(std::move(windows)),
      options_(std::move(options)) {
    // Callers may leave either option empty; FormattedOnePointOne and LocaleCodeset are filled in
    // so that Start() and CheckCodePage() can always call them.
    if (!options_.formatOnePointOne)
        options_.formatOnePointOne = FormattedOnePointOne;
    if (!options_.codeset)
        options_.codeset = LocaleCodeset;
    setObjectName(QStringLiteral("frmMain"));
    // Controls are built before menus because BuildMenus ends with ApplyPresentation, which sets
    // the open button's caption.
    BuildControls();
    BuildMenus();
    setWindowTitle(Caption());
}

frmMain::~frmMain() = default;

void frmMain::BuildControls() {
    auto* central = new QWidget(this);
    lblAsianLanguange_ = new QLabel(
        QStringLiteral("O.S. supporting asian language. Program may have unexpected behaviors"), central);
    lblAsianLanguange_->setObjectName(QStringLiteral("lblAsianLanguange"));
    lblAsianLanguange_->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lblAsianLanguange_->setVisible(false);
    cmd_Open_ = new QPushButton(Latin1(OpenButtonCaption(session_.ModulesMode)), central);
    cmd_Open_->setObjectName(QStringLiteral("cmd_Open"));
    cmd_Open_->setMinimumHeight(48);
    lblSWVer_ = new QLabel(QStringLiteral("S/W Version:"), central);
    lblSWVer_->setObjectName(QStringLiteral("lblSWVer"));
    lblVersion_ = new QLabel(central);
    lblVersion_->setObjectName(QStringLiteral("lblVersion"));
    connect(cmd_Open_, &QPushButton::clicked, this, &frmMain::cmd_Open_Click);

    auto* version = new QHBoxLayout;
    version->addWidget(lblSWVer_);
    version->addWidget(lblVersion_);
    version->addStretch();
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(lblAsianLanguange_);
    layout->addWidget(cmd_Open_);
    layout->addStretch();
    layout->addLayout(version);
    setCentralWidget(central);
    resize(520, 200);
}

void frmMain::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    // Helper that adds a named action to the menu, connects triggered to the given handler and
    // returns the action so that checkable or hideable ones can be kept.
    const auto item = [this](QMenu* menu, const char* name, const QString& text,
                             std::function<void()> handler) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
        return action;
    };
    item(file, "mnuPortsConfiguration", QStringLiteral("Ports Configuration"),
         [this] { mnuPortsConfiguration_Click(); });
    // The two calibration entries form a pair of check marks that ApplyPresentation keeps
    // opposite; no action group does this.
    mnuModulesCalibration_ = item(file, "mnuModulesCalibration", QStringLiteral("Modules calibration"),
                                  [this] { SetModulesMode(true); });
    mnuOvenPcbaCalibration_ = item(file, "mnuOvenPcbaCalibration", QStringLiteral("Oven pcba calibration"),
                                   [this] { SetModulesMode(false); });
    mnuModulesCalibration_->setCheckable(true);
    mnuOvenPcbaCalibration_->setCheckable(true);
    // The doubled ampersand shows a literal '&' in the menu text instead of making an access key.
    mnuRecordTP_ = item(file, "mnuRecordTP", QStringLiteral("Record T&&P"), [this] { mnuRecordTP_Click(); });
    item(file, "mnuUnitSerialNumber", QStringLiteral("Unit Serial Number and other"),
         [this] { mnuUnitSerialNumber_Click(); });
    mnuOvenPerformance_ = item(file, "mnuOvenPerformance", QStringLiteral("Oven Performance Evaluation"),
                               [this] { mnuOvenPerformance_Click(); });
    item(file, "mnuExit", QStringLiteral("Exit"), [this] { close(); });

    QMenu* about = menuBar()->addMenu(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("mnuAbout"));
    // The index i, not the item itself, is captured, so About() looks the entry up again in
    // kAboutItems.
    for (int i = 0; i < static_cast<int>(kAboutItems.size()); ++i)
        item(about, kAboutItems[static_cast<std::size_t>(i)].objectName,
             QString::fromLatin1(kAboutItems[static_cast<std::size_t>(i)].caption), [this, i] { About(i); });
    ApplyPresentation();
}

QString frmMain::Caption() const {
    return Latin1(session_.TitleText + " - " + session_.ModeTitle);
}

// Runs after every change of mode or configuration. The Record T&P entry is visible only in oven
// mode, and access keys are reassigned because the button caption may have changed.
void frmMain::ApplyPresentation() {
    const bool modules = session_.ModulesMode;
    mnuModulesCalibration_->setChecked(modules);
    mnuOvenPcbaCalibration_->setChecked(!modules);
    mnuRecordTP_->setVisible(!modules);
    cmd_Open_->setText(Latin1(OpenButtonCaption(modules)));
    AssignAccessKeys(this);
}

void frmMain::CheckCodePage() {
    lblAsianLanguange_->setVisible(CodesetIsDoubleByte(options_.codeset()));
}

// Order matters here. The FID parameters are deleted on every start so that each run chooses its
// own, and a decimal symbol other than a point stops start-up before the configuration is read.
// This is the only path that returns false.
bool frmMain::Start() {
    CheckCodePage();
    DeleteFidPropParams(session_);
    if (!DecimalSymbolIsPoint(options_.formatOnePointOne())) {
        session_.op.Ask({"Sorry, please set the decimal symbol to '.'\n"
                         "Please check in 'Region and Language' and then 'Additional setting'.",
                         "", Buttons::Ok, Icon::Critical});
        return false;
    }
    IdentifyInstallation(session_);
    std::string notice;
    ReadConfiguration(session_, &notice);
    if (!notice.empty())
        statusBar()->showMessage(Latin1(notice));
    ApplyPresentation();
    setWindowTitle(Caption());
    lblVersion_->setText(QStringLiteral("%1  %2").arg(QLatin1String(kProgramVersion),
                                                      QLatin1String(kProgramDate)));
    // Every start clears the jig outputs and selects every task, whatever the configuration held.
    session_.JigOutputs = 0;
    session_.TaskSelection.fill(true);
    mnuOvenPerformance_->setVisible(session_.FactoryMode);
    return true;
}

void frmMain::Refuse(const std::string& text) {
    session_.op.Ask({text, session_.ModeTitle, Buttons::Ok, Icon::Critical});
}

// Shows the configuration message and returns false unless the port number is exactly
// kFactoryPort.
bool frmMain::RequirePort2551() {
    if (PortNumber(session_) == kFactoryPort)
        return true;
    session_.op.Ask({kPort2551Text, "", Buttons::Ok, Icon::Critical});
    return false;
}

// An empty window callback means that tool is missing. The refusal happens before any port is
// touched.
bool frmMain::Available(const StartedWindows::Show& window, const std::string& name) {
    if (window)
        return true;
    Refuse("The " + name + " is not available yet in this version.\n"
           "Nothing was sent to the instrument.");
    return false;
}

// Sequence: check the window, close old meter ports, show the hourglass, open meters when needed,
// check the oven meter, open the instrument with handshake, run the window, then EndSession.
// Meters are needed in oven mode or with factory meters, and in that case the port must be
// kFactoryPort.
void frmMain::cmd_Open_Click() {
    Session& s = session_;
    const bool modules = s.ModulesMode;
    // Refused before anything is opened: the instrument stays as it is.
    if (!Available(modules ? windows_.modules : windows_.ovenCalibration,
                   modules ? "modules window" : "Oven pcba calibration"))
        return;
    if (s.CommOpen)
        control_.CloseMeterPorts();
    ShowHourglass(s.clock, this);
    if (s.UseFactoryMeters || !modules) {
        // A port or meter failure restores the pointer and returns before the instrument is
        // opened.
        if (!RequirePort2551() || !control_.OpenMeterPorts()) {
            RestorePointer();
            return;
        }
    }
    // The oven meter is checked before the handshake, so that a missing
    // meter never leaves the GC in bypass mode.
    if (!modules && !control_.ReadOvenCalibrationMeter()) {
        RestorePointer();
        Refuse("The full 'Oven pcba calibration' is provided only as Factory function\n"
               "It requires a special Temperature meter directly connected to the PC\n"
               "as test fixture.\n\n"
               "This function can't be used without this test fixture.");
        // The meter ports opened above are closed again here, because this path returns before
        // EndSession.
        control_.CloseMeterPorts();
        return;
    }
    // The true argument selects the handshake. On failure CommOpen stays unset and only the
    // pointer is restored.
    if (!control_.OpenInstrument(true)) {
        RestorePointer();
        return;
    }
    s.CommOpen = true;
    // After the modules window returns, the hourglass is shown again, the main window is hidden
    // and the cursor switches to the up arrow while EndSession hands the GC back. The oven path
    // only restores the pointer.
    if (modules) {
        windows_.modules(this);
        ShowHourglass(s.clock, this);
        hide();
        QApplication::changeOverrideCursor(Qt::UpArrowCursor);
    } else {
        windows_.ovenCalibration(this);
        RestorePointer();
    }
    EndSession();
}

// Ends every opened main session. The message comes first; then the window is disabled, the jig
// outputs are switched off when factory meters are used, and the GC is told to run main on
// kBootLoaderPort or is rebooted on any other port. sessionEnded_ is set before close().
void frmMain::EndSession() {
    Session& s = session_;
    const bool bootLoader = PortNumber(s) == kBootLoaderPort;
    s.op.Ask({bootLoader ? kBootLoaderEndText : kBypassEndText, s.ModeTitle, Buttons::Ok,
              Icon::Information});
    setEnabled(false);
    if (s.UseFactoryMeters)
        control_.SwitchJigOutputsOff();
    if (bootLoader)
        control_.RunMain();
    else
        control_.RebootGc();
    control_.CloseMeterPorts();
    RestorePointer();
    sessionEnded_ = true;
    close();
}

// The configuration is written and the presentation refreshed whether or not the dialog was
// confirmed. Meter ports are reopened only when the dialog was confirmed while a session is open.
void frmMain::mnuPortsConfiguration_Click() {
    frmConfiguration dialog(session_, PresentSerialPorts(), windows_.g6691a, this);
    dialog.exec();
    WriteConfiguration(session_);
    ApplyPresentation();
    if (dialog.Confirmed() && session_.CommOpen) {
        control_.CloseMeterPorts();
        control_.OpenMeterPorts();
    }
}

// A mode change is saved at once and shown in the menus, the button caption and the title.
void frmMain::SetModulesMode(bool modulesMode) {
    session_.ModulesMode = modulesMode;
    WriteConfiguration(session_);
    ApplyPresentation();
    setWindowTitle(Caption());
}

void frmMain::mnuRecordTP_Click() {
    Session& s = session_;
    if (!Available(windows_.recorder, "Pressure & Temperature Recorder"))
        return;
    if (s.CommOpen)
        control_.CloseMeterPorts();
    ShowHourglass(s.clock, this);
    if (control_.OpenMeterPorts()) {
        s.CommOpen = true;
        // The error text is cleared before reading, so the refusal below appends only this
        // attempt's meter error.
        s.MeterErrorText.clear();
        if (control_.ReadOvenCalibrationMeter()) {
            windows_.recorder(this);
        } else {
            RestorePointer();
            Refuse("The Pressure and Temperature recorder is provided only as Factory function\n"
                   "It requires a special meter Omega PCL 1200 directly connected to the\n"
                   "PC as test fixture.\n\n"
                   "This function can't be used without this specific meter.\r\r" +
                   s.MeterErrorText);
        }
        // Meter ports are closed after the recorder returns or is refused. If opening failed there
        // is nothing to close, and only the pointer is restored.
        control_.CloseMeterPorts();
    }
    RestorePointer();
}

// Shared by the serial-number and oven-performance tools: requires kFactoryPort, drops any meter
// ports and opens the instrument without handshake. On success the hourglass is still showing, and
// the caller restores it.
bool frmMain::OpenSessionWithoutHandshake() {
    Session& s = session_;
    if (!RequirePort2551())
        return false;
    if (s.CommOpen)
        control_.CloseMeterPorts();
    ShowHourglass(s.clock, this);
    if (!control_.OpenInstrument(false)) {
        RestorePointer();
        return false;
    }
    s.CommOpen = true;
    return true;
}

void frmMain::mnuUnitSerialNumber_Click() {
    if (!Available(windows_.serialNumbers, "Unit Serial Number window") || !OpenSessionWithoutHandshake())
        return;
    windows_.serialNumbers(this);
    RestorePointer();
    activateWindow();
}

void frmMain::mnuOvenPerformance_Click() {
    if (!Available(windows_.ovenPerformance, "Oven Performance Evaluation") || !OpenSessionWithoutHandshake())
        return;
    // An empty serial is taken as no reply from the GC. The pointer is restored before the refusal
    // either way.
    const std::string serial = control_.ReadInstrumentSerial();
    RestorePointer();
    if (serial.empty()) {
        Refuse("The Kestrel 46x0 is not responding, please check configuration");
        return;
    }
    windows_.ovenPerformance(this);
    activateWindow();
}

// item is the array index captured in BuildMenus; at() throws rather than reading past the seven
// entries.
void frmMain::About(int item) {
    const AboutItem& about = kAboutItems.at(static_cast<std::size_t>(item));
    session_.op.Ask({about.text, session_.ModeTitle, Buttons::Ok, Icon::Information});
    if (!about.picture)
        return;
    // The G6691a entry opens its own window when one was supplied. Otherwise, and for every other
    // picture, the drawn connection picture is shown.
    if (*about.picture == ConnectionPicture::G6691a && windows_.g6691a)
        windows_.g6691a(this);
    else
        ShowConnectionPicture(*about.picture, this);
}

// Meter ports are closed on every close, including after EndSession has already closed them, and
// Closed is emitted after the base handling.
void frmMain::closeEvent(QCloseEvent* event) {
    control_.CloseMeterPorts();
    QMainWindow::closeEvent(event);
    emit Closed();
}

}  // namespace benchcal
