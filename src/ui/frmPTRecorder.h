#pragma once
// The pressure and temperature recorder: the interval and the variable,
// START / STOP / Exit, the actual-value line, the grid of rows and beside it
// their plot. Once stopped, the File menu saves, prints and previews the
// recording. It runs modally on the oven meter's port the main window has
// opened, and cannot be closed while it records.
#include "core/session.h"
#include "recorder/pt_recorder.h"
#include "ui/sheet_printing.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;

namespace benchcal {

class PlotWidget;
class RecorderGridModel;

class frmPTRecorder : public QDialog {
    Q_OBJECT
public:
    frmPTRecorder(Session& session, MeterPorts& ports, QWidget* parent = nullptr, RecorderLimits limits = {});
    ~frmPTRecorder() override;

    PTRecorder& Recorder() { return recorder_; }

    void cmdStart_Click();
    void cmdStop_Click();
    void mnuSaveAs_Click();
    void mnuPageSetup_Click();
    void mnuPrint_Click();
    void mnuPrintPreview_Click();
    // Exit, the menu's Exit, Escape and the window's frame: never while
    // recording; a recording nobody saved needs the operator's word.
    void reject() override;

    // Asks for the "Save as..." file name; empty when cancelled. Replaced
    // by tests.
    std::function<QString(const QString& title, const QString& suggested)> ChooseSaveFile;

private:
    void BuildMenu();
    QWidget* BuildChoices();
    void ShowState();
    void ShowRow();
    void ShowSaved(const workbook::SaveOutcome& saved);
    void ShowError(const std::string& text);
    const workbook::Sheet* PrintedSheet();

    Session& session_;
    PTRecorder recorder_;
    SheetPrinting printing_;
    std::optional<workbook::Workbook> printed_;
    std::string savedText_;

    QMenu* mnuFile_ = nullptr;
    std::array<QRadioButton*, kRecorderIntervalsMs.size()> optSpeed_{};
    std::array<QRadioButton*, 3> optVariable_{};
    QPushButton* cmdStart_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
    QLabel* lblActual_ = nullptr;
    QLabel* lblNotice_ = nullptr;
    RecorderGridModel* grid_ = nullptr;
    QTableView* Excel_ = nullptr;
    PlotWidget* plot_ = nullptr;
};

}  // namespace benchcal
