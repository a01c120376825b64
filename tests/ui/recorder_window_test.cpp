// The recorder window on the offscreen platform against the built-in
// virtual bench, its calibrator on the oven meter's port: the controls in
// each state, the grid and the plot as rows come, closing, and the files.
#include "bench/meter_ports.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/qt_app.h"
#include "support/test_session.h"
#include "ui/access_keys.h"
#include "ui/frmPTRecorder.h"
#include "ui/plot_widget.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace benchcal {
namespace {

using testing::App;
using testing::Child;

class RecorderWindowTest : public ::testing::Test {
protected:
    // App() runs first so an application exists before any widget is made. The body runs after
    // every member below is built, so the bench, the serial factory and the ports already exist
    // when OpenMeterPorts is called. EXPECT_TRUE records a failed open and still builds and shows
    // the window. The limits default to RecorderLimits{}.
    explicit RecorderWindowTest(RecorderLimits limits = {}) {
        App();
        s.ModulesMode = false;
        s.TMeterComPort = 1;
        s.ComDevices[1] = "ttyBenchPressure";
        s.JigPrefix = "JIG #2 - ";
        EXPECT_TRUE(OpenMeterPorts(s, ports));
        window = std::make_unique<frmPTRecorder>(s, ports, nullptr, limits);
        window->show();
    }

