#pragma once
// The modules window's history panel: for the position chosen (the one a
// command was last started for, unless the operator picks another), the
// last results recorded for its module's serial number — date, procedure,
// verdict, station — and a past report opened in the desktop's
// spreadsheet program.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QGroupBox>

#include "modules/modules_available.h"
#include "procedures/run_record.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace benchcal {

namespace history {
class ResultsHistory;
}

class ModuleHistoryPanel : public QGroupBox {
    Q_OBJECT
public:
    // Opens a file with the desktop's program for it; false when it cannot.
    using Opener = std::function<bool(const QString& path)>;
    static constexpr int kRowsShown = 10;

    ModuleHistoryPanel(history::ResultsHistory& history, QWidget* parent = nullptr);

    // The positions whose modules answered; the entries are read again when
    // the chosen position's serial number changes.
    void ShowPositions(const ModulesAvailable& modules);
    void Select(ModulePosition position);
    // Reads the chosen module's entries again (after a run).
    void Reload();
    void SetOpener(Opener opener) { opener_ = std::move(opener); }
    // Opens the report of the selected row.
    void OpenReport();

private:
    struct Choice {
        ModulePosition position;
        std::string serial;
    };
    std::optional<Choice> Chosen() const;
    void ShowEntries(const std::vector<RunRecord>& records);
    void SelectionChanged();

    history::ResultsHistory& history_;
    Opener opener_;
    std::vector<Choice> choices_;
    std::string shownSerial_;
    struct Report {
        std::string path;  // "" for a run without report
        std::string station;
    };
    std::vector<Report> reports_;  // per row
    QComboBox* cboPosition_ = nullptr;
    QTreeWidget* lstRuns_ = nullptr;
    QPushButton* cmdOpenReport_ = nullptr;
    QLabel* lblNote_ = nullptr;
};

}  // namespace benchcal
