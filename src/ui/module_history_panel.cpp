/*
 * Shows the results history of one module in a group box: a combo box of the present positions
 * with their serial numbers, a list of the chosen module's recent runs, a note line and an Open
 * report button. ShowPositions rebuilds the combo only when the position list changes, and keeps
 * the chosen position if it is still there. Each change of the chosen entry reloads the list from
 * the results history by serial number. reports_ is rebuilt in step with the list rows, so a row
 * index picks the report path and station used to enable and carry out Open report.
 */
#include "ui/module_history_panel.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "history/history_text.h"
#include "history/results_history.h"
#include "protocol/module_serial.h"

namespace benchcal {

namespace {

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// The report's verdict, or how the run ended when it made no report.
QString VerdictText(const RunRecord& record) {
    if (!record.verdict.empty())
        return Latin1(record.verdict);
    return Latin1(record.outcome);
}

// Only the first character is upper-cased; for example, calibrate becomes Calibrate.
QString ProcedureText(const RunRecord& record) {
    QString text = Latin1(record.procedure);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// The opener held in opener_, which OpenReport calls and whose false result it reports in the
// note.
bool OpenWithDesktop(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace

ModuleHistoryPanel::ModuleHistoryPanel(history::ResultsHistory& history, QWidget* parent)
    : QGroupBox(QStringLiteral("History"), parent), history_(history), opener_(OpenWithDesktop) {
    setObjectName(QStringLiteral("fraHistory"));
    // One column, so that it fits beside the positions on a small screen.
    auto* layout = new QVBoxLayout(this);
    cboPosition_ = new QComboBox(this);
    cboPosition_->setObjectName(QStringLiteral("cboHistoryPosition"));
    cboPosition_->setToolTip(QStringLiteral("The module whose results are shown"));
    cboPosition_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    layout->addWidget(cboPosition_);
    lstRuns_ = new QTreeWidget(this);
    lstRuns_->setObjectName(QStringLiteral("lstHistory"));
    lstRuns_->setRootIsDecorated(false);
    lstRuns_->setUniformRowHeights(true);
    lstRuns_->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Procedure"), QStringLiteral("Verdict"),
                               QStringLiteral("Station")});
    lstRuns_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lstRuns_->header()->setStretchLastSection(true);
    layout->addWidget(lstRuns_, 1);
    lblNote_ = new QLabel(this);
    lblNote_->setObjectName(QStringLiteral("lblHistoryNote"));
    lblNote_->setWordWrap(true);
    cmdOpenReport_ = new QPushButton(QStringLiteral("Open report"), this);
    cmdOpenReport_->setObjectName(QStringLiteral("cmdOpenReport"));
    cmdOpenReport_->setToolTip(QStringLiteral("Open the chosen run's report"));
    cmdOpenReport_->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addWidget(lblNote_, 1);
    row->addWidget(cmdOpenReport_, 0, Qt::AlignTop);
    layout->addLayout(row);

    // Signals are connected only after every widget exists, because Reload and SelectionChanged
    // touch the list, the note and the button.
    connect(cboPosition_, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    connect(lstRuns_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    connect(lstRuns_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenReport(); });
    connect(cmdOpenReport_, &QPushButton::clicked, this, [this] { OpenReport(); });
}

// Lists only positions that are both shown and present, with blanks trimmed from the serial. If
// the result equals the current list (same positions and serials, in the same order), it returns
// at once and the combo and the run list are left as they are.
void ModuleHistoryPanel::ShowPositions(const ModulesAvailable& modules) {
    std::vector<Choice> choices;
    for (const ModulePosition position : kAllPositions) {
        const PositionState& state = modules.State(position);
        if (state.shown && state.present)
            choices.push_back({position, TrimBlanks(state.serial)});
    }
    const auto same = [](const Choice& a, const Choice& b) { return a.position == b.position && a.serial == b.serial; };
    if (std::equal(choices.begin(), choices.end(), choices_.begin(), choices_.end(), same))
        return;
    const std::optional<Choice> chosen = Chosen();
    choices_ = std::move(choices);
    {
        // Blocks the combo's signals while refilling, so that clear and addItem do not start a
        // Reload each time.
        const QSignalBlocker quiet(cboPosition_);
        cboPosition_->clear();
        for (const Choice& choice : choices_)
            cboPosition_->addItem(Latin1(PositionName(choice.position) + "   " + choice.serial));
    }
    // Reselects the previous position if it is still listed; signals are no longer blocked here,
    // so this may reload once before the explicit Reload.
    if (chosen)
        Select(chosen->position);
    Reload();
}

// Leaves the combo unchanged when the position is not listed.
void ModuleHistoryPanel::Select(ModulePosition position) {
    for (std::size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i].position == position)
            cboPosition_->setCurrentIndex(static_cast<int>(i));
}

std::optional<ModuleHistoryPanel::Choice> ModuleHistoryPanel::Chosen() const {
    const int index = cboPosition_->currentIndex();
    // Returns no value when nothing is chosen (index -1) or when the index lies outside choices_.
    if (index < 0 || index >= static_cast<int>(choices_.size()))
        return std::nullopt;
    return choices_[static_cast<std::size_t>(index)];
}

// Clears the list, the report paths and the button first, so that every early return leaves them
// empty and consistent with one another.
void ModuleHistoryPanel::Reload() {
    lstRuns_->clear();
    reports_.clear();
    cmdOpenReport_->setEnabled(false);
    const std::optional<Choice> chosen = Chosen();
    if (!chosen) {
        lblNote_->setText(QStringLiteral("No module found yet."));
        return;
    }
    if (chosen->serial.empty()) {
        lblNote_->setText(QStringLiteral("This module has no serial number, so it has no history."));
        return;
    }
    std::string error;
    const auto records = history_.Find({chosen->serial, "", kRowsShown}, error);
    // A failed read gives no value and fills error, which the note then shows.
    if (!records) {
        lblNote_->setText(QStringLiteral("The results history cannot be read: ") + QString::fromStdString(error));
        return;
    }
    ShowEntries(*records);
    // The note is cleared when runs were found.
    lblNote_->setText(records->empty() ? QStringLiteral("No results recorded for ") + Latin1(chosen->serial) + "."
                                       : QString());
}

void ModuleHistoryPanel::ShowEntries(const std::vector<RunRecord>& records) {
    for (const RunRecord& record : records) {
        // Keeps only the first 16 characters of the local time text.
        const QString date = QString::fromStdString(history::LocalTime(record.ended)).left(16);
        auto* item = new QTreeWidgetItem(lstRuns_, {date, ProcedureText(record), VerdictText(record),
                                                    Latin1(record.station)});
        // The verdict is shown in red when it is failed, or when there is no verdict and the
        // outcome is not finished.
        if (record.verdict == "failed" || (record.verdict.empty() && record.outcome != "finished"))
            item->setForeground(2, QColor(Qt::red));
        // Carriage returns in the status text become line breaks in the tooltip.
        item->setToolTip(0, Latin1(record.statusText).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        // One entry per row, in row order, so reports_[row] matches the list's top-level item at
        // that row.
        reports_.push_back({history::ReportLocation(record), record.station});
    }
}

void ModuleHistoryPanel::SelectionChanged() {
    const int row = lstRuns_->indexOfTopLevelItem(lstRuns_->currentItem());
    // indexOfTopLevelItem gives -1 when there is no current item, which disables the button; a run
    // without a report path disables it too.
    cmdOpenReport_->setEnabled(row >= 0 && !reports_[static_cast<std::size_t>(row)].path.empty());
}

void ModuleHistoryPanel::OpenReport() {
    const int row = lstRuns_->indexOfTopLevelItem(lstRuns_->currentItem());
    if (row < 0 || reports_[static_cast<std::size_t>(row)].path.empty())
        return;
    const Report& report = reports_[static_cast<std::size_t>(row)];
    const QString path = QString::fromStdString(report.path);
    // A report on another station is not opened; only its station and path are shown. Otherwise a
    // missing file or a failing opener each gets a note, and success leaves the note as it was.
    if (report.station != history_.Station())
        lblNote_->setText(QStringLiteral("That report lies on the station %1: %2").arg(Latin1(report.station), path));
    else if (!QFileInfo::exists(path))
        lblNote_->setText(QStringLiteral("The report %1 is no longer there.").arg(path));
    else if (!opener_(path))
        lblNote_->setText(QStringLiteral("No program here opens %1.").arg(path));
}

}  // namespace benchcal
