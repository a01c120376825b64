#pragma once
// The modules window: every position of the instrument or jig with the
// module found there, its serial number and the commands that start its
// procedures. The window shows ModulesAvailable's state and forwards the
// operator's clicks to it; its timers pump the status line, keep the link
// alive and start the scan once the window is up.
#include "core/session.h"
#include "core/status_pump.h"
#include "modules/modules_available.h"
#include "ui/frmWhatToDo.h"

#include <QDialog>

#include <array>
#include <optional>
#include <memory>
#include <vector>

class QAction;
class QMenuBar;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace benchcal {
class ModuleHistoryPanel;
class PlotWidget;
namespace history {
class ResultsHistory;
}
}

namespace benchcal {

class Instrument;
class LinearTableSource;

class frmModulesAvailable : public QDialog {
    Q_OBJECT
public:
    // Shows the load message; the scan starts 300 ms later on the clock.
    frmModulesAvailable(Session& session, Instrument& gc, const ModuleProcedures& procedures,
                        LinearTableSource& defaultTables, QWidget* parent = nullptr);
    ~frmModulesAvailable() override;

    ModulesAvailable& Modules() { return modules_; }
    // Shows the model's state: labels, frames, commands and menus.
    void Refresh();
    // "Done": closes the window once the operator confirms.
    void mnuDone_Click();
    void mnuOffsetIdx_Click(int index);
    void mnuOffsetOven_Click();
    // Escape asks whether to stop a running procedure; it never closes.
    void reject() override;
    // Shows the last results of the chosen position's module beside the log.
    void SetHistory(history::ResultsHistory& history);

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;

private:
    struct CommandButton {
        ModulePosition position;
        ModuleCommand command;
        QPushButton* button;
    };
    struct PositionWidgets {
        QGroupBox* frame = nullptr;
        QLabel* name = nullptr;
        QLabel* serial = nullptr;
    };

    void BuildMenus();
    QMenuBar* menuBar();
    QWidget* BuildFrames();
    void Click(ModulePosition position, ModuleCommand command);
    // Runs a command outside any timer's callback, then shows the outcome.
    void RunCommand(std::function<void()> command);
    void ShowSteps(bool idle);
    void ShowElapsed(bool idle);
    void ShowStatus(const PumpDisplay& display);
    void StartScan();

    Session& session_;
    GuiTaskChooser chooser_;
    ModulesAvailable modules_;
    StatusPump pump_;
    KeepAlive keepAlive_;
    std::unique_ptr<Clock::Timer> scanTimer_;
    bool scanStarted_ = false;
    std::array<PositionWidgets, kModulePositions> positions_{};
    std::vector<CommandButton> buttons_;
    std::array<QAction*, kOffsetItems> mnuOffsetIdx_{};
    QAction* mnuOffsetOven_ = nullptr;
    QAction* mnuDone_ = nullptr;
    QLabel* lblPhase_ = nullptr;
    QPlainTextEdit* StatusBar_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    QPlainTextEdit* lstLog_ = nullptr;
    PlotWidget* plotWait_ = nullptr;
    QVBoxLayout* watch_ = nullptr;
    ModuleHistoryPanel* history_ = nullptr;
    QLabel* lblElapsed_ = nullptr;
    QLabel* lblStep_ = nullptr;
    QProgressBar* prgRun_ = nullptr;
    std::optional<double> runStart_;  // seconds of the day the running procedure began
    std::size_t logLinesShown_ = 0;
    static constexpr int kLogLinesShown = 2000;
};

}  // namespace benchcal
