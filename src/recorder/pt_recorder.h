#pragma once
// The pressure and temperature recorder without its window: the meter is
// asked for a reading every 500 ms and its reply read 250 ms later; at the
// chosen interval the last good reading becomes a row. Every row goes to the
// recording file at once; the grid keeps the most recent rows and the plot
// a thinned line, so a recording of any length runs in bounded memory.
#include "bench/meter_ports.h"
#include "core/session.h"
#include "recorder/meter_reply.h"
#include "recorder/plot_series.h"
#include "recorder/recording_file.h"

#include <QDate>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace benchcal {

// The interval choices, in ms; any other choice takes 10 s.
inline constexpr std::array<int, 5> kRecorderIntervalsMs{500, 1000, 2000, 5000, 10000};
int RecorderIntervalMs(int index);

// The variable choices, in their order on the window.
enum class RecordedVariable { Pressure = 0, Temperature = 1, Both = 2 };

struct RecorderLimits {
    std::size_t gridRows = 31999;  // with the titles, the 32000 rows a grid shows
    std::size_t plotPoints = 600;  // about a point a pixel of the plot
    int silentMs = 3000;           // no good reading this long: the operator is told
};

class PTRecorder {
public:
    enum class State { Idle, Recording, Stopped };

    PTRecorder(Session& session, MeterPorts& ports, int port = kOvenMeterPort, RecorderLimits limits = {});
    ~PTRecorder();
    PTRecorder(const PTRecorder&) = delete;
    PTRecorder& operator=(const PTRecorder&) = delete;

    // Choices; they hold from START on.
    void SetInterval(int index);
    void SetVariable(RecordedVariable variable);
    int IntervalMs() const { return RecorderIntervalMs(interval_); }
    RecordedVariable Variable() const { return variable_; }

    // START: makes the recording file, discards what the meter sent
    // before, starts the meter cycle and, a second later, the rows. False
    // with the reason when the file cannot be made (nothing starts).
    bool Start(std::string& error);
    // STOP: ends the rows and writes the Excel 97 book beside the file.
    workbook::SaveOutcome Stop();
    // Writes the whole recording to another file (".csv": as text).
    workbook::SaveOutcome SaveAs(const QString& path);
    // The whole recording as a book, for printing.
    std::optional<workbook::Workbook> Book(QString& error) const;

    State CurrentState() const { return state_; }
    bool Recording() const { return state_ == State::Recording; }
    bool Saved() const { return saved_; }
    // True when the window may go: never while recording; after a recording
    // nobody saved, once the operator confirms.
    bool MayClose();

    // The actual-value line: the last row, or why there are no rows.
    const std::string& ActualText() const { return actual_; }
    // What the operator must know besides: rows the grid no longer shows,
    // rows that could not be written (the latter alone in FileNotice).
    std::string Notice() const;
    std::string FileNotice() const;

    // The next sheet row; the titles are row 1 and data start at row 2.
    long long NextRow() const { return row_; }
    long long RowsTaken() const { return row_ - 2; }
    // The most recent rows, oldest first, and the sheet row of the first.
    const std::deque<RecorderRow>& GridRows() const { return grid_; }
    long long FirstGridRow() const { return row_ - static_cast<long long>(grid_.size()); }
    const PlotSeries& TemperatureLine() const { return temperatureLine_; }
    const PlotSeries& PressureLine() const { return pressureLine_; }
    const RecordingFile& File() const { return file_; }

    // Called after every row and change of state.
    void SetOnChanged(std::function<void()> changed) { changed_ = std::move(changed); }
    // Called with every row as it is taken.
    void SetOnRow(std::function<void(const RecorderRow&)> row) { onRow_ = std::move(row); }
    // The date the file is named with; tests set their own.
    void SetToday(std::function<QDate()> today) { today_ = std::move(today); }

private:
    void Tick();
    void Request();
    void Reply();
    void Sample();
    void Keep(const RecorderRow& row);
    void Changed();
    // Seconds since the midnight before START, counting on across midnight.
    double Now();

    Session& session_;
    MeterPorts& ports_;
    int port_;
    RecorderLimits limits_;
    std::function<QDate()> today_;

    int interval_ = 1;
    RecordedVariable variable_ = RecordedVariable::Temperature;
    State state_ = State::Idle;
    bool saved_ = false;
    long long row_ = 1;
    std::string actual_ = "Idle....";

    RecorderReading reading_;
    std::optional<double> startTime_;
    double lastGood_ = 0;
    bool garbled_ = false;  // something arrived since the last good reading
    double lastSecondsOfDay_ = 0;
    int days_ = 0;

    RecordingFile file_;
    long long unwritten_ = 0;
    std::string fileError_;
    std::deque<RecorderRow> grid_;
    PlotSeries temperatureLine_;
    PlotSeries pressureLine_;

    bool requestNext_ = true;
    std::unique_ptr<Clock::Timer> cycle_;
    std::unique_ptr<Clock::Timer> sampler_;
    std::function<void()> changed_;
    std::function<void(const RecorderRow&)> onRow_;
};

}  // namespace benchcal
