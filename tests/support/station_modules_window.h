#pragma once
// The modules window on a station with the catalogue's procedures, as the
// program puts it up, and the task window answered while it runs one.
#include "modules/modules_available.h"
#include "support/virtual_station.h"
#include "ui/detector_windows.h"
#include "ui/frmAOIDirectCommands.h"
#include "ui/frmModulesAvailable.h"
#include "ui/inlet_direct_window.h"
#include "ui/report_window_sink.h"
#include "workbook/gas_tables.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace benchcal::testing {

// With the direct-command windows and the A/D monitor, so that their
// buttons are enabled as in the program.
struct StationModulesWindow {
    explicit StationModulesWindow(StationOnClock& station, RunRecorder* results = nullptr)
        : book(station.session), reports(station.session), window(station.session, station.Gc(), procedures, tables) {
        const auto gc = [&station] { return &station.Gc(); };
        AddInletDirectCommands(procedures, station.session, gc, station.Ports(), tables);
        AddAuxiliaryDirectCommands(procedures, station.session, gc, station.Ports(), tables);
        AddDetectorWindows(procedures, station.session, gc, station.Ports(), tables);
        AddCatalogueProcedures(procedures, station.session, gc, station.Ports(), book, reports, results);
    }

    workbook::frmExcelGasTables book;
    ModuleProcedures procedures;
    ReportWindowSink reports;
    NoLinearTables tables;
    frmModulesAvailable window;
};

// Hands the task window to `answer` whenever it is the open modal window.
class TaskWindowWatch {
public:
    explicit TaskWindowWatch(std::function<void(QWidget&)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "frmWhatToDo")
                answer_(*modal);
        });
        timer_.start(20);
    }

private:
    std::function<void(QWidget&)> answer_;
    QTimer timer_;
};

// Runs the procedure with the tasks the session holds.
inline void ClickTaskOk(QWidget& tasks) { tasks.findChild<QPushButton*>("cmdOK")->click(); }

}  // namespace benchcal::testing
