#pragma once
// What the inlet direct-command windows do, without the windows: the value
// buttons of each channel, the jig valves, the read-out lines refreshed one
// per tick, the sampling-valve and He-saver valve toggles and the reset of
// the calibration tables. The four windows differ only by their layout
// table; the window shows this object's state and forwards clicks to it.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/clock.h"
#include "inlets/GCInjGlb.h"

class QDate;

namespace benchcal {

struct Session;
class MeterPorts;
class LinearTableSource;

inline constexpr int kDirectRows = 4;        // pressure, split, purge, temperature
inline constexpr int kDirectRowValues = 8;   // buttons in a row
inline constexpr int kReadoutLines = 6;      // four module lines, two meter lines
inline constexpr int kDirectTickMs = 2000;
inline constexpr int kJigOutputCount = 8;

struct DirectRow {
    InletChannel channel;
    const char* caption;                             // "Pressure"
    std::array<int, kDirectRowValues> values;        // the buttons' captions
    bool shown;
};

struct DirectValve {
    int output;            // jig output 0 to 7, labelled "V1" to "V8"
    const char* toolTip;
    bool onAtStart;        // state the first tick switches it to
};

// The valve some kinds carry besides the jig's.
enum class ExtraValve { None, Sampling, HeSaver };

struct DirectLayout {
    int kind;
    const char* caption;   // without the jig prefix
    std::array<DirectRow, kDirectRows> rows;
    std::span<const DirectValve> valves;
    ExtraValve extra;
    const char* extraFrame;   // "Gas Sampling valve"
    const char* extraLabel;   // "GSV sampling valve is: "
    // The reset's two questions: plain boxes instead of the calling one.
    bool plainQuestions;
};

// The layout of an inlet kind's window (the SSL one for a kind without its own).
const DirectLayout& DirectLayoutFor(int kind);

// The text shown to the operator when the window closes because the
// instrument is gone.
extern const char* const kDirectLinkLostText;

class InletDirectCommands {
public:
    // How the window follows the work: state changed, hourglass pointer,
    // whole window enabled, window to close.
    struct Hooks {
        std::function<void()> changed;
        std::function<void(bool)> hourglass;
        std::function<void(bool)> enable;
        std::function<void()> close;
    };

    // side is the position every command addresses (CurrentSide).
    InletDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                        LinearTableSource& defaultTables, int kind, int side);
    ~InletDirectCommands();
    InletDirectCommands(const InletDirectCommands&) = delete;
    InletDirectCommands& operator=(const InletDirectCommands&) = delete;

    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // The date of the time line (today's when not set).
    void SetToday(std::function<QDate()> today) { today_ = std::move(today); }

    const DirectLayout& Layout() const { return layout_; }
    // The meter lines and the valves frame are for the factory jig only.
    bool FactoryBench() const;
    bool LineShown(int line) const;

    // Load: the first tick sets the module and the jig up.
    void Start();
    // Closing: no more ticks.
    void Stop();
    bool Refreshing() const { return timer_ != nullptr; }

    // One refresh: the next read-out line. Skipped while a command or the
    // previous tick is still running.
    void Tick();

    // Value button `index` (0 to 7) of row `row`.
    void ChannelButton(int row, int index);
    // The "On" (on = true) or "Off" button of a jig output.
    void ValveButton(int output, bool on);
    // The sampling-valve or He-saver valve button.
    void ToggleExtraValve();
    // "Reset calibration tables to default", with its questions.
    void ResetTables();

    // Closes now, or once the running command or tick has ended.
    void RequestClose();
    // A command or tick runs (closing must wait).
    bool Busy() const { return running_; }
    bool LinkLost() const { return linkLost_; }

    const std::string& LineText(int line) const { return lines_[static_cast<std::size_t>(line)]; }
    // The line refreshed by the last tick, -1 when none was.
    int MarkedLine() const { return marked_; }
    int NextLine() const { return next_; }
    const std::string& TimeLine() const { return timeLine_; }
    bool ValveOn(int output) const { return jig_[static_cast<std::size_t>(output)]; }
    // "GSV sampling valve is: On", and the toggle's caption ("Off" while on).
    std::string ExtraLabel() const;
    std::string ExtraCaption() const;

    // Texts before the first refresh.
    static constexpr const char* kEmptyLine = "-----";
    static constexpr const char* kEmptyTime = "....";

private:
    class Operation;

    void StartTimer();
    void StopTimer();
    void Changed();
    void SetUp();
    // False when the module did not answer.
    bool RefreshLine(int line);
    bool RefreshModuleLine(int line);
    bool RefreshMeterLine(int line);
    void UpdateTimeLine();
    // After a command or tick: a deferred close, or a command clicked
    // during the tick.
    void Finish();
    void LoseLink();
    // Runs the command now, or after the running tick.
    void Run(std::function<void()> command);
    std::optional<bool> ReadExtraValve();
    int WriteExtraValve(bool open);
    void ShowJigOutputs();
    bool AskReset(const std::string& text);

    Session& session_;
    Instrument& gc_;
    MeterPorts& ports_;
    LinearTableSource& defaultTables_;
    const DirectLayout& layout_;
    InletFamily family_;
    int side_;
    Hooks hooks_;
    std::function<QDate()> today_;
    std::unique_ptr<Clock::Timer> timer_;

    bool firstTick_ = true;
    bool running_ = false;
    bool closeRequested_ = false;
    bool closed_ = false;
    bool linkLost_ = false;
    int failedModuleReads_ = 0;
    std::function<void()> pending_;
    int next_ = 0;
    int marked_ = -1;
    std::array<std::string, kReadoutLines> lines_;
    std::string timeLine_ = kEmptyTime;
    std::array<bool, kJigOutputCount> jig_{};
    std::optional<bool> extraOpen_;
};

}  // namespace benchcal
