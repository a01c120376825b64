/*
 * The pressure and temperature recorder dialog sits on a PTRecorder bound to the oven meter port.
 * The recorder's callbacks drive the view. Each new row calls ShowRow, which syncs the grid model,
 * keeps the table scrolled if it followed the end, and redraws the plot lines for the chosen
 * variable. Each state change calls ShowState, which sets which controls are enabled and refreshes
 * the actual-value and notice texts. RecorderGridModel mirrors the recorder's kept rows like a
 * sheet, with a title row and sheet row numbers. Printing loads the recorder's workbook into
 * printed_ for the call and then drops it.
 */
#include "ui/frmPTRecorder.h"

#include "core/numtext.h"
#include "ui/access_keys.h"
#include "ui/frmWait.h"
#include "ui/plot_widget.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace benchcal {

namespace {

// Initial dialog size in pixels. The layout grows the plot, not the table.
constexpr int kNormalWidth = 1040;
constexpr int kNormalHeight = 640;
constexpr const char* kSpeedCaptions[] = {"0.5 sec", "1 sec", "2 sec", "5 sec", "10 sec"};
// Order matches RecordedVariable, since the button index is cast to it. "&&" shows one ampersand,
// because a single & marks an access key.
constexpr const char* kVariableCaptions[] = {"Pressure", "Temperature", "Press. && Temp."};
// Column titles 1 and 2 also name the plot lines and axes, so grid, plot and sheet use the same
// words.
const QString kTemperatureLine = QString::fromLatin1(kRecorderColumns[1]);
const QString kPressureLine = QString::fromLatin1(kRecorderColumns[2]);

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The jig as the main window's caption names it ("JIG #2"), or "".
std::string JigName(const Session& s) {
    // Trailing spaces and hyphens are stripped, so "JIG #2 - " gives "JIG #2". An empty or all "
    // -" prefix gives "".
    const auto end = s.JigPrefix.find_last_not_of(" -");
    return end == std::string::npos ? std::string() : s.JigPrefix.substr(0, end + 1);
}

QString CellText(const std::optional<double>& value) {
    // A missing reading shows as an empty cell rather than a zero.
    return value ? QString::fromStdString(PlainNumber(*value, 10)) : QString();
}

}  // namespace

// The grid as a sheet shows it: column letters, sheet row numbers, the
// titles in row 1 and the most recent rows the recorder keeps under them.
class RecorderGridModel : public QAbstractTableModel {
public:
    // Holds a reference only: every count below is read from the recorder at Sync time.
    RecorderGridModel(const PTRecorder& recorder, QObject* parent) : QAbstractTableModel(parent), recorder_(recorder) {}