    // Looks a child widget up by object name. A missing one is reported as a failure that names
    // it, and null is still returned to the caller.
    template <typename T = QWidget>
    T* Get(const char* name) {
        T* child = Child<T>(*window, name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    bool Enabled(const char* name) { return Get(name)->isEnabled(); }
    // Reads the display text of the grid model's cell. In these tests row 0 holds the column
    // titles, so data starts at row 1.
    QString Cell(int row, int col) {
        const QAbstractItemModel* model = Get<QTableView>("Excel")->model();
        return model->index(row, col).data().toString();
    }
    // The File menu's own action, whose visibility shows whether the menu is offered in the menu
    // bar.
    QAction* FileMenu() { return Get<QMenu>("mnuFile")->menuAction(); }
    // The plot's lines, each with whether it reads against the right axis.
    std::map<QString, bool> Lines() {
        std::map<QString, bool> lines;
        for (QAbstractSeries* series : Get<PlotWidget>("plotRecording")->chart()->series()) {
            auto* line = qobject_cast<QLineSeries*>(series);
            // Series with no points are skipped, so a variable that isn't recorded adds no entry
            // even if its series exists.
            if (line == nullptr || line->count() == 0)
                continue;
            // A line counts as right-hand if any of its attached axes is aligned right.
            bool right = false;
            for (QAbstractAxis* axis : line->attachedAxes())
                right = right || axis->alignment() == Qt::AlignRight;
            lines[line->name()] = right;
        }
        return lines;
    }

    // Members are built in the order they are declared, and each one uses the one before it: s
    // refers to t.session, the bench runs on t.clock, serial wraps *bench and ports opens through
    // serial. Reordering them would hand out references to members that aren't built yet.
    testing::TestSession t;
    Session& s = t.session;
    std::unique_ptr<sim::VirtualBench> bench = sim::VirtualBench::Default(t.clock);
    sim::SimSerialFactory serial{*bench};
    MeterPorts ports{serial};
    std::unique_ptr<frmPTRecorder> window;
};

TEST_F(RecorderWindowTest, OpensIdleAtOneSecondOnTemperature) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pressure & Temperature Recorder - JIG #2"));
    EXPECT_TRUE(window->isModal());
    EXPECT_TRUE(Get<QRadioButton>("optSpeed(1)")->isChecked());
    EXPECT_EQ(PlainCaption(Get<QRadioButton>("optSpeed(0)")->text()), QStringLiteral("0.5 sec"));
    EXPECT_TRUE(Get<QRadioButton>("optVariable(1)")->isChecked());
    EXPECT_EQ(PlainCaption(Get<QRadioButton>("optVariable(2)")->text()), QStringLiteral("Press. & Temp."));
    EXPECT_EQ(PlainCaption(Get<QPushButton>("cmdStart")->text()), QStringLiteral("START recording"));
    // The checked speed, optSpeed(1), gives a 1000 ms interval.
    EXPECT_EQ(window->Recorder().IntervalMs(), 1000);
    EXPECT_TRUE(Enabled("cmdStart"));
    EXPECT_FALSE(Enabled("cmdStop"));
    EXPECT_TRUE(Enabled("cmdExit"));
    EXPECT_FALSE(FileMenu()->isVisible());
    EXPECT_EQ(Get<QLabel>("lblActual")->text(), QStringLiteral("Idle...."));
    EXPECT_EQ(Get<QTableView>("Excel")->model()->rowCount(), 0);
    Get<QPushButton>("cmdExit")->click();
    EXPECT_FALSE(window->isVisible()) << "nothing recorded: Exit closes at once";
    // An empty operator history means Exit asked no question.
    EXPECT_TRUE(t.op.History().empty());
}

TEST_F(RecorderWindowTest, BothVariablesFillTheGridAndTheirOwnAxesAndTheWindowStaysWhileRecording) {
    // optSpeed(0) is 0.5 sec and optVariable(2) records both pressure and temperature.
    Get<QRadioButton>("optSpeed(0)")->click();
    Get<QRadioButton>("optVariable(2)")->click();
    Get<QPushButton>("cmdStart")->click();
    for (const char* name : {"cmdStart", "cmdExit", "optSpeed(0)", "optSpeed(4)", "optVariable(1)"})
        EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_TRUE(Enabled("cmdStop"));
    // At 500 ms a row is taken at 0, 0.5, …, 9.5 s, which is 20 data rows. With the title row that
    // makes the 21 rows checked below, and the label shows the last time, 9.5.
    t.clock.Advance(10'000);

    EXPECT_EQ(Cell(0, 0), QStringLiteral("Time (sec.)"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("Press. (kPa)"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("0"));
    EXPECT_EQ(Cell(2, 0), QStringLiteral("0.5"));
    EXPECT_FALSE(Cell(1, 1).isEmpty());
    EXPECT_FALSE(Cell(1, 2).isEmpty());
    const QAbstractItemModel* grid = Get<QTableView>("Excel")->model();
    EXPECT_EQ(grid->rowCount(), 21);
    // Vertical headers number rows as a sheet does: the title is row 1, so grid row 1 shows 2.
    // Horizontal headers are letters.
    EXPECT_EQ(grid->headerData(1, Qt::Vertical).toInt(), 2);
    EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), QStringLiteral("C"));
    EXPECT_TRUE(Get<QLabel>("lblActual")->text().startsWith(QStringLiteral("Time (sec.):  9.5    Temp.(C):  ")));
    // Temperature reads against the left axis and pressure against the right.
    const std::map<QString, bool> both{{QStringLiteral("Temp. (C)"), false}, {QStringLiteral("Press. (kPa)"), true}};
    EXPECT_EQ(Lines(), both);

    // Closing the frame and pressing Exit are both tried while recording. The window must survive
    // both.
    window->close();
    Get<QPushButton>("cmdExit")->click();
    EXPECT_TRUE(window->isVisible()) << "neither the frame nor Exit closes a recording window";

    Get<QPushButton>("cmdStop")->click();
    EXPECT_FALSE(Enabled("cmdStart"));
    EXPECT_FALSE(Enabled("optVariable(0)"));
    EXPECT_TRUE(Enabled("cmdExit"));
    EXPECT_TRUE(FileMenu()->isVisible());
    // Stopping shows "Idle..." with three dots; the window opens with four.
    EXPECT_EQ(Get<QLabel>("lblActual")->text(), QStringLiteral("Idle..."));
    // By the time Stop returns, the recording's workbook has been written, and the notice names
    // its path.
    const std::string book = window->Recorder().File().BookPath();
    EXPECT_TRUE(std::filesystem::is_regular_file(book));
    EXPECT_TRUE(Get<QLabel>("lblNotice")->text().endsWith(QStringLiteral("Saved as ") + QString::fromStdString(book)));

    // Saved elsewhere as text; then Exit closes without a question.
    const QString csv = QString::fromStdString(t.folder.File("copy.csv"));
    QString offered;
    // The save dialog is replaced by a function that checks its title, keeps the suggested path
    // and returns the csv path without showing anything.
    window->ChooseSaveFile = [&](const QString& title, const QString& suggested) {
        EXPECT_EQ(title, QStringLiteral("Data Recording"));
        offered = suggested;
        return csv;
    };
    Get<QAction>("mnuSaveAs")->trigger();
    EXPECT_EQ(offered.toStdString(), book);
    // rfind(…, 0) == 0 checks a prefix: the text file starts with the title row, ends it with CRLF
    // and starts the first row at time 0.
    EXPECT_EQ(t.folder.Read("copy.csv").rfind("Time (sec.),Temp. (C),Press. (kPa)\r\n0,", 0), 0u);
    Get<QPushButton>("cmdExit")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(t.op.History().empty());
}

TEST_F(RecorderWindowTest, TemperatureAloneLeavesThePressureColumnEmptyAndHasOneLine) {
    Get<QPushButton>("cmdStart")->click();
    // At 1 s, 3000 ms gives rows at 0, 1 and 2 s. With the title row that makes 4.
    t.clock.Advance(3000);
    EXPECT_EQ(Get<QTableView>("Excel")->model()->rowCount(), 4);
    EXPECT_FALSE(Cell(3, 1).isEmpty());
    EXPECT_TRUE(Cell(3, 2).isEmpty());
    EXPECT_EQ(Get<QLabel>("lblActual")->text().indexOf(QStringLiteral("Pres.")), -1);
    const std::map<QString, bool> temperature{{QStringLiteral("Temp. (C)"), false}};
    EXPECT_EQ(Lines(), temperature);
}

class SmallGridWindowTest : public RecorderWindowTest {
protected:
    // The first limit, 5, is the grid row count the notice below reports.
    SmallGridWindowTest() : RecorderWindowTest(RecorderLimits{5, 600, 3000}) {}
};

TEST_F(SmallGridWindowTest, TheGridShowsTheMostRecentRowsUnderTheTitlesWithTheirSheetRows) {
    Get<QPushButton>("cmdStart")->click();
    // 20 s at 1 s gives 20 data rows, times 0 to 19, on sheet rows 2 to 21.
    t.clock.Advance(20'000);
    const QAbstractItemModel* grid = Get<QTableView>("Excel")->model();
    // The title row plus the 5 most recent rows.
    ASSERT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("Time (sec.)"));
    EXPECT_EQ(grid->headerData(0, Qt::Vertical).toInt(), 1);
    // Headers keep the sheet row numbers, so the first data row shown is sheet row 17, time 15,
    // and the last is sheet row 21, time 19.
    EXPECT_EQ(grid->headerData(1, Qt::Vertical).toInt(), 17);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("15"));
    EXPECT_EQ(grid->headerData(5, Qt::Vertical).toInt(), 21);
    EXPECT_EQ(Cell(5, 0), QStringLiteral("19"));
    EXPECT_TRUE(Get<QLabel>("lblNotice")->text().startsWith(QStringLiteral("The grid shows the most recent 5 rows")));
}

TEST_F(RecorderWindowTest, AMeterThatStopsAnsweringIsShownAsSilent) {
    Get<QPushButton>("cmdStart")->click();
    t.clock.Advance(2000);
    ports.CloseAll();  // the cable pulled: the session still counts the port as open
    // No reading arrives during these 4000 ms, long enough for the label to report the silence.
    t.clock.Advance(4000);
    EXPECT_TRUE(Get<QLabel>("lblActual")->text().startsWith(QStringLiteral("No reading from the meter for ")))
        << Get<QLabel>("lblActual")->text().toStdString();
    // Only the rows at 0 and 1 s, taken before the ports closed, are counted.
    EXPECT_EQ(window->Recorder().RowsTaken(), 2);
}

}  // namespace
}  // namespace benchcal
