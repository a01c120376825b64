/*
 * Builds and drives the modules dialog. The constructor lays out one group box per position from
 * the kFrames table, plus a watch column with the wait plot and log, and a row with phase, step,
 * progress and elapsed time. It then wires ModulesAvailable's change, pump and pointer callbacks
 * and starts the status pump, the keep-alive and the scan timer. Button and menu clicks go through
 * RunCommand, which defers the model call and then refreshes from the model's state. Refresh
 * copies that state onto frames, buttons and menus, while ShowStatus, fed by the pump, updates the
 * status text, plot, log and progress. done stops the pump, keep-alive and scan timer before the
 * dialog finishes.
 */
#include "ui/frmModulesAvailable.h"
#include "ui/access_keys.h"

#include "procedures/report_sink.h"
#include "procedures/run_plan.h"
#include "ui/frmWait.h"
#include "ui/module_history_panel.h"
#include "ui/plot_widget.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {

// Delay between construction and StartScan, so the dialog can be shown before the scan's hourglass
// and work begin.
constexpr int kScanDelayMs = 300;
// 9885 × 8565 twips at 15 twips a pixel.
constexpr int kNormalWidth = 659;
constexpr int kNormalHeight = 571;
constexpr int kWatchMinimumWidth = 440;  // the plot, the log and the history beside the positions

// Column order of each frame's button row; kCommandCaptions and every FrameSpec::buttons array are
// indexed the same way, so the three must change together.
constexpr std::array<ModuleCommand, 5> kCommandOrder{ModuleCommand::Validate, ModuleCommand::Calibrate,
                                                     ModuleCommand::EditSerial, ModuleCommand::Manual,
                                                     ModuleCommand::ShowAD};
constexpr std::array<const char*, 5> kCommandCaptions{"Validate...", "Calibrate...", "Edit S/N", "Manual on/off",
                                                      "Show A/D"};

// One entry per position: its group-box caption, the object names given to its frame, labels and
// buttons, and which of the five commands it offers.
struct FrameSpec {
    ModulePosition position;
    const char* caption;
    const char* frameName;
    const char* nameLabel;  // nullptr: the frame shows no kind name
    const char* serialLabel;
    std::array<const char*, 5> buttons;  // in kCommandOrder; nullptr where none
};

// Table order fixes grid placement in BuildFrames, while the position field picks the positions_
// slot. Only the two detector frames offer Show A/D, and the two temperature frames and the AOI
// frame have no Calibrate button.
constexpr std::array<FrameSpec, kModulePositions> kFrames{{
    {ModulePosition::FrontDet, "Front - Left", "fraFrontLeft", "lblFL", "lblSNFL",
     {"cmdDetValidate(0)", "cmdDetCalibrate(0)", "cmdFDetSN", "cmdFDetManual", "cmdShowFreq(0)"}},
    {ModulePosition::BackDet, "Back - Left", "fraBackLeft", "lblBL", "lblSNBL",
     {"cmdDetValidate(1)", "cmdDetCalibrate(1)", "cmdBDetSN", "cmdBDetManual", "cmdShowFreq(1)"}},
    {ModulePosition::FrontInj, "Front - Right", "fraFrontRight", "lblFR", "lblSNFR",
     {"cmdInjValidate(0)", "cmdInjCalibrate(0)", "cmdFInjSN", "cmdFInjManual", nullptr}},
    {ModulePosition::BackInj, "Back - Right", "fraBackRight", "lblBR", "lblSNBR",
     {"cmdInjValidate(1)", "cmdInjCalibrate(1)", "cmdBInjSN", "cmdBInjManual", nullptr}},
    {ModulePosition::AuxP1, "Aux Pressure (1)", "fraAuxPressure(0)", nullptr, "lblSNEP(0)",
     {"cmdEPValidate(0)", "cmdEPCalibrate(0)", "cmdExtPSN(0)", "cmdExtPManual(0)", nullptr}},
    {ModulePosition::AuxP2, "Aux Pressure (2)", "fraAuxPressure(1)", nullptr, "lblSNEP(1)",
     {"cmdEPValidate(1)", "cmdEPCalibrate(1)", "cmdExtPSN(1)", "cmdExtPManual(1)", nullptr}},
    {ModulePosition::AuxT1, "Aux Temperature (1)", "fraAuxTemperature(0)", nullptr, "lblSNET(0)",
     {"cmdETValidate(0)", nullptr, "cmdExtTSN(0)", "cmdExtTManual(0)", nullptr}},
    {ModulePosition::AuxT2, "Aux Temperature (2)", "fraAuxTemperature(1)", nullptr, "lblSNET(1)",
     {"cmdETValidate(1)", nullptr, "cmdExtTSN(1)", "cmdExtTManual(1)", nullptr}},
    {ModulePosition::Aoi, "AOI - Analog Output Interface", "fraAOI", nullptr, "lblSNAOI",
     {"cmdAOIValidate", nullptr, "cmdAOISN", "cmdAOIManual", nullptr}},
}};