    // Follows the recorder: the titles once started, new rows in at the
    // end, rows the recorder no longer keeps out at the top.
    void Sync() {
        // The title row is inserted once, the first time the recorder leaves Idle. Before that
        // rowCount is 0 and the table is blank.
        if (!started_ && recorder_.CurrentState() != PTRecorder::State::Idle) {
            beginInsertRows({}, 0, 0);
            started_ = true;
            endInsertRows();
        }
        // first_ and first are sheet row numbers of the first kept data row, and dropped counts
        // rows that left the recorder's front, capped at those shown. Example: first_ 2, first 7,
        // shown_ 100 gives dropped 5, removing model rows 1 to 5 below the title.
        const long long first = recorder_.FirstGridRow();
        const int dropped = static_cast<int>(std::min<long long>(first - first_, shown_));
        if (dropped > 0)
            beginRemoveRows({}, 1, dropped);
        // The max with 0 keeps shown_ unchanged if first ever moved backwards.
        shown_ -= std::max(dropped, 0);
        first_ = first;
        if (dropped > 0)
            endRemoveRows();
        // New rows go after those still shown, and model row n is GridRows()[n-1]. Example: shown_
        // 95 and kept 97 insert rows 96 and 97.
        const int kept = static_cast<int>(recorder_.GridRows().size());
        if (kept > shown_) {
            beginInsertRows({}, 1 + shown_, kept);
            shown_ = kept;
            endInsertRows();
        }
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // Title row plus the data rows announced so far. Child indexes have no rows.
        return parent.isValid() || !started_ ? 0 : 1 + shown_;
    }
    // Three columns: elapsed time, temperature, pressure.
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue((index.row() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        if (index.row() == 0)
            return QString::fromLatin1(kRecorderColumns[index.column()]);
        const auto& rows = recorder_.GridRows();
        const std::size_t at = static_cast<std::size_t>(index.row() - 1);
        // Guards against a row the recorder has already dropped before the next Sync.
        if (at >= rows.size())
            return {};
        const RecorderRow& row = rows[at];
        switch (index.column()) {
        case 0: return QString::fromStdString(PlainNumber(row.elapsed, 10));
        case 1: return CellText(row.temperature);
        default: return CellText(row.pressure);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        // Columns are lettered A, B and C.
        if (orientation == Qt::Horizontal)
            return QString(QChar(u'A' + section));
        // The title is sheet row 1, and data rows count from first_. With first_ 7, section 1
        // shows 7, so numbers stay those of the saved sheet after old rows leave.
        return section == 0 ? 1 : first_ + section - 1;
    }

private:
    const PTRecorder& recorder_;
    bool started_ = false;
    // Starts at 2 because sheet row 1 holds the titles.
    long long first_ = 2;  // sheet row of the first data row shown
    // Data rows currently announced to the view.
    int shown_ = 0;
};

frmPTRecorder::frmPTRecorder(Session& session, MeterPorts& ports, QWidget* parent, RecorderLimits limits)
    : QDialog(parent),
      session_(session),
      recorder_(session, ports, kOvenMeterPort, limits),
      printing_(this, [] { return workbook::PageSetup{}; }) {
    setObjectName(QStringLiteral("frmPTRecorder"));
    setModal(true);
    const std::string jig = JigName(session);
    // The " - JIG #2" suffix is added only when the session names a jig.
    setWindowTitle(QStringLiteral("Pressure & Temperature Recorder") +
                   (jig.empty() ? QString() : QStringLiteral(" - ") + Latin1(jig)));
    auto* layout = new QVBoxLayout(this);
    BuildMenu();

    auto* top = new QHBoxLayout;
    top->addWidget(BuildChoices(), 1);
    layout->addLayout(top);

    lblActual_ = new QLabel(this);
    lblActual_->setObjectName(QStringLiteral("lblActual"));
    lblActual_->setFrameShape(QFrame::Panel);
    lblActual_->setFrameShadow(QFrame::Sunken);
    QFont bold = lblActual_->font();
    bold.setBold(true);
    lblActual_->setFont(bold);
    // Two lines high, because ActualText's \r breaks become line breaks.
    lblActual_->setMinimumHeight(lblActual_->fontMetrics().height() * 2);
    layout->addWidget(lblActual_);

    grid_ = new RecorderGridModel(recorder_, this);
    Excel_ = new QTableView(this);
    Excel_->setObjectName(QStringLiteral("Excel"));
    Excel_->setModel(grid_);
    Excel_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Excel_->verticalHeader()->setDefaultSectionSize(Excel_->fontMetrics().height() + 4);
    Excel_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Excel_->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Each column is as wide as 13 digits.
    Excel_->horizontalHeader()->setDefaultSectionSize(Excel_->fontMetrics().horizontalAdvance(u'0') * 13);
    Excel_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row numbers of six digits and the three columns; the plot takes the rest.
    Excel_->verticalHeader()->setFixedWidth(Excel_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    // Table width is the row header, three columns, the scrollbar and the frame on both sides, so
    // it never scrolls sideways.
    Excel_->setFixedWidth(Excel_->verticalHeader()->width() + 3 * Excel_->horizontalHeader()->defaultSectionSize() +
                          Excel_->verticalScrollBar()->sizeHint().width() + 2 * Excel_->frameWidth());
    plot_ = new PlotWidget(this);
    plot_->setObjectName(QStringLiteral("plotRecording"));
    auto* body = new QHBoxLayout;
    body->addWidget(Excel_);
    body->addWidget(plot_, 1);
    layout->addLayout(body, 1);

    lblNotice_ = new QLabel(this);
    lblNotice_->setObjectName(QStringLiteral("lblNotice"));
    lblNotice_->setWordWrap(true);
    lblNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblNotice_);
    resize(kNormalWidth, kNormalHeight);

    // Default save dialog offering .xls or .csv.
    ChooseSaveFile = [this](const QString& title, const QString& suggested) {
        return QFileDialog::getSaveFileName(this, title, suggested,
                                            QStringLiteral("Excel 97 workbook (*.xls);;Comma separated text (*.csv)"));
    };
    // Connected after every widget exists, because both callbacks touch the grid, plot and labels.
    recorder_.SetOnRow([this](const RecorderRow&) { ShowRow(); });
    recorder_.SetOnChanged([this] { ShowState(); });
    // Checking a button fires toggled, so the recorder starts at 1 sec and Temperature through the
    // same setters the operator uses.
    optSpeed_[1]->setChecked(true);
    optVariable_[static_cast<int>(RecordedVariable::Temperature)]->setChecked(true);
    // Called directly to set the first enabled states and texts before any recorder change.
    ShowState();
    AssignAccessKeys(this);
    // The main window showed the hourglass while it opened the port.
    RestorePointer();
}

frmPTRecorder::~frmPTRecorder() = default;

void frmPTRecorder::BuildMenu() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("mnuBar"));
    layout()->setMenuBar(bar);
    mnuFile_ = bar->addMenu(QStringLiteral("&File"));
    mnuFile_->setObjectName(QStringLiteral("mnuFile"));
    // Each menu action gets an object name for lookup and a slot on triggered.
    auto add = [this](const char* name, const QString& text, auto slot) {
        QAction* action = mnuFile_->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
    };
    add("mnuSaveAs", QStringLiteral("Save as..."), [this] { mnuSaveAs_Click(); });
    mnuFile_->addSeparator();
    add("mnuPageSetup", QStringLiteral("Page Setup..."), [this] { mnuPageSetup_Click(); });
    add("mnuPrint", QStringLiteral("Print"), [this] { mnuPrint_Click(); });
    add("mnuPrintPreview", QStringLiteral("Print preview..."), [this] { mnuPrintPreview_Click(); });
    mnuFile_->addSeparator();
    // Exit goes through reject, so the recorder's MayClose applies as it does for the Exit button.
    add("mnuExit", QStringLiteral("Exit"), [this] { reject(); });
}

