#pragma once
// What the direct-command windows do, without the windows: the value
// buttons of each channel, the jig valves, the read-out lines refreshed one
// per tick, a kind's extra valve or buttons and the reset of the
// calibration tables. Every window is a layout table on the same
// DirectCommands; the window shows its state and forwards clicks to it.
// The inlet kinds' layouts are here; other module families give their own.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/clock.h"
#include "core/readout_history.h"
#include "core/refresh_loop.h"
#include "inlets/GCInjGlb.h"
#include "procedures/steps.h"

class QDate;

namespace benchcal {

struct Session;
class MeterPorts;
class LinearTableSource;
struct DirectLayout;

inline constexpr int kDirectRows = 4;        // at most: value rows of a window
inline constexpr int kDirectRowValues = 8;   // buttons in a row
inline constexpr int kReadoutLines = 6;      // at most: read-out lines of a window
inline constexpr int kDirectTickMs = 2000;
inline constexpr int kJigOutputCount = 8;

struct DirectRow {
    ChannelId channel;
    const char* caption;                          // "Pressure"
    std::array<double, kDirectRowValues> values;  // the buttons' values
    bool shown = true;
    const char* unit = "";                        // after every value but 0 on the buttons (" V")
};
// The caption of a row's button: "250", "0.5 V".
std::string ButtonCaption(const DirectRow& row, int index);

// What a read-out line shows.
enum class LineSource {
    Channel,        // on-state, set-point (0 when off) and actual value of a row's channel
    Output,         // the set-point of a row's channel as the module reads it back
    PressureMeter,  // the bench meters (factory meters only)
    FlowMeter,
    VoltageMeter
};
struct DirectLine {
    LineSource source;
    const char* text;               // "P Set kPa:"
    int row = -1;                   // Channel and Output: the value row it belongs to
    const char* offText = nullptr;  // a set-point of 0 reads so ("Off"); nullptr: the number
    const char* unit = "";          // after the value (" V")
    double factor = 1;              // meter lines: the reading times this
    // Shown after the reading while "Use Helium for all Detector gases" is set.
    const char* heliumNote = nullptr;
};

struct DirectValve {
    int output;            // jig output 0 to 7, labelled "V1" to "V8"
    const char* toolTip;
    bool onAtStart;        // state the first tick switches it to
};

// One relay of the first tick's jig set-up.
struct JigStep {
    int output;
    bool on;
};

// The valve some inlet kinds carry besides the jig's.
enum class ExtraValve { None, Sampling, HeSaver };

// What a family's own buttons and uploads work with.
struct DirectContext {
    Session& session;
    Instrument& gc;
    MeterPorts& ports;
    LinearTableSource& tables;
    const DirectLayout& layout;
    int side;  // the position or module index every command addresses
};

// A button of the family beyond the value rows: "Check Start Otput", a
// temperature curve. It runs like any command (window disabled, refresh
// stopped).
struct DirectAction {
    const char* objectName;  // "cmdTSpecial(1)"
    const char* caption;
    bool factoryOnly;
    void (*run)(const DirectContext& context, int argument);
    int argument = 0;
};

struct DirectLayout {
    int kind = 0;           // the inlet or detector kind; 0 for the other families
    const char* caption;    // without the jig prefix
    const char* objectName = "";  // the window's name, when the layout gives it
    const ChannelCommandSet* commands;
    std::span<const DirectRow> rows;
    std::span<const DirectLine> lines;
    std::span<const DirectValve> valves = {};
    // The first tick: the jig's relays (factory meters only), then the writes
    // (a write the module does not confirm shows in the status line).
    std::span<const JigStep> jigSetUp = {};
    std::span<const ModuleWrite> setUpWrites = {};
    // A value button: nullptr switches the channel on and writes the value
    // (0 only switches it off); otherwise this drives the channel.
    void (*drive)(const DirectContext& context, ChannelId channel, double value) = nullptr;
    bool switchOnFirst = true;  // the on-state before the set-point
    ExtraValve extra = ExtraValve::None;
    const char* extraFrame = "";  // "Gas Sampling valve"
    const char* extraLabel = "";  // "GSV sampling valve is: "
    // "Reset calibration tables to default": nullptr when the window has none.
    int (*uploadDefaults)(const DirectContext& context) = nullptr;
    const char* resetCaption = "Reset calibration tables to default";
    // The reset's two questions: plain boxes instead of the calling one.
    bool plainQuestions = false;
    // The question after a failed upload offers OK only: closing it stops.
    bool retryOkOnly = false;
    std::span<const DirectAction> actions = {};
    const char* actionsFrame = "";  // "" : the buttons stand alone
};

// The layout of an inlet kind's window (the SSL one for a kind without its own).
const DirectLayout& DirectLayoutFor(int kind);

// The text shown to the operator when the window closes because the
// instrument is gone.
extern const char* const kDirectLinkLostText;

// The unit a read-out line's value is in: the line's own unit, else the
// last word of its text ("T Set \xBA" "C:" is in "\xBA" "C").
std::string LineUnit(const DirectLine& line);

class DirectCommands {
public:
    using Hooks = RefreshLoop::Hooks;

