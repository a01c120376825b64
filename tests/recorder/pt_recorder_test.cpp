// The recorder on the virtual clock against a scripted meter on the oven
// meter's port: the cycle, the rows and their times, the variable choice,
// the files, a meter gone silent, the grid's limit, a full disk and a long
// recording.
#include "recorder/pt_recorder.h"

#include "bench/fake_serial.h"
#include "core/config.h"
#include "support/file_size_limit.h"
#include "support/test_session.h"
#include "workbook/xls_readback.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace benchcal {
namespace {

using testing::FakeBench;
using testing::FakeDevice;
using testing::TestSession;

// A reply laid out as the meter lays it out.
std::string MeterReply(double kPa, double celsius) {
    // MeterReply(101.325, 23.5) gives "   101.325,KPA,     23.50,CEL,OK\r\n", which is 34
    // characters and so within the lengths the recorder accepts.
    char text[64];
    std::snprintf(text, sizeof text, "%10.3f,KPA,%10.2f,CEL,OK\r\n", kPa, celsius);
    return text;
}

// 12:34:56.25 on 15 March 2024.
constexpr double kStart = 45296.25;

class RecorderTest : public ::testing::Test {
protected:
    // The recorder is declared after s, bench, ports and reply, so it is built once they exist,
    // even though it appears in the initializer list.
    explicit RecorderTest(double start = kStart, RecorderLimits limits = {})
        : t(start), recorder(s, ports, kOvenMeterPort, limits) {
        s.ModulesMode = false;
        s.TMeterComPort = 1;
        FakeDevice& meter = bench.Add(DefaultComDevice(1));
        // The fake meter answers only "VAL?". It reads reply through this, so a test that changes
        // reply changes every later answer.
        meter.answer = [this](const std::string& line) { return line == "VAL?" ? reply : std::string(); };
        std::string error;
        EXPECT_TRUE(ports.Open(s, error)) << error;
        s.CommOpen = true;
        // The date is fixed so the file names below do not depend on the day the test runs.
        recorder.SetToday([] { return QDate(2024, 3, 15); });
    }

    FakeDevice& Meter() { return bench[DefaultComDevice(1)]; }
    void Start() {
        std::string error;
        ASSERT_TRUE(recorder.Start(error)) << error;
    }
    // Rows as the file holds them.
    std::vector<RecorderRow> FileRows() {
        std::vector<RecorderRow> rows;
        std::string error;
        // Reads the CSV back row by row through the callback, so the checks see what was actually
        // written and not what the recorder keeps in memory.
        EXPECT_TRUE(ReadRecording(recorder.File().Path(), [&](const RecorderRow& r) { rows.push_back(r); }, error));
        return rows;
    }
    std::string Folder() const { return t.folder.File("Recording_data") + "/"; }