// Captions of the Inj/Det menu items; BuildMenus numbers items from 1, so caption i-1 belongs to
// item i, the number later passed to TemperatureOffset.
constexpr std::array<const char*, kOffsetItems> kOffsetCaptions{
    "Front Injector temperature offset", "Back Injector temperature offset", "Front Detector temperature offset",
    "Back Detector temperature offset"};

// Converts one byte to one character, using the explicit size, so embedded nulls do not cut the
// text short.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Applies the model's visibility, enabled state and tooltip to a button; the QAction overload
// below does the same for menu items.
void ShowCommandState(QWidget* widget, const CommandState& state) {
    widget->setVisible(state.visible);
    widget->setEnabled(state.enabled);
    widget->setToolTip(Latin1(state.toolTip));
}

void ShowCommandState(QAction* action, const CommandState& state) {
    action->setVisible(state.visible);
    action->setEnabled(state.enabled);
    action->setToolTip(Latin1(state.toolTip));
}

}  // namespace

// chooser_ is declared before modules_, which is built with it, so the member order in the header
// must stay. The pump's callback uses widgets created in the body, and pump_.Start is called only
// after they exist.
frmModulesAvailable::frmModulesAvailable(Session& session, Instrument& gc, const ModuleProcedures& procedures,
                                         LinearTableSource& defaultTables, QWidget* parent)
    : QDialog(parent),
      session_(session),
      chooser_(session, this),
      modules_(session, gc, procedures, chooser_, defaultTables),
      pump_(session, [this](const PumpDisplay& display) { ShowStatus(display); }),
      keepAlive_(session, gc) {
    setObjectName(QStringLiteral("frmModulesAvailable"));
    setModal(true);
    setWindowTitle(QStringLiteral("GC Available Modules"));
    auto* layout = new QVBoxLayout(this);
    BuildMenus();
    // The menu bar goes into the layout's menu-bar slot rather than being added as a row.
    layout->setMenuBar(menuBar());
    // The positions, and beside them what the running procedure is doing:
    // the wait's plot and the session's log (the window then still fits a
    // 1366x768 screen).
    auto* body = new QHBoxLayout;
    // Stretch 3 to 2 gives the frames three fifths of the spare width and the watch column two
    // fifths.
    body->addWidget(BuildFrames(), 3);
    auto* watch = new QVBoxLayout;
    // Kept so that SetHistory can append the history panel to this column later.
    watch_ = watch;
    body->addLayout(watch, 2);
    layout->addLayout(body);
    lblPhase_ = new QLabel(this);
    lblPhase_->setObjectName(QStringLiteral("lblPhase"));
    StatusBar_ = new QPlainTextEdit(this);
    StatusBar_->setObjectName(QStringLiteral("StatusBar"));
    StatusBar_->setReadOnly(true);
    StatusBar_->setMaximumHeight(60);
    // Stop does what Escape does: the same question, the same restore paths.
    cmdStop_ = new QPushButton(QStringLiteral("&Stop"), this);
    cmdStop_->setObjectName(QStringLiteral("cmdStop"));
    cmdStop_->setToolTip(QStringLiteral("Stop the running procedure (Esc or Ctrl+.)"));
    cmdStop_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    connect(cmdStop_, &QPushButton::clicked, this, [this] { modules_.Escape(); });
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(StatusBar_, 1);
    statusRow->addWidget(cmdStop_, 0, Qt::AlignTop);
    // Every status of the session with its time, newest last.
    lstLog_ = new QPlainTextEdit(this);
    lstLog_->setObjectName(QStringLiteral("lstLog"));
    lstLog_->setReadOnly(true);
    // Caps the view at kLogLinesShown (2000) blocks, and older lines drop off the top.
    // logLinesShown_ still counts the session's whole log, so no entry is appended twice.
    lstLog_->setMaximumBlockCount(kLogLinesShown);
    // The wait in progress: its readings and the band they must settle in.
    plotWait_ = new PlotWidget(this);
    plotWait_->setObjectName(QStringLiteral("plotWait"));
    // Hidden until ShowStatus receives a non-idle pump display.
    plotWait_->setVisible(false);
    plotWait_->setMinimumWidth(kWatchMinimumWidth);
    lstLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for a status line and the history's date, procedure, verdict and
    // station from the start, not only on a wide screen.
    lstLog_->setMinimumWidth(kWatchMinimumWidth);
    watch->addWidget(plotWait_, 1);
    watch->addWidget(lstLog_, 1);
    // How long the running procedure has been going.
    lblElapsed_ = new QLabel(this);
    lblElapsed_->setObjectName(QStringLiteral("lblElapsed"));
    // Which step of the run's plan is running, and how far the run has come.
    lblStep_ = new QLabel(this);
    lblStep_->setObjectName(QStringLiteral("lblStep"));
    prgRun_ = new QProgressBar(this);
    prgRun_->setObjectName(QStringLiteral("prgRun"));
    prgRun_->setMaximumWidth(220);
    // Shown only while a run with a plan is active; see ShowSteps.
    prgRun_->setVisible(false);
    auto* phaseRow = new QHBoxLayout;
    phaseRow->addWidget(lblPhase_);
    phaseRow->addWidget(lblStep_, 1);
    phaseRow->addWidget(prgRun_);
    phaseRow->addWidget(lblElapsed_);
    layout->addLayout(phaseRow);
    layout->addLayout(statusRow);
    resize(kNormalWidth, kNormalHeight);

    // From here the model drives the window: each change repaints through Refresh, procedures
    // start and stop the status pump, and busy periods switch the pointer to the hourglass and
    // back.
    modules_.SetOnChanged([this] { Refresh(); });
    modules_.SetPumpControl([this](bool running) {
        if (running)
            pump_.Start();
        else
            pump_.Stop();
    });
    modules_.SetPointerControl([this](bool busy) {
        if (busy)
            ShowHourglass(session_.clock, this);
        else
            RestorePointer();
    });
    // The first Refresh fills the frames from the model before any scan, and the pointer starts
    // normal.
    Refresh();
    RestorePointer();
    modules_.ShowLoadMessage();
    // JigPrefix is put in front of the fixed title, so setWindowTitle must run before this line.
    setWindowTitle(Latin1(session_.JigPrefix) + windowTitle());
    pump_.Start();
    keepAlive_.Start();
    // The scan timer is owned by scanTimer_; ShowStatus releases it once the scan has started, and
    // done releases it otherwise. StartScan's guard covers any later firing.
    scanTimer_ = session_.clock.StartTimer(kScanDelayMs, [this] { StartScan(); });
    // Called last so that it sees every button and menu created above; SetHistory calls it again
    // for the panel it adds.
    AssignAccessKeys(this);
}

