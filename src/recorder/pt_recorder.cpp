/*
 * Drives one recording from START to STOP. Start creates the file, empties the port and starts a
 * 250 ms cycle timer whose Tick alternates between sending VAL? and reading the reply, so readings
 * arrive half a second apart. After a one-second wait, a second timer at the chosen interval calls
 * Sample. Sample turns the last valid reading into a row and hands it to Keep, which appends it to
 * the file, the bounded grid and the plot lines and then notifies listeners. Reply measures how
 * long no valid reading has come, and past the limit replaces the actual-value line with a silence
 * message. Stop drops both timers, closes the file and writes the book beside it.
 */
#include "recorder/pt_recorder.h"

#include "core/numtext.h"
#include "core/services.h"

#include <cmath>

namespace benchcal {

namespace {

// The meter is asked every 500 ms and its reply read 250 ms after asking:
// one timer at 250 ms does both in turn.
constexpr int kCycleMs = 250;
// Time the meter gets to answer before the first row.
constexpr int kSettleMs = 1000;
constexpr double kSecondsPerDay = 86400;
constexpr const char* kUnsavedText =
    "You did not save the acquired file\r\n"
    "Do you want to quit without saving the file?\r\n"
    "Press ok to quit, or Cancel to allow saving the file";

// Only the values present in the row appear, so a pressure-only row shows the time and the
// pressure alone.
std::string ActualLine(const RecorderRow& row) {
    std::string line = "Time (sec.):  " + FormatNumber(row.elapsed, "###0.0");
    if (row.temperature)
        line += "    Temp.(C):  " + FormatNumber(*row.temperature, "###0.0") + "   ";
    if (row.pressure)
        line += "    Pres. (kPa):  " + FormatNumber(*row.pressure, "###0.0") + "   ";
    return line;
}

// The cast truncates the seconds, so 3.9 s shows as 3. garbled picks the cause: replies came but
// could not be parsed, or nothing came at all. A non-empty reason from the port follows after a
// carriage return.
std::string SilentLine(double seconds, bool garbled, const std::string& lost) {
    std::string line = "No reading from the meter for " + std::to_string(static_cast<long long>(seconds)) + " s: " +
                       (garbled ? "its replies cannot be read" : "it does not answer");
    return lost.empty() ? line : line + "\r" + lost;
}

}  // namespace

// Any index outside the table, negative ones included, falls back to the last entry of 10000 ms;
// index 1 gives 1000 ms.
int RecorderIntervalMs(int index) {
    return index >= 0 && index < static_cast<int>(kRecorderIntervalsMs.size())
               ? kRecorderIntervalsMs[static_cast<std::size_t>(index)]
               : kRecorderIntervalsMs.back();
}

// today_ defaults to the current date, and both plot series are sized from limits.plotPoints.
PTRecorder::PTRecorder(Session& session, MeterPorts& ports, int port, RecorderLimits limits)
    : session_(session),
      ports_(ports),
      port_(port),
      limits_(limits),
      today_([] { return QDate::currentDate(); }),
      temperatureLine_(limits.plotPoints),
      pressureLine_(limits.plotPoints) {}

PTRecorder::~PTRecorder() = default;

// The choice is ignored unless the state is Idle. Start never returns to Idle, so the choices are
// fixed from START onward, including after STOP.
void PTRecorder::SetInterval(int index) {
    if (state_ == State::Idle)
        interval_ = index;
}

void PTRecorder::SetVariable(RecordedVariable variable) {
    if (state_ == State::Idle)
        variable_ = variable;
}

// A stopped window counts as not idle, so each window records once. row_ is 2 because the titles
// take row 1, and the PortRead result is thrown away to drop what the meter sent earlier.
bool PTRecorder::Start(std::string& error) {
    if (state_ != State::Idle) {
        error = "a recording has already been made in this window";
        return false;
    }
    const std::string folder = session_.ProgramFolder() + kRecordingFolder;
    if (!file_.Create(folder, RecordingName(today_(), session_.clock.SecondsOfDay()), error))
        return false;
    PortRead(ports_, port_);
    state_ = State::Recording;
    row_ = 2;
    lastSecondsOfDay_ = session_.clock.SecondsOfDay();
    // Silence is counted from START until the first valid reply arrives.
    lastGood_ = Now();
    requestNext_ = true;
    // requestNext_ is true, so the first tick sends a request and does not read.
    cycle_ = session_.clock.StartTimer(kCycleMs, [this] { Tick(); });
    Changed();
    WaitMs(session_, kSettleMs);
    // STOP may have come during the wait.
    if (state_ != State::Recording)
        return true;
    // Cleared here so that elapsed time counts from the first row actually taken, not from START
    // or from the settling wait.
    startTime_.reset();
    sampler_ = session_.clock.StartTimer(IntervalMs(), [this] { Sample(); });
    return true;
}

// Outside a recording this returns a default outcome. The timers are dropped before the file
// closes, so no Sample can append to a closed descriptor. saved_ reflects only whether the book
// beside the file was written.
workbook::SaveOutcome PTRecorder::Stop() {
    if (state_ != State::Recording)
        return {};
    sampler_.reset();
    cycle_.reset();
    state_ = State::Stopped;
    actual_ = "Idle...";
    file_.Close();
    const workbook::SaveOutcome saved = SaveRecording(file_.Path(), QString::fromStdString(file_.BookPath()));
    saved_ = saved.ok;
    Changed();
    return saved;
}

workbook::SaveOutcome PTRecorder::SaveAs(const QString& path) {
    const workbook::SaveOutcome saved = SaveRecording(file_.Path(), path);
    // A successful save elsewhere marks the recording saved, and a failed one never clears an
    // earlier success.
    saved_ = saved_ || saved.ok;
    return saved;
}

std::optional<workbook::Workbook> PTRecorder::Book(QString& error) const { return RecordingBook(file_.Path(), error); }

bool PTRecorder::MayClose() {
    if (state_ == State::Recording)
        return false;
    // The operator is asked only after a stop whose book failed and no later SaveAs succeeded.
    if (state_ == State::Idle || saved_)
        return true;
    return session_.op.Ask({kUnsavedText, session_.TitleText, Buttons::OkCancel, Icon::Question}) == Reply::Ok;
}

std::string PTRecorder::Notice() const {
    std::string notice = FileNotice();
    // FirstGridRow above 2 means the oldest row shown is not the first data row, so some rows are
    // now only in the file.
    if (FirstGridRow() > 2)
        notice = "The grid shows the most recent " + std::to_string(grid_.size()) + " rows; every row is in " +
                 file_.Path() + (notice.empty() ? "" : "\r" + notice);
    return notice;
}

std::string PTRecorder::FileNotice() const {
    return unwritten_ > 0 ? std::to_string(unwritten_) + " rows could not be written: " + fileError_ : "";
}

// One timer alternates between asking and reading: requests go out 500 ms apart, and each reply is
// read 250 ms after its request.
void PTRecorder::Tick() {
    if (requestNext_)
        Request();
    else
        Reply();
    requestNext_ = !requestNext_;
}

void PTRecorder::Request() {
    if (session_.CommOpen && state_ == State::Recording)
        PortSendLine(session_, ports_, port_, "VAL?");
}

void PTRecorder::Reply() {
    if (!session_.CommOpen || state_ != State::Recording)
        return;
    const std::string reply = PortRead(ports_, port_);
    // Every reply replaces reading_, so one bad reply also holds Sample back until a good reply
    // comes.
    reading_ = ParseRecorderReply(reply);
    const double now = Now();
    if (reading_.readingValid) {
        lastGood_ = now;
        garbled_ = false;
        return;
    }
    garbled_ = garbled_ || !reply.empty();
    // Example with silentMs 3000: last good at 100.0 s and now 103.25 s gives 3250 ms, so the
    // silence line is shown.
    if ((now - lastGood_) * 1000 < limits_.silentMs)
        return;
    actual_ = SilentLine(now - lastGood_, garbled_, ports_.LostReason(port_));
    Changed();
}

// No row is taken while the latest reply is invalid. The first row taken sets startTime_, so that
// row has elapsed 0.
void PTRecorder::Sample() {
    if (state_ != State::Recording || !reading_.readingValid)
        return;
    const double now = Now();
    if (!startTime_)
        startTime_ = now;
    RecorderRow row;
    // Whole milliseconds: the clock's own rounding is no part of the time.
    row.elapsed = std::round((now - *startTime_) * 1000) / 1000;
    // Pressure-only drops temperature and temperature-only drops pressure; Both keeps each value
    // the meter marked valid.
    if (variable_ != RecordedVariable::Pressure && reading_.temperatureValid)
        row.temperature = reading_.temperature;
    if (variable_ != RecordedVariable::Temperature && reading_.pressureValid)
        row.pressure = reading_.pressure;
    actual_ = ActualLine(row);
    Keep(row);
}

// A failed append is counted and its last error kept for FileNotice; the row still reaches the
// grid, the plots and the listener.
void PTRecorder::Keep(const RecorderRow& row) {
    std::string error;
    if (!file_.Append(row, error)) {
        ++unwritten_;
        fileError_ = error;
    }
    grid_.push_back(row);
    // The oldest rows go first, so the grid never holds more than gridRows.
    while (grid_.size() > limits_.gridRows)
        grid_.pop_front();
    if (row.temperature)
        temperatureLine_.Add(row.elapsed, *row.temperature);
    if (row.pressure)
        pressureLine_.Add(row.elapsed, *row.pressure);
    ++row_;
    if (onRow_)
        onRow_(row);
    Changed();
}

void PTRecorder::Changed() {
    if (changed_)
        changed_();
}

double PTRecorder::Now() {
    const double seconds = session_.clock.SecondsOfDay();
    // The clock is read every 250 ms; going back by half a day is midnight.
    if (seconds < lastSecondsOfDay_ - kSecondsPerDay / 2)
        ++days_;
    lastSecondsOfDay_ = seconds;
    return seconds + days_ * kSecondsPerDay;
}

}  // namespace benchcal