    TestSession t;
    Session& s = t.session;
    FakeBench bench{t.clock};
    MeterPorts ports{bench};
    std::string reply = MeterReply(101.325, 23.5);
    PTRecorder recorder;
};

TEST_F(RecorderTest, TheMeterIsAskedEveryHalfSecondAndRowsComeAtTheIntervalFromTimeZero) {
    recorder.SetVariable(RecordedVariable::Both);
    Start();
    // Ten more requests in five seconds show a request every half second, while rows come once a
    // second by default.
    EXPECT_EQ(Meter().lines.size(), 2u) << "two requests in the second before the first row";
    t.clock.Advance(5000);
    EXPECT_EQ(Meter().lines.size(), 12u);
    const auto rows = FileRows();
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_DOUBLE_EQ(rows[i].elapsed, static_cast<double>(i));
    EXPECT_EQ(rows[0].temperature, 23.5);
    EXPECT_EQ(rows[0].pressure, 101.325);
    // The grid starts at row 2 and five rows fill rows 2 to 6, so the next row is 7.
    EXPECT_EQ(recorder.NextRow(), 7);
    EXPECT_EQ(recorder.FirstGridRow(), 2);
}

TEST_F(RecorderTest, AReplyLeftOnThePortBeforeStartIsNeverARow) {
    // The stale reply is on the port before Start. Since every later answer is empty, a row would
    // mean the stale reply had been read.
    Meter().input = MeterReply(555, 55);
    reply.clear();
    Start();
    t.clock.Advance(5000);
    EXPECT_EQ(recorder.RowsTaken(), 0);
    EXPECT_TRUE(FileRows().empty());
}

TEST_F(RecorderTest, TheChosenVariableAloneIsRecordedAndShown) {
    struct Case {
        RecordedVariable variable;
        bool temperature;
        bool pressure;
        const char* line;
    };
    // The shown values have one decimal, so 101.325 appears as 101.3; a variable that is not
    // chosen is left out of the line.
    const Case cases[] = {
        {RecordedVariable::Temperature, true, false, "Time (sec.):  0.0    Temp.(C):  23.5   "},
        {RecordedVariable::Pressure, false, true, "Time (sec.):  0.0    Pres. (kPa):  101.3   "},
        {RecordedVariable::Both, true, true, "Time (sec.):  0.0    Temp.(C):  23.5       Pres. (kPa):  101.3   "},
    };
    for (const Case& c : cases) {
        // Each case builds its own session, bench, ports and recorder, so nothing from one
        // variable carries into the next.
        TestSession other(kStart);
        FakeBench otherBench(other.clock);
        otherBench.Add(DefaultComDevice(1)).answer = [this](const std::string&) { return reply; };
        MeterPorts otherPorts(otherBench);
        other.session.ModulesMode = false;
        std::string error;
        ASSERT_TRUE(otherPorts.Open(other.session, error));
        other.session.CommOpen = true;
        PTRecorder r(other.session, otherPorts);
        r.SetVariable(c.variable);
        ASSERT_TRUE(r.Start(error));
        other.clock.Advance(1000);
        ASSERT_EQ(r.GridRows().size(), 1u);
        EXPECT_EQ(r.ActualText(), c.line);
        EXPECT_EQ(r.GridRows()[0].temperature.has_value(), c.temperature);
        EXPECT_EQ(r.GridRows()[0].pressure.has_value(), c.pressure);
        EXPECT_EQ(r.TemperatureLine().Kept(), c.temperature ? 1u : 0u);
        EXPECT_EQ(r.PressureLine().Kept(), c.pressure ? 1u : 0u);
    }
}

TEST_F(RecorderTest, TheFilesAreNamedAfterTheStartAndTheBookIsWrittenAtStop) {
    // Interval 0 takes a row every half second. Two seconds then give rows at 0, 0.5, 1 and 1.5,
    // which fill A2 to A5 under the titles.
    recorder.SetInterval(0);
    Start();
    // The name is the fixed date followed by the start's whole seconds of the day, 45296 from
    // 45296.25.
    EXPECT_EQ(recorder.File().Path(), Folder() + "03-15-2024- 45296.csv");
    t.clock.Advance(2000);
    const workbook::SaveOutcome saved = recorder.Stop();
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(saved.path.toStdString(), Folder() + "03-15-2024- 45296.xls");
    EXPECT_TRUE(recorder.Saved());
    // Stop returns the display to idle and marks the book saved.
    EXPECT_EQ(recorder.ActualText(), "Idle...");
    const testing::ReadBack back = testing::ReadBackXls(saved.path);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(back.cell("Sheet1", "B1")["value"].toString(), "Temp. (C)");
    EXPECT_DOUBLE_EQ(back.cell("Sheet1", "A5")["value"].toDouble(), 1.5);
    EXPECT_TRUE(back.cell("Sheet1", "A6").isEmpty()) << "four rows in two seconds at 0.5 s";

    // No more requests once stopped.
    const std::size_t asked = Meter().lines.size();
    t.clock.Advance(3000);
    EXPECT_EQ(Meter().lines.size(), asked);
}

class MidnightTest : public RecorderTest {
protected:
    // The recording starts 2.5 s before the seconds of the day wrap around to zero.
    MidnightTest() : RecorderTest(86400 - 2.5) {}
};

TEST_F(MidnightTest, TimeCountsOnAcrossMidnight) {
    Start();
    t.clock.Advance(5000);
    const auto rows = FileRows();
    ASSERT_EQ(rows.size(), 5u);
    // Elapsed time keeps counting through the wrap instead of jumping back.
    EXPECT_DOUBLE_EQ(rows.back().elapsed, 4.0);
}

TEST_F(RecorderTest, ASilentOrGarbledMeterIsShownAsSuchAndRowsComeBackWithIt) {
    reply.clear();
    Start();
    t.clock.Advance(1000);
    EXPECT_EQ(recorder.ActualText(), "Idle....") << "not yet three seconds";
    t.clock.Advance(1000);
    EXPECT_EQ(recorder.ActualText(), "No reading from the meter for 3 s: it does not answer");
    // Thirty-five characters fall within the accepted lengths but cannot be parsed, so the message
    // changes from silence to unreadable replies.
    reply = std::string(35, 'x');
    t.clock.Advance(1000);
    EXPECT_EQ(recorder.ActualText(), "No reading from the meter for 4 s: its replies cannot be read");
    EXPECT_EQ(recorder.RowsTaken(), 0);

    reply = MeterReply(1, 20);
    t.clock.Advance(1000);
    EXPECT_EQ(recorder.RowsTaken(), 1);
    // The first row actually taken is shown at time 0.0, even though four seconds have passed
    // since Start.
    EXPECT_EQ(recorder.ActualText(), "Time (sec.):  0.0    Temp.(C):  20.0   ");
}

class SmallGridTest : public RecorderTest {
protected:
    // The grid holds five rows, as the checks below show.
    SmallGridTest() : RecorderTest(kStart, RecorderLimits{5, 4, 3000}) {}
};

TEST_F(SmallGridTest, PastTheGridsLimitNoRowIsLostOrOverwritten) {
    Start();
    t.clock.Advance(20'000);
    ASSERT_EQ(recorder.RowsTaken(), 20);
    EXPECT_EQ(recorder.GridRows().size(), 5u);
    // At one row a second, twenty rows have elapsed times 0 to 19. The grid keeps 15 to 19, and
    // row numbering starts at 2, so the first grid row is 2 + 15 = 17.
    EXPECT_EQ(recorder.FirstGridRow(), 17);
    EXPECT_DOUBLE_EQ(recorder.GridRows().front().elapsed, 15);
    EXPECT_DOUBLE_EQ(recorder.GridRows().back().elapsed, 19);
    EXPECT_EQ(recorder.Notice(), "The grid shows the most recent 5 rows; every row is in " + recorder.File().Path());
    const auto rows = FileRows();
    ASSERT_EQ(rows.size(), 20u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_DOUBLE_EQ(rows[i].elapsed, static_cast<double>(i));
    // The plot keeps the whole span in a few points and ends at the newest.
    const auto points = recorder.TemperatureLine().Points();
    // The plot thins its points but keeps the first and the newest.
    EXPECT_LE(points.size(), 5u);
    EXPECT_DOUBLE_EQ(points.front().first, 0);
    EXPECT_DOUBLE_EQ(points.back().first, 19);
}

TEST_F(RecorderTest, RowsThatCannotBeWrittenAreCountedAndTheOperatorIsTold) {
    Start();
    t.clock.Advance(3000);
    {
        // The file is capped at its current size until the scope ends, so both rows taken in the
        // next two seconds fail to write.
        const testing::FileSizeLimit full(std::filesystem::file_size(recorder.File().Path()));
        t.clock.Advance(2000);
    }
    EXPECT_EQ(FileRows().size(), 3u);
    // Failed writes still count as taken rows, which is why the notice can report the difference.
    EXPECT_EQ(recorder.RowsTaken(), 5);
    EXPECT_NE(recorder.Notice().find("2 rows could not be written: " + recorder.File().Path()), std::string::npos)
        << recorder.Notice();
}

TEST_F(RecorderTest, NoRecordingWithoutItsFile) {
    // A file where the folder should be stops the folder being created. Start then fails, the
    // recorder stays idle and the meter is never asked.
    t.folder.Write("Recording_data", "a file where the folder should be");
    std::string error;
    EXPECT_FALSE(recorder.Start(error));
    EXPECT_NE(error.find("Recording_data"), std::string::npos) << error;
    EXPECT_EQ(recorder.CurrentState(), PTRecorder::State::Idle);
    EXPECT_TRUE(Meter().lines.empty());
}

TEST_F(RecorderTest, TheWindowMayGoOnceStoppedAndSavedOrWhenTheOperatorSaysSo) {
    EXPECT_TRUE(recorder.MayClose()) << "before any recording";
    Start();
    EXPECT_FALSE(recorder.MayClose()) << "while recording";
    t.clock.Advance(2000);
    // The book cannot be written where a folder has its name.
    std::filesystem::create_directory(recorder.File().BookPath());
    EXPECT_FALSE(recorder.Stop().ok);
    EXPECT_FALSE(recorder.Saved());
    // The answers are used in order, one per question: Cancel keeps the window open, and Ok lets
    // it close without saving.
    t.op.Answer(Reply::Cancel).Answer(Reply::Ok);
    EXPECT_FALSE(recorder.MayClose());
    EXPECT_TRUE(recorder.MayClose());
    ASSERT_EQ(t.op.History().size(), 2u);
    const Message& asked = t.op.History()[0].message;
    EXPECT_EQ(asked.text,
              "You did not save the acquired file\r\nDo you want to quit without saving the file?\r\n"
              "Press ok to quit, or Cancel to allow saving the file");
    EXPECT_EQ(asked.buttons, Buttons::OkCancel);
    EXPECT_EQ(asked.icon, Icon::Question);

    // A successful SaveAs counts as saved, so MayClose lets the window go without asking again.
    EXPECT_TRUE(recorder.SaveAs(QString::fromStdString(t.folder.File("elsewhere.xls"))).ok);
    EXPECT_TRUE(recorder.MayClose());
    EXPECT_EQ(t.op.History().size(), 2u);
}

TEST_F(RecorderTest, FourHoursAtHalfASecondKeepEveryRowInBoundedMemory) {
    recorder.SetInterval(0);
    recorder.SetVariable(RecordedVariable::Both);
    Start();
    t.clock.Advance(4 * 3600 * 1000);
    const workbook::SaveOutcome saved = recorder.Stop();
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    // Four hours at two rows a second is 28800 rows, the last one at 28799 × 0.5 = 14399.5 s.
    constexpr int kRows = 4 * 3600 * 2;
    EXPECT_EQ(recorder.RowsTaken(), kRows);
    const auto rows = FileRows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    EXPECT_DOUBLE_EQ(rows.back().elapsed, (kRows - 1) * 0.5);
    // Memory stays bounded, because the plot and the grid never grow past their limits, however
    // long the recording runs.
    EXPECT_LE(recorder.PressureLine().Points().size(), RecorderLimits{}.plotPoints + 1);
    EXPECT_LE(recorder.GridRows().size(), RecorderLimits{}.gridRows);

    QProcess python;
    // The book is checked with xlrd in an outside Python process, whose interpreter path comes
    // from XLRD_PYTHON.
    python.start(QStringLiteral(XLRD_PYTHON),
                 {"-c", "import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                        "print(s.nrows, s.cell_value(s.nrows - 1, 0))",
                  saved.path});
    ASSERT_TRUE(python.waitForFinished(60000));
    // xlrd counts the title row too, so it should see 28801 rows, with 14399.5 in the last row's
    // first cell.
    EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(), std::to_string(kRows + 1) + " 14399.5");
}

}  // namespace
}  // namespace benchcal