frmModulesAvailable::~frmModulesAvailable() = default;

// Looked up by object name on each call, because the bar is not kept in a member.
QMenuBar* frmModulesAvailable::menuBar() {
    return findChild<QMenuBar*>(QStringLiteral("mnuBar"));
}

// The offset items start disabled; Refresh sets their state from the model's OffsetMenu and
// OvenOffsetMenu.
void frmModulesAvailable::BuildMenus() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("mnuBar"));
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    mnuDone_ = file->addAction(QStringLiteral("Done"));
    mnuDone_->setObjectName(QStringLiteral("mnuDone"));
    mnuDone_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(mnuDone_, &QAction::triggered, this, [this] { mnuDone_Click(); });

    QMenu* injDet = bar->addMenu(QStringLiteral("Inj/Det"));
    injDet->setToolTipsVisible(true);
    // Items are numbered 1..kOffsetItems. Each lambda captures its own item number, and each
    // action is stored at item-1 in mnuOffsetIdx_.
    for (int item = 1; item <= kOffsetItems; ++item) {
        QAction* action = injDet->addAction(QString::fromLatin1(kOffsetCaptions[static_cast<std::size_t>(item - 1)]));
        action->setObjectName(QStringLiteral("mnuOffsetIdx(%1)").arg(item));
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, item] { mnuOffsetIdx_Click(item); });
        mnuOffsetIdx_[static_cast<std::size_t>(item - 1)] = action;
    }
    QMenu* oven = bar->addMenu(QStringLiteral("Oven"));
    oven->setToolTipsVisible(true);
    mnuOffsetOven_ = oven->addAction(QStringLiteral("Oven temperature offset"));
    mnuOffsetOven_->setObjectName(QStringLiteral("mnuOffsetOven"));
    mnuOffsetOven_->setEnabled(false);
    connect(mnuOffsetOven_, &QAction::triggered, this, [this] { mnuOffsetOven_Click(); });
}