QWidget* frmPTRecorder::BuildChoices() {
    auto* area = new QWidget(this);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    // Builds one box of radio buttons named like "optSpeed(0)". Only the button turning on calls
    // chosen with its index, so switching calls the setter once.
    auto group = [&](const char* caption, const auto& captions, auto& buttons, const char* name, auto chosen) {
        auto* box = new QGroupBox(QString::fromLatin1(caption), area);
        auto* column = new QVBoxLayout(box);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            buttons[i] = new QRadioButton(QString::fromLatin1(captions[i]), box);
            buttons[i]->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i));
            connect(buttons[i], &QRadioButton::toggled, this, [chosen, i](bool on) {
                if (on)
                    chosen(static_cast<int>(i));
            });
            column->addWidget(buttons[i]);
        }
        column->addStretch(1);
        row->addWidget(box);
    };
    group("Interval", kSpeedCaptions, optSpeed_, "optSpeed", [this](int i) { recorder_.SetInterval(i); });
    group("Variable", kVariableCaptions, optVariable_, "optVariable",
          [this](int i) { recorder_.SetVariable(static_cast<RecordedVariable>(i)); });

    auto* buttons = new QVBoxLayout;
    cmdStart_ = new QPushButton(QStringLiteral("START recording"), area);
    cmdStart_->setObjectName(QStringLiteral("cmdStart"));
    connect(cmdStart_, &QPushButton::clicked, this, [this] { cmdStart_Click(); });
    cmdStop_ = new QPushButton(QStringLiteral("STOP recording"), area);
    cmdStop_->setObjectName(QStringLiteral("cmdStop"));
    connect(cmdStop_, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    cmdExit_ = new QPushButton(QStringLiteral("Exit"), area);
    cmdExit_->setObjectName(QStringLiteral("cmdExit"));
    connect(cmdExit_, &QPushButton::clicked, this, [this] { reject(); });
    for (QPushButton* button : {cmdStart_, cmdStop_, cmdExit_}) {
        // Without auto-default, Enter does not press Start, Stop or Exit.
        button->setAutoDefault(false);
        button->setMinimumWidth(160);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    row->addLayout(buttons);
    row->addStretch(1);
    return area;
}

void frmPTRecorder::ShowState() {
    const PTRecorder::State state = recorder_.CurrentState();
    const bool idle = state == PTRecorder::State::Idle;
    cmdStart_->setEnabled(idle);
    // Start and the choices only while idle, Stop only while recording, Exit in any state but
    // recording.
    cmdStop_->setEnabled(state == PTRecorder::State::Recording);
    cmdExit_->setEnabled(state != PTRecorder::State::Recording);
    for (QRadioButton* option : optSpeed_)
        option->setEnabled(idle);
    for (QRadioButton* option : optVariable_)
        option->setEnabled(idle);
    // The File menu stays hidden until a recording has stopped.
    mnuFile_->menuAction()->setVisible(state == PTRecorder::State::Stopped);
    lblActual_->setText(Latin1(recorder_.ActualText()).replace(u'\r', u'\n'));
    std::string notice = recorder_.Notice();
    if (!savedText_.empty())
        notice += (notice.empty() ? "" : "\r") + savedText_;
    lblNotice_->setText(Latin1(notice).replace(u'\r', u'\n'));
    // Also syncs the grid, so the title row appears as soon as recording starts.
    grid_->Sync();
}

void frmPTRecorder::ShowRow() {
    QScrollBar* scroll = Excel_->verticalScrollBar();
    // Checked before the new row is added: the view follows the end only when it already showed
    // it, so scrolling back to read is not undone.
    const bool following = scroll->value() == scroll->maximum();
    grid_->Sync();
    if (following)
        Excel_->scrollToBottom();
    const RecordedVariable variable = recorder_.Variable();
    // Temperature is drawn for Temperature and Both, pressure for Pressure and Both. Pressure uses
    // the right axis only when both are drawn.
    if (variable != RecordedVariable::Pressure)
        plot_->SetLine(kTemperatureLine, recorder_.TemperatureLine().Points());
    if (variable != RecordedVariable::Temperature)
        plot_->SetLine(kPressureLine, recorder_.PressureLine().Points(),
                       variable == RecordedVariable::Both ? PlotAxis::Right : PlotAxis::Left);
}

void frmPTRecorder::cmdStart_Click() {
    const RecordedVariable variable = recorder_.Variable();
    // Axes are titled before starting. The left axis shows pressure only in Pressure mode, and the
    // right axis is titled only for Both.
    plot_->SetAxisTitle(PlotAxis::Left, variable == RecordedVariable::Pressure ? kPressureLine : kTemperatureLine);
    if (variable == RecordedVariable::Both)
        plot_->SetAxisTitle(PlotAxis::Right, kPressureLine);
    std::string error;
    // On failure Start fills error, which is appended to the message.
    if (!recorder_.Start(error))
        ShowError("The recording cannot start: its file cannot be made.\r" + error);
}

void frmPTRecorder::cmdStop_Click() {
    // Stopping saves the recording. The outcome is shown first, then ShowState reveals the File
    // menu and adds the save line.
    const workbook::SaveOutcome saved = recorder_.Stop();
    ShowSaved(saved);
    ShowState();
}

void frmPTRecorder::mnuSaveAs_Click() {
    const QString chosen =
        ChooseSaveFile(QStringLiteral("Data Recording"), QString::fromStdString(recorder_.File().BookPath()));
    if (chosen.isEmpty())
        return;
    ShowSaved(recorder_.SaveAs(chosen));
    ShowState();
}

void frmPTRecorder::ShowSaved(const workbook::SaveOutcome& saved) {
    // On failure only an error is shown, and any earlier save line stays.
    if (!saved.ok) {
        ShowError("Unable to write Report excel file: " + saved.name.toStdString() + "\r" + saved.error.toStdString());
        return;
    }
    savedText_ = "Saved as " + saved.path.toStdString();
    // Each successful save is logged with the seconds of the day.
    session_.StatusLog.push_back({session_.clock.SecondsOfDay(), "Recording saved as " + saved.path.toStdString()});
}

const workbook::Sheet* frmPTRecorder::PrintedSheet() {
    QString error;
    // The workbook is kept in printed_ so the returned sheet pointer stays valid while printing
    // uses it.
    printed_ = recorder_.Book(error);
    if (!printed_) {
        ShowError("The recording cannot be read: " + error.toStdString());
        return nullptr;
    }
    return &printed_->sheet(1);
}

void frmPTRecorder::mnuPageSetup_Click() { printing_.PageSetup(); }

void frmPTRecorder::mnuPrint_Click() {
    if (!printing_.Print([this] { return PrintedSheet(); }))
        ShowError("The recording could not be printed on " + printing_.PrinterName().toStdString() + ".");
    // Dropped after each print, so the next print reads the recording again.
    printed_.reset();
}

void frmPTRecorder::mnuPrintPreview_Click() {
    printing_.Preview([this] { return PrintedSheet(); });
    printed_.reset();
}

void frmPTRecorder::reject() {
    // When MayClose returns false the dialog stays open.
    if (recorder_.MayClose())
        QDialog::reject();
}

void frmPTRecorder::ShowError(const std::string& text) {
    session_.op.Ask({text, session_.TitleText, Buttons::Ok, Icon::Critical});
}

}  // namespace benchcal