    // side is the position (or module index) every command addresses.
    DirectCommands(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                   const DirectLayout& layout, int side);
    ~DirectCommands();
    DirectCommands(const DirectCommands&) = delete;
    DirectCommands& operator=(const DirectCommands&) = delete;

    void SetHooks(Hooks hooks) { loop_.SetHooks(std::move(hooks)); }
    // The date of the time line (today's when not set).
    void SetToday(std::function<QDate()> today) { today_ = std::move(today); }

    const DirectLayout& Layout() const { return layout_; }
    int LineCount() const { return static_cast<int>(layout_.lines.size()); }
    // The meter lines, the valves frame and some buttons are for the factory
    // jig only.
    bool FactoryBench() const;
    bool LineShown(int line) const;
    bool ActionShown(int action) const;

    // Load: the first tick sets the module and the jig up.
    void Start();
    // Closing: no more ticks.
    void Stop();
    bool Refreshing() const { return loop_.Refreshing(); }

    // One refresh: the next read-out line. Skipped while a command or the
    // previous tick is still running. A lost link puts the jig's outputs
    // back as the window found them.
    void Tick() { loop_.Tick(); }

    // Value button `index` (0 to 7) of row `row`.
    void ChannelButton(int row, int index);
    // The "On" (on = true) or "Off" button of a jig output.
    void ValveButton(int output, bool on);
    // The sampling-valve or He-saver valve button.
    void ToggleExtraValve();
    // "Reset calibration tables to default", with its questions.
    void ResetTables();
    // One of the layout's own buttons.
    void Action(int action);

    // Closes now, or once the running command or tick has ended.
    void RequestClose() { loop_.RequestClose(); }
    // A command or tick runs (closing must wait).
    bool Busy() const { return loop_.Busy(); }
    bool LinkLost() const { return loop_.LinkLost(); }

    const std::string& LineText(int line) const { return lines_[static_cast<std::size_t>(line)]; }
    // The line refreshed by the last tick, -1 when none was.
    int MarkedLine() const { return marked_; }
    int NextLine() const { return next_; }
    const std::string& TimeLine() const { return timeLine_; }
    bool ValveOn(int output) const { return jig_[static_cast<std::size_t>(output)]; }
    // "GSV sampling valve is: On", and the toggle's caption ("Off" while on).
    std::string ExtraLabel() const;
    std::string ExtraCaption() const;
    // What went wrong last: a setting the module did not confirm, a reading
    // that did not come; empty when all went well.
    const std::string& StatusLine() const { return status_; }

    // The readings of the lines over the last minutes: each line's value
    // under TraceName, a channel's set-point under SetpointTraceName.
    const ReadoutHistory& History() const { return history_; }
    std::string TraceName(int line) const;
    static std::string SetpointTraceName(const std::string& trace) { return trace + " set-point"; }

    // Texts before the first refresh.
    static constexpr const char* kEmptyLine = "-----";
    static constexpr const char* kEmptyTime = "....";

private:
    DirectContext Context() const;
    RefreshLoop::Exchange Refresh();
    void SetUp();
    RefreshLoop::Exchange RefreshLine(int line);
    bool RefreshChannelLine(int index, const DirectLine& line, std::string& text);
    bool RefreshOutputLine(int index, const DirectLine& line, std::string& text);
    bool RefreshMeterLine(int index, const DirectLine& line, std::string& text);
    void UpdateTimeLine();
    void RestoreJig();
    // Runs the command now, or after the running tick; it starts with an
    // empty status line.
    void Run(std::function<void()> command);
    int Drive(ChannelId channel, double value);
    void Record(const std::string& trace, double value);
    void SetStatus(std::string text, bool fromRead);
    std::optional<bool> ReadExtraValve();
    int WriteExtraValve(bool open);
    void ShowJigOutputs();
    bool AskReset(const std::string& text, Buttons buttons);

    Session& session_;
    Instrument& gc_;
    MeterPorts& ports_;
    LinearTableSource& defaultTables_;
    const DirectLayout& layout_;
    const ChannelCommandSet& commands_;
    int side_;
    std::function<QDate()> today_;
    RefreshLoop loop_;
    ReadoutHistory history_;

    bool firstTick_ = true;
    int foundJig_ = 0;  // the jig's outputs as the window found them
    std::string status_;
    bool statusFromRead_ = false;
    int next_ = 0;
    int marked_ = -1;
    std::array<std::string, kReadoutLines> lines_;
    std::string timeLine_ = kEmptyTime;
    std::array<bool, kJigOutputCount> jig_{};
    std::optional<bool> extraOpen_;
};

// The window of an inlet kind in a position.
class InletDirectCommands : public DirectCommands {
public:
    InletDirectCommands(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                        int kind, int side)
        : DirectCommands(session, gc, ports, defaultTables, DirectLayoutFor(kind), side) {}
};

}  // namespace benchcal