QWidget* frmModulesAvailable::BuildFrames() {
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    for (std::size_t i = 0; i < kFrames.size(); ++i) {
        const FrameSpec& spec = kFrames[i];
        // The slot is chosen by spec.position, so positions_ follows the enum order whatever the
        // table order is.
        PositionWidgets& widgets = positions_[static_cast<std::size_t>(spec.position)];
        widgets.frame = new QGroupBox(QString::fromLatin1(spec.caption), area);
        widgets.frame->setObjectName(QString::fromLatin1(spec.frameName));
        auto* inner = new QVBoxLayout(widgets.frame);
        // Only the four main positions have a kind-name label; for the others, name stays nullptr
        // and Refresh skips it.
        if (spec.nameLabel != nullptr) {
            widgets.name = new QLabel(widgets.frame);
            widgets.name->setObjectName(QString::fromLatin1(spec.nameLabel));
            inner->addWidget(widgets.name);
        }
        widgets.serial = new QLabel(widgets.frame);
        widgets.serial->setObjectName(QString::fromLatin1(spec.serialLabel));
        inner->addWidget(widgets.serial);
        auto* row = new QHBoxLayout;
        for (std::size_t c = 0; c < kCommandOrder.size(); ++c) {
            // A command the position lacks gets no button, so buttons_ holds only the commands it
            // offers.
            if (spec.buttons[c] == nullptr)
                continue;
            auto* button = new QPushButton(QString::fromLatin1(kCommandCaptions[c]), widgets.frame);
            button->setObjectName(QString::fromLatin1(spec.buttons[c]));
            button->setEnabled(false);
            const ModulePosition position = spec.position;
            const ModuleCommand command = kCommandOrder[c];
            connect(button, &QPushButton::clicked, this, [this, position, command] { Click(position, command); });
            // buttons_ lets Refresh update each button from modules_.Command without walking the
            // widget tree.
            buttons_.push_back({position, command, button});
            row->addWidget(button);
        }
        inner->addLayout(row);
        // The four main positions in two columns, the auxiliary modules below.
        const int index = static_cast<int>(i);
        // Indexes 0 to 3 give FrontDet (0,0), BackDet (1,0), FrontInj (0,1) and BackInj (1,1).
        // Indexes 4 to 8 give AuxP1 (2,0), AuxP2 (2,1), AuxT1 (3,0), AuxT2 (3,1) and Aoi (4,0).
        if (index < 4)
            grid->addWidget(widgets.frame, index % 2, index / 2);
        else
            grid->addWidget(widgets.frame, 2 + (index - 4) / 2, (index - 4) % 2);
    }
    // Spare height goes below the frames, which keep their own.
    grid->setRowStretch(grid->rowCount(), 1);
    return area;
}

