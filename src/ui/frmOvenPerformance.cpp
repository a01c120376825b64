/*
 * The oven performance window evaluates a complete unit. On construction it reads the oven unit
 * through board_ into record_ and shows its serial number under a model-dependent label. It then
 * loads the stored result-database path, asks for another when that path is not on a server, and
 * starts a timer that calls the board's KeepAlive. The File menu changes the database destination,
 * opens the database viewer, or closes the window when nothing is busy. Start hands Evaluate to
 * RunProcedure, which holds ValidationBusy around EvaluateOvenPerformance with the path and
 * program version.
 */
#include "ui/frmOvenPerformance.h"

#include "oven/result_file.h"
#include "ui/frmMain.h"
#include "ui/frmReportOvenPerformanceDatabase.h"
#include "ui/access_keys.h"
#include "ui/frmWait.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {

// Keep-alive period in milliseconds, i.e. 30 seconds.
constexpr int kKeepAliveMs = 30000;
constexpr char kTitle[] = "Oven Performance";
constexpr char kRunning[] = "Oven Performance procedure in progress....";

// Converts core byte strings to QString as Latin-1, one character per byte, so no byte is dropped
// or merged.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

frmOvenPerformance::frmOvenPerformance(Session& session, Instrument& gc, MeterPorts& ports, ReportSink& report,
                                       QWidget* parent)
    : OvenProcedureWindow(session, QStringLiteral("Oven Performance Evaluation"), {kRunning, kRunning}, parent),
      gc_(gc),
      ports_(ports),
      report_(report),
      board_(gc),
      lblDataBaseFilename_(new QLabel(this)),
      SNText_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("frmOvenPerformance"));
    // Default chooser: opens on the current folder with the current name preselected, and AnyFile
    // lets a new file be named. It returns "" on cancel or an empty selection, which
    // SelectOvenPerformanceDatabaseFilename treats as cancel.
    ChooseDatabaseFile = [this](const std::string& folder, const std::string& name) {
        QFileDialog dialog(this, QStringLiteral("Kestrel4600 Oven Performance Database"), Latin1(folder),
                           QStringLiteral("Kestrel 4600 Oven Performance database *.dbf (*.dbf)"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectFile(Latin1(name));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().front().toStdString()
                   : std::string();
    };
    // By default the viewer runs modally, blocking until it is closed.
    ShowViewer = [](QDialog& viewer) { viewer.exec(); };

    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QAction* destination = file->addAction(QStringLiteral("Oven Performance Database &file destination"));
    destination->setObjectName(QStringLiteral("mnuDatabaseDestination"));
    connect(destination, &QAction::triggered, this, [this] { SelectOvenPerformanceDatabaseFilename(true); });
    QAction* view = file->addAction(QStringLiteral("View database data"));
    view->setObjectName(QStringLiteral("mnuViewDatabase"));
    connect(view, &QAction::triggered, this, [this] { mnuViewDatabase_Click(); });
    QAction* exit = file->addAction(QStringLiteral("&Exit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, [this] { mnuExit_Click(); });
    layout()->setMenuBar(bar);

    // Must run before the label is built, because record_.EModel chooses its text. An unknown
    // model (empty optional) gets the 4600/4610 label.
    ReadOvenUnit(board_, record_);
    const bool eModel = record_.EModel.value_or(false);
    auto* lblSN = new QLabel(eModel ? QStringLiteral("Kestrel 4600E S/N:") : QStringLiteral("Kestrel 4600/4610 S/N:"),
                             this);
    lblSN->setObjectName(QStringLiteral("lblSN"));
    SNText_->setObjectName(QStringLiteral("SNText"));
    SNText_->setReadOnly(true);
    SNText_->setMaximumWidth(160);
    SNText_->setText(Latin1(record_.SerialNumber));
    auto* start = new QPushButton(QStringLiteral("Start Oven Performance Evaluation"), this);
    start->setObjectName(QStringLiteral("cmdStartOvenPerformance"));
    connect(start, &QPushButton::clicked, this, [this] { cmdStartOvenPerformance_Click(); });
    auto* row = new QHBoxLayout;
    row->addWidget(lblSN);
    row->addWidget(SNText_);
    row->addStretch(1);
    row->addWidget(start);
    Controls()->addLayout(row);
    lblDataBaseFilename_->setObjectName(QStringLiteral("lblDataBaseFilename"));
    Controls()->addWidget(lblDataBaseFilename_);
    SetStartButton(start);

    // Runs after lblDataBaseFilename_ exists, because ShowPath writes into it.
    OpenDataBaseFile();
    // The timer handle is kept in keepAlive_ for the window's lifetime. Every 30 s it calls
    // board_.KeepAlive().
    keepAlive_ = session.clock.StartTimer(kKeepAliveMs, [this] { board_.KeepAlive(); });
    Refresh();    AssignAccessKeys(this);
}

frmOvenPerformance::~frmOvenPerformance() = default;

void frmOvenPerformance::ShowPath() {
    lblDataBaseFilename_->setText(QStringLiteral("Database filename: ") + Latin1(databasePath_));
}

bool frmOvenPerformance::ConfirmLocal() {
    // Only an Ok reply keeps the local file. Cancel returns false, which leads the caller to offer
    // the chooser.
    return session_.op.Ask({"\rThe selected destination database file\r\nis not on a server. Press Ok if you "
                            "confirm.\r\n\rOr press Cancel to enter a server destination",
                            kTitle, Buttons::OkCancel, Icon::Question}) == Reply::Ok;
}

void frmOvenPerformance::OpenDataBaseFile() {
    // Shown once as stored, and again after a possible change of destination.
    databasePath_ = StoredOvenDatabasePath(session_);
    ShowPath();
    // The question is asked only for a path that is not on a server. Refusing it opens the
    // chooser.
    if (!IsOnServer(databasePath_) && !ConfirmLocal())
        SelectOvenPerformanceDatabaseFilename(false);
    ShowPath();
}

void frmOvenPerformance::SelectOvenPerformanceDatabaseFilename(bool /*always*/) {
    // The dialog starts from the current path. A current name that IsDatabaseFileName rejects is
    // replaced by kOvenDatabaseName.
    std::string folder = Get_Dir_From_FullPath(databasePath_);
    std::string name = Get_File_From_FullPath(databasePath_);
    if (!IsDatabaseFileName(name))
        name = kOvenDatabaseName;
    // Each pass reopens the chooser from the last choice. An invalid path reopens silently. A
    // rejected file name shows a warning and reopens with the default name in the chosen folder. A
    // local path needs ConfirmLocal, and declining it reopens the dialog.
    for (;;) {
        const std::string chosen = ChooseDatabaseFile(folder, name);
        // Cancelled: the path stays as it was.
        if (chosen.empty())
            return;
        folder = Get_Dir_From_FullPath(chosen);
        name = Get_File_From_FullPath(chosen);
        if (!IsValidPath(chosen))
            continue;
        if (!IsDatabaseFileName(name)) {
            session_.op.Ask({"\rThe selected destination database file is not valid\r\nsetting the default "
                             "database filename",
                             kTitle, Buttons::Ok, Icon::Exclamation});
            name = kOvenDatabaseName;
            continue;
        }
        if (IsOnServer(chosen) || ConfirmLocal())
            break;
    }
    // Reached only through the break, so an accepted choice is the only thing that is stored and
    // shown.
    databasePath_ = folder + name;
    StoreOvenDatabasePath(session_, databasePath_);
    ShowPath();
}

void frmOvenPerformance::mnuViewDatabase_Click() {
    // The viewer reads the current path and lives on the stack just for the ShowViewer call.
    frmReportOvenPerformanceDatabase viewer(session_, databasePath_, this);
    ShowViewer(viewer);
}

void frmOvenPerformance::mnuExit_Click() {
    // Exit is ignored while a calibration or validation is running.
    if (!session_.CalibrationBusy && !session_.ValidationBusy)
        done(QDialog::Accepted);
}

void frmOvenPerformance::cmdStartOvenPerformance_Click() {
    RunProcedure([this] { Evaluate(); });
}

void frmOvenPerformance::Evaluate() {
    // The same session flags as the calibration window, so only one oven procedure runs at a time.
    if (session_.CalibrationBusy || session_.ValidationBusy)
        return;
    // Held for the whole evaluation and cleared afterwards so Exit and other procedures become
    // possible again.
    session_.ValidationBusy = true;
    session_.EscPressed = false;
    Refresh();
    OvenRun run{session_, gc_, ports_, report_, &Trace(), history_};
    // The result file gets the chosen database path and kProgramVersion along with board_ and
    // record_.
    EvaluateOvenPerformance(run, board_, record_, {databasePath_, kProgramVersion});
    session_.ValidationBusy = false;
    RestorePointer();
}

}  // namespace benchcal
