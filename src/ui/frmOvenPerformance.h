#pragma once
// The oven performance evaluation of a complete GC: the run through board
// frames with its live plot, the choice of the shared result file, and its
// viewer. The link's keep-alive follows the board's last exchange.
#include "oven/oven_board.h"
#include "oven/performance.h"
#include "ui/oven_procedure_window.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace benchcal {

class Instrument;
class MeterPorts;
class ReportSink;

class frmOvenPerformance : public OvenProcedureWindow {
    Q_OBJECT
public:
    // Reads the unit's serial number, mains voltage and model, and the
    // stored result-file path (asking when it is not on a server).
    frmOvenPerformance(Session& session, Instrument& gc, MeterPorts& ports, ReportSink& report,
                       QWidget* parent = nullptr);
    ~frmOvenPerformance() override;

    void cmdStartOvenPerformance_Click();
    // The result file: asked for until a valid one is chosen or the dialog
    // is cancelled (the path then stays as it was).
    void SelectOvenPerformanceDatabaseFilename(bool always);
    void mnuViewDatabase_Click();
    void mnuExit_Click();

    const std::string& DatabasePath() const { return databasePath_; }
    const OvenPerformanceRecord& Record() const { return record_; }
    OvenBoard& Board() { return board_; }

    // The open dialog: a chosen file, or "" when cancelled. Tests replace it.
    std::function<std::string(const std::string& folder, const std::string& name)> ChooseDatabaseFile;
    // What the viewer does with its window; tests replace it.
    std::function<void(QDialog&)> ShowViewer;

private:
    void OpenDataBaseFile();
    // The server question: true when the operator keeps a local file.
    bool ConfirmLocal();
    void ShowPath();
    void Evaluate();

    Instrument& gc_;
    MeterPorts& ports_;
    ReportSink& report_;
    OvenBoard board_;
    OvenPerformanceRecord record_;
    std::string databasePath_;
    std::unique_ptr<Clock::Timer> keepAlive_;
    QLabel* lblDataBaseFilename_;
    QLineEdit* SNText_;
};

}  // namespace benchcal