// Reads every displayed state back from modules_ instead of tracking changes, so it can run after
// any model change, command or scan. Done and Stop are kept opposite: Stop is enabled exactly when
// Done is not.
void frmModulesAvailable::Refresh() {
    for (ModulePosition position : kAllPositions) {
        const PositionState& state = modules_.State(position);
        PositionWidgets& widgets = positions_[static_cast<std::size_t>(position)];
        widgets.frame->setVisible(state.shown);
        if (widgets.name != nullptr)
            widgets.name->setText(Latin1(state.name));
        widgets.serial->setText(Latin1(state.serial));
    }
    for (const CommandButton& entry : buttons_)
        ShowCommandState(entry.button, modules_.Command(entry.position, entry.command));
    for (int item = 1; item <= kOffsetItems; ++item)
        ShowCommandState(mnuOffsetIdx_[static_cast<std::size_t>(item - 1)], modules_.OffsetMenu(item));
    ShowCommandState(mnuOffsetOven_, modules_.OvenOffsetMenu());
    mnuDone_->setEnabled(modules_.DoneEnabled());
    cmdStop_->setEnabled(!modules_.DoneEnabled());
    if (history_) {
        // A running procedure's plot and log need the room.
        history_->setVisible(!modules_.Busy());
        history_->ShowPositions(modules_);
    }
}

// The panel goes under the plot and log in the watch column with equal stretch, and access keys
// are reassigned so that they include it.
void frmModulesAvailable::SetHistory(history::ResultsHistory& history) {
    history_ = new ModuleHistoryPanel(history, this);
    watch_->addWidget(history_, 1);
    history_->ShowPositions(modules_);
    AssignAccessKeys(this);
}

// Called by the status pump on each tick. Once the scan has begun, the scan timer is released here
// rather than in StartScan, which runs from that timer's own callback.
void frmModulesAvailable::ShowStatus(const PumpDisplay& display) {
    if (scanStarted_)
        scanTimer_.reset();
    StatusBar_->setPlainText(Latin1(display.status));
    ShowElapsed(display.idle);
    plotWait_->setVisible(!display.idle);
    if (!display.idle)
        ShowWaitTrace(*plotWait_, session_.CurrentWait);
    const auto& log = session_.StatusLog;
    // Appends only the entries added since the last call. For example, with 5 shown and 8 in the
    // log, it appends entries 5, 6 and 7 and leaves the count at 8.
    for (; logLinesShown_ < log.size(); ++logLinesShown_)
        lstLog_->appendPlainText(Latin1(StatusLogLine(log[logLinesShown_])));
    lblPhase_->setText(Latin1(display.phase));
    ShowSteps(display.idle);
    // Each pump tick sets Done and Stop again from the pump's idle flag, over what Refresh last
    // set.
    mnuDone_->setEnabled(display.idle);
    cmdStop_->setEnabled(!display.idle);
}

void frmModulesAvailable::ShowSteps(bool idle) {
    const auto& steps = session_.Steps;
    // When idle, or when the plan has no steps (count 0), both the step label and the progress bar
    // are hidden.
    const bool planned = !idle && steps.count > 0;
    lblStep_->setText(planned ? Latin1(StepText(session_)) : QString());
    prgRun_->setVisible(planned);
    if (!planned)
        return;
    // The steps before this one are done; this one counts as half done.
    prgRun_->setRange(0, 2 * steps.count);
    // For step 3 of 4, the range is 0 to 8 and the value is 5, so the bar reads 62.5% with the
    // text "3 of 4".
    prgRun_->setValue(2 * steps.current - 1);
    prgRun_->setFormat(QStringLiteral("%1 of %2").arg(steps.current).arg(steps.count));
}

void frmModulesAvailable::ShowElapsed(bool idle) {
    if (idle) {
        runStart_.reset();
        lblElapsed_->clear();
        return;
    }
    // The first non-idle call records the start; going idle clears it, so the next run counts from
    // zero.
    const double now = session_.clock.SecondsOfDay();
    if (!runStart_)
        runStart_ = now;
    double seconds = now - *runStart_;
    if (seconds < 0)
        seconds += 86400;  // the run went past midnight
    // For example, 3725.4 s truncates to 3725 and shows as Elapsed 01:02:05.
    const int whole = static_cast<int>(seconds);
    lblElapsed_->setText(QStringLiteral("Elapsed %1:%2:%3")
                             .arg(whole / 3600, 2, 10, QLatin1Char('0'))
                             .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(whole % 60, 2, 10, QLatin1Char('0')));
}

void frmModulesAvailable::StartScan() {
    // Runs once; the status pump releases the timer afterwards.
    if (scanStarted_)
        return;
    scanStarted_ = true;
    // Scan is called between the hourglass and RestorePointer, and the frames are refreshed with
    // what it found.
    ShowHourglass(session_.clock, this);
    modules_.Scan();
    RestorePointer();
    Refresh();
}

// The history panel switches to the position at once, while the command itself is deferred through
// RunCommand.
void frmModulesAvailable::Click(ModulePosition position, ModuleCommand command) {
    if (history_)
        history_->Select(position);
    RunCommand([this, position, command] {
        switch (command) {
        case ModuleCommand::Validate: modules_.Validate(position); break;
        case ModuleCommand::Calibrate: modules_.Calibrate(position); break;
        case ModuleCommand::EditSerial: modules_.EditSerial(position); break;
        case ModuleCommand::Manual: modules_.Manual(position); break;
        case ModuleCommand::ShowAD: modules_.ShowAD(position); break;
        }
    });
}

void frmModulesAvailable::mnuOffsetIdx_Click(int index) {
    RunCommand([this, index] { modules_.TemperatureOffset(index); });
}

void frmModulesAvailable::mnuOffsetOven_Click() {
    RunCommand([this] { modules_.OvenOffset(); });
}

void frmModulesAvailable::RunCommand(std::function<void()> command) {
    // A deferred command may come after the window has gone.
    session_.clock.RunOutsideTimers([window = QPointer<frmModulesAvailable>(this), command = std::move(command)] {
        if (window.isNull())
            return;
        // After the model call, the pointer is reset and the state repainted. The history is
        // reloaded in case the command stored new results.
        command();
        RestorePointer();
        window->Refresh();
        if (window->history_)
            window->history_->Reload();
    });
}

void frmModulesAvailable::mnuDone_Click() {
    // Closes with Accepted only when the model confirms; otherwise the dialog stays open.
    if (modules_.ConfirmDone())
        done(QDialog::Accepted);
}

void frmModulesAvailable::reject() { modules_.Escape(); }

void frmModulesAvailable::closeEvent(QCloseEvent* event) {
    // The close box is Done: it asks, and never while a procedure runs.
    event->ignore();
    mnuDone_Click();
}

// Done and the close box both end here. The pump, keep-alive and scan timer are stopped before
// QDialog::done finishes the dialog.
void frmModulesAvailable::done(int r) {
    pump_.Stop();
    keepAlive_.Stop();
    scanTimer_.reset();
    QDialog::done(r);
}

}  // namespace benchcal
