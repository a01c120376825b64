/*
 * Holds the logic behind the inlet direct-command windows: per-kind layout tables and the
 * DirectCommands object that runs them. Start arms the RefreshLoop. On each tick, Refresh runs the
 * one-time SetUp on the first tick, then refreshes one read-out line in turn and the time line.
 * Button handlers go through Run, so they execute between ticks and start with an empty status
 * line. The status line, the jig states and the extra-valve state are shared between ticks and
 * commands. A lost link puts the jig outputs back as Start found them.
 */
#include "inlets/direct_commands.h"

#include <QDate>
#include <QTime>

#include "bench/flow_meter.h"
#include "bench/pcl_meter.h"
#include "bench/relay_box.h"
#include "core/numtext.h"
#include "core/session.h"
#include "inlets/default_tables.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

using Values = std::array<double, kDirectRowValues>;

// Each array fills the eight buttons of a row, left to right. The leading 0 makes Drive switch the
// channel off, and its caption carries no unit.
constexpr Values kSslPressure{0, 10, 20, 50, 100, 250, 500, 1000};
constexpr Values kSslSplit{0, 5, 10, 50, 100, 250, 500, 1250};
constexpr Values kSslPurge{0, 1, 2, 5, 10, 20, 25, 50};
constexpr Values kSslTemperature{0, 50, 100, 150, 200, 250, 300, 400};

constexpr DirectRow Pressure(Values values) { return {InletChannel::Pressure, "Pressure", values}; }
constexpr DirectRow Split() { return {InletChannel::Split, "Split Flow", kSslSplit}; }
// GSV passes false: its purge channel's on-state serves as the sampling valve (see
// ReadExtraValve). Hiding the row also hides the "Purge Set" line, because LineShown follows the
// row's shown flag.
constexpr DirectRow Purge(bool shown) { return {InletChannel::Purge, "Purge Flow", kSslPurge, shown}; }
constexpr DirectRow Temperature(Values values) { return {InletChannel::Heater, "Temperature", values}; }

// Row positions 0 to 3 must match the row indexes of kInletLines. PTV reuses these SSL rows.
constexpr std::array<DirectRow, 4> kSslRows{Pressure(kSslPressure), Split(), Purge(true), Temperature(kSslTemperature)};
constexpr std::array<DirectRow, 4> kGsvRows{Pressure({0, 10, 50, 100, 150, 200, 250, 400}), Split(), Purge(false),
                                            Temperature({0, 30, 40, 50, 80, 100, 120, 150})};
constexpr std::array<DirectRow, 4> kHeSaverRows{Pressure({0, 10, 50, 100, 150, 200, 250, 1000}), Split(), Purge(true),
                                                Temperature(kSslTemperature)};

// The module lines (the heater's "º" in single-byte text), then the meters.
constexpr std::array<DirectLine, 6> kInletLines{{{LineSource::Channel, "P Set kPa:", 0},
                                                 {LineSource::Channel, "Split Set ml/min:", 1},
                                                 {LineSource::Channel, "Purge Set ml/min:", 2},
                                                 {LineSource::Channel, "T Set \xBA" "C:", 3},
                                                 {LineSource::PressureMeter, "P ext ref. kPa:"},
                                                 {LineSource::FlowMeter, "F ext ref. ml/min:"}}};

// The constructor presets the window's valve pairs from onAtStart. After SetUp, ShowJigOutputs
// replaces them with what the relay box confirmed.
constexpr DirectValve kCarrierIn{kCarrierInOutput, "Solenoid valve for Carrier Helium IN", true};
constexpr DirectValve kN2In{kMakeupInOutput, "Solenoid valve for N2 IN", false};
constexpr DirectValve kPurgeOut{kPurgeOutOutput, "Solenoid valve for Purge OUT", true};
constexpr DirectValve kSplitOut{kSplitOutOutput, "Solenoid valve for Split OUT", true};
constexpr DirectValve kFlowMeter{kFlowMeterOutput, "Solenoid valve for J&W flow meter", false};
constexpr DirectValve kExhaust{kExhaustOutput, "Solenoid valve to Exhaust", true};

constexpr std::array<DirectValve, 5> kJigValves{kCarrierIn, kPurgeOut, kSplitOut, kFlowMeter, kExhaust};
// He Saver is the only layout with the N2 IN valve; the others show five valves.
constexpr std::array<DirectValve, 6> kHeSaverValves{kCarrierIn, kN2In, kPurgeOut, kSplitOut, kFlowMeter, kExhaust};

// The first tick's jig set-up, in the order it is switched.
constexpr std::array<JigStep, 8> kJigSetUp{{{0, true}, {1, false}, {2, false}, {3, false},
                                            {5, true}, {4, true}, {6, false}, {7, true}}};

constexpr double kParamA = 0.1;
constexpr double kParamB = 1.0;
// The first tick sends these eight writes in this order, for every inlet kind.
constexpr std::array<ModuleWrite, 8> kParamSetUp{
    ParamA(InletChannel::Split, kParamA),  ParamB(InletChannel::Split, kParamB),
    ParamA(InletChannel::Purge, kParamA),  ParamB(InletChannel::Purge, kParamB),
    ParamA(InletChannel::Heater, kParamA), ParamB(InletChannel::Heater, kParamB),
    ParamA(InletChannel::Pressure, kParamA), ParamB(InletChannel::Pressure, kParamB)};

// Passes the layout's kind, so a GSV window uploads the GSV split sheet.
int UploadInletDefaults(const DirectContext& c) {
    return UploadInletDefaultTables(c.gc, c.layout.kind, c.side, c.tables);
}

// The inlet kinds differ only in kind, caption, rows and valves. Lines, jig set-up, first writes
// and the reset are shared.
DirectLayout InletLayout(int kind, const char* caption, std::span<const DirectRow> rows,
                         std::span<const DirectValve> valves) {
    return {.kind = kind,
            .caption = caption,
            .commands = &InletCommandSet(InletFamilyOfKind(kind)),
            .rows = rows,
            .lines = kInletLines,
            .valves = valves,
            .jigSetUp = kJigSetUp,
            .setUpWrites = kParamSetUp,
            .uploadDefaults = UploadInletDefaults};
}

// Works on a copy, so kGsv and kHeSaver each get their own extra-valve fields.
DirectLayout WithExtraValve(DirectLayout layout, ExtraValve extra, const char* frame, const char* label) {
    layout.extra = extra;
    layout.extraFrame = frame;
    layout.extraLabel = label;
    return layout;
}

DirectLayout WithPlainQuestions(DirectLayout layout) {
    layout.plainQuestions = true;
    return layout;
}

// These namespace-scope layouts last for the whole program. DirectCommands keeps only a reference
// to its layout and to the rows and actions inside it.
const DirectLayout kSsl = InletLayout(inlet_kind::kSsl, "SSL Direct commands", kSslRows, kJigValves);
const DirectLayout kPtv = WithPlainQuestions(InletLayout(inlet_kind::kPtv, "PTV Direct commands", kSslRows, kJigValves));
const DirectLayout kGsv = WithExtraValve(InletLayout(inlet_kind::kGsv, "GSV Direct commands", kGsvRows, kJigValves),
                                         ExtraValve::Sampling, "Gas Sampling valve", "GSV sampling valve is: ");
const DirectLayout kHeSaver =
    WithExtraValve(InletLayout(inlet_kind::kHeSaver, "He Saver Direct commands", kHeSaverRows, kHeSaverValves),
                   ExtraValve::HeSaver, "He Saver valve", "He Saver valve is: ");

}  // namespace

const char* const kDirectLinkLostText =
    "The instrument does not answer any more: the connection is lost.\r"
    "The direct commands window closes; the session can be ended from the main window.";

// An unknown kind gets the SSL window.
const DirectLayout& DirectLayoutFor(int kind) {
    switch (kind) {
    case inlet_kind::kPtv: return kPtv;
    case inlet_kind::kGsv: return kGsv;
    case inlet_kind::kHeSaver: return kHeSaver;
    default: return kSsl;
    }
}

// For a row with unit " V", index 0 gives the bare number for 0. Index 5 with value 250 gives that
// number followed by " V".
std::string ButtonCaption(const DirectRow& row, int index) {
    const double value = row.values[static_cast<std::size_t>(index)];
    return PlainNumber(value) + (value != 0 ? row.unit : "");
}

// Trailing colons and blanks are dropped, then the last word is kept. "P Set kPa:" gives "kPa". A
// text without a blank is returned whole, once trimmed.
std::string LineUnit(const DirectLine& line) {
    std::string unit = *line.unit != '\0' ? line.unit : line.text;
    while (!unit.empty() && (unit.back() == ':' || unit.back() == ' '))
        unit.pop_back();
    const std::size_t blank = unit.find_last_of(' ');
    return blank == std::string::npos ? unit : unit.substr(blank + 1);
}

// commands_ dereferences layout.commands, so a layout must always provide one. The members are
// initialised in declaration order, and loop_ comes after everything its callbacks use.
DirectCommands::DirectCommands(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                               const DirectLayout& layout, int side)
    : session_(session),
      gc_(gc),
      ports_(ports),
      defaultTables_(defaultTables),
      layout_(layout),
      commands_(*layout.commands),
      side_(side),
      today_([] { return QDate::currentDate(); }),
      loop_(session, kDirectTickMs, kDirectLinkLostText) {
    lines_.fill(kEmptyLine);
    for (const DirectValve& valve : layout_.valves)
        jig_[static_cast<std::size_t>(valve.output)] = valve.onAtStart;
    loop_.SetRefresh([this] { return Refresh(); });
    // The callbacks capture this; they are safe because loop_ is a member and dies with the
    // object.
    loop_.SetOnLinkLost([this] { RestoreJig(); });
}

DirectCommands::~DirectCommands() = default;

DirectContext DirectCommands::Context() const {
    return {session_, gc_, ports_, defaultTables_, layout_, side_};
}

bool DirectCommands::FactoryBench() const { return session_.UseFactoryMeters; }

// Channel and Output lines follow their row's shown flag. Meter lines appear only on the factory
// bench. An index outside the layout counts as hidden.
bool DirectCommands::LineShown(int line) const {
    if (line < 0 || line >= LineCount())
        return false;
    const DirectLine& l = layout_.lines[static_cast<std::size_t>(line)];
    if (l.source == LineSource::Channel || l.source == LineSource::Output)
        return layout_.rows[static_cast<std::size_t>(l.row)].shown;
    return FactoryBench();
}

bool DirectCommands::ActionShown(int action) const {
    if (action < 0 || action >= static_cast<int>(layout_.actions.size()))
        return false;
    return !layout_.actions[static_cast<std::size_t>(action)].factoryOnly || FactoryBench();
}

// The index is not checked, so callers pass a valid line.
std::string DirectCommands::TraceName(int line) const {
    const DirectLine& l = layout_.lines[static_cast<std::size_t>(line)];
    if (l.source == LineSource::Channel || l.source == LineSource::Output)
        return layout_.rows[static_cast<std::size_t>(l.row)].caption;
    std::string name = l.text;
    while (!name.empty() && (name.back() == ':' || name.back() == ' '))
        name.pop_back();
    return name;
}

// Records the jig outputs as found, for RestoreJig. Resetting firstTick_ makes a restart run SetUp
// again.
void DirectCommands::Start() {
    firstTick_ = true;
    foundJig_ = session_.JigOutputs;
    history_.Begin(session_.clock.SecondsOfDay());
    loop_.Start();
}

void DirectCommands::Stop() { loop_.Stop(); }

RefreshLoop::Exchange DirectCommands::Refresh() {
    if (firstTick_) {
        loop_.Hourglass(true);
        SetUp();
        loop_.Hourglass(false);
        firstTick_ = false;
    }
    marked_ = -1;
    const int line = next_;
    const RefreshLoop::Exchange exchange = LineShown(line) ? RefreshLine(line) : RefreshLoop::Exchange::None;
    UpdateTimeLine();
    next_ = LineCount() > 0 ? (line + 1) % LineCount() : 0;
    return exchange;
}

// If one relay fails, the remaining relay steps are skipped, but the module writes still go out.
void DirectCommands::SetUp() {
    if (FactoryBench() && !layout_.jigSetUp.empty()) {
        // One failure is reported by the relay box already; the rest would
        // only repeat it.
        for (const JigStep& step : layout_.jigSetUp)
            if (!SetJigOutput(session_, ports_, step.output, step.on))
                break;
        ShowJigOutputs();
    }
    bool confirmed = true;
    for (const ModuleWrite& write : layout_.setUpWrites)
        confirmed = commands_.Write(gc_, write.op, side_, write.channel.value, write.value) == 0 && confirmed;
    if (!confirmed)
        SetStatus("The module did not confirm its first settings.", false);
    // A failed read leaves extraOpen_ empty, and the label then shows no state.
    if (layout_.extra != ExtraValve::None)
        extraOpen_ = ReadExtraValve();
}

// A successful read clears only a status that came from an earlier failed read. A command's
// failure text stays until the next command runs. Only module lines report Answered or Silent; a
// meter reading says nothing about the instrument.
RefreshLoop::Exchange DirectCommands::RefreshLine(int line) {
    const DirectLine& l = layout_.lines[static_cast<std::size_t>(line)];
    std::string text;
    const bool module = l.source == LineSource::Channel || l.source == LineSource::Output;
    bool read = false;
    switch (l.source) {
    case LineSource::Channel: read = RefreshChannelLine(line, l, text); break;
    case LineSource::Output: read = RefreshOutputLine(line, l, text); break;
    default: read = RefreshMeterLine(line, l, text); break;
    }
    if (read) {
        lines_[static_cast<std::size_t>(line)] = text;
        marked_ = line;
        if (statusFromRead_)
            SetStatus("", false);
    } else {
        SetStatus("No reading of " + TraceName(line) + ".", true);
    }
    if (!module)
        return RefreshLoop::Exchange::None;
    return read ? RefreshLoop::Exchange::Answered : RefreshLoop::Exchange::Silent;
}

// Reads the on-state first. The set-point is read only while the channel is on, and 0 is shown
// while it is off (offText when the line has one). The actual value is read either way. Any failed
// read drops the line, and nothing is recorded for it. The actual value goes to history under
// TraceName and the shown set-point under SetpointTraceName.
bool DirectCommands::RefreshChannelLine(int index, const DirectLine& line, std::string& text) {
    const int channel = layout_.rows[static_cast<std::size_t>(line.row)].channel.value;
    float on = 0;
    float setpoint = 0;
    float actual = 0;
    bool read = commands_.Read(gc_, ChannelOp::ReadOnState, side_, channel, on) == 0;
    if (read && on != 0)
        read = commands_.Read(gc_, ChannelOp::ReadSetpoint, side_, channel, setpoint) == 0;
    if (read)
        read = commands_.Read(gc_, ChannelOp::ReadActual, side_, channel, actual) == 0;
    if (!read)
        return false;
    const float shown = on != 0 ? setpoint : 0.0f;
    const std::string set = shown == 0 && line.offText != nullptr ? line.offText : Str(shown);
    text = std::string(line.text) + set + " Act:" + Str(actual) + line.unit;
    const std::string trace = TraceName(index);
    Record(trace, actual);
    Record(SetpointTraceName(trace), shown);
    return true;
}

bool DirectCommands::RefreshOutputLine(int index, const DirectLine& line, std::string& text) {
    const int channel = layout_.rows[static_cast<std::size_t>(line.row)].channel.value;
    float value = 0;
    if (commands_.Read(gc_, ChannelOp::ReadSetpoint, side_, channel, value) != 0)
        return false;
    text = std::string(line.text) + Str(value) + line.unit;
    Record(TraceName(index), value);
    return true;
}

// VoltageMeter is the default case. The factor scales both the text and the recorded value.
bool DirectCommands::RefreshMeterLine(int index, const DirectLine& line, std::string& text) {
    double value = 0;
    bool read = false;
    switch (line.source) {
    case LineSource::PressureMeter: read = ReadPressure(session_, ports_, value); break;
    case LineSource::FlowMeter: read = ReadFlow(session_, ports_, value); break;
    default: read = ReadVoltage(session_, ports_, value); break;
    }
    if (!read)
        return false;
    text = std::string(line.text) + Str(value * line.factor) + line.unit;
    if (line.heliumNote != nullptr && session_.UseHeliumForAllDetGas)
        text += line.heliumNote;
    Record(TraceName(index), value * line.factor);
    return true;
}

void DirectCommands::Record(const std::string& trace, double value) {
    history_.Add(trace, session_.clock.SecondsOfDay(), value);
}

void DirectCommands::SetStatus(std::string text, bool fromRead) {
    status_ = std::move(text);
    statusFromRead_ = fromRead;
}

// The time comes from the session clock and the date from today_, which SetToday can replace.
void DirectCommands::UpdateTimeLine() {
    const int ms = static_cast<int>(session_.clock.SecondsOfDay() * 1000.0);
    const QString time = QTime::fromMSecsSinceStartOfDay(ms).toString(QStringLiteral("HH:mm:ss"));
    timeLine_ = time.toStdString() + " " + FormatDate(today_(), "dd/mmm/yyyy");
}

// Writes only when the jig differs from what Start recorded. It always refreshes the pairs, even
// when the write is skipped.
void DirectCommands::RestoreJig() {
    // The relay box still answers when only the instrument is gone.
    if (FactoryBench() && session_.CommOpen && session_.JigOutputs != foundJig_)
        WriteJigOutputs(session_, ports_, foundJig_);
    ShowJigOutputs();
}

// Clears the status before the command, so StatusLine shows only this command's failure.
void DirectCommands::Run(std::function<void()> command) {
    loop_.Run([this, command = std::move(command)] {
        SetStatus("", false);
        command();
    });
}

// A layout drive callback takes over completely, and Drive then always reports 0. Without one, 0
// only writes the on-state off. Any other value sends the on-state and the set-point in the order
// switchOnFirst picks, and the result is -1 if either write failed.
int DirectCommands::Drive(ChannelId channel, double value) {
    if (layout_.drive != nullptr) {
        layout_.drive(Context(), channel, value);
        return 0;
    }
    if (value == 0)
        return commands_.Write(gc_, ChannelOp::WriteOnState, side_, channel.value, 0);
    // Both are sent whatever the first gave: the read-out line tells.
    const ModuleWrite on = On(channel);
    const ModuleWrite set = Set(channel, value);
    int status = 0;
    for (const ModuleWrite& write : layout_.switchOnFirst ? std::array{on, set} : std::array{set, on})
        if (commands_.Write(gc_, write.op, side_, write.channel.value, write.value) != 0)
            status = -1;
    return status;
}

// Out-of-range or hidden rows are ignored. Capturing &r is valid because r lives in the layout's
// static rows.
void DirectCommands::ChannelButton(int row, int index) {
    if (row < 0 || row >= static_cast<int>(layout_.rows.size()) || index < 0 || index >= kDirectRowValues)
        return;
    const DirectRow& r = layout_.rows[static_cast<std::size_t>(row)];
    if (!r.shown)
        return;
    const double value = r.values[static_cast<std::size_t>(index)];
    Run([this, &r, index, value] {
        if (Drive(r.channel, value) != 0)
            SetStatus(std::string(r.caption) + " " + ButtonCaption(r, index) +
                          ": the module did not confirm the setting.",
                      false);
    });
}

// Valves answer only on the factory bench and only for outputs 0 to 7. The failure text numbers
// them from 1, so output 2 reads "V3".
void DirectCommands::ValveButton(int output, bool on) {
    if (!FactoryBench() || output < 0 || output >= kJigOutputCount)
        return;
    Run([this, output, on] {
        if (!SetJigOutput(session_, ports_, output, on))
            SetStatus("The relay box did not confirm V" + std::to_string(output + 1) + ".", false);
        ShowJigOutputs();
    });
}

// Bit n of JigOutputs is output n: 0b101 shows outputs 0 and 2 on.
void DirectCommands::ShowJigOutputs() {
    // The pairs show what the relay box confirmed.
    for (int output = 0; output < kJigOutputCount; ++output)
        jig_[static_cast<std::size_t>(output)] = (session_.JigOutputs >> output) & 1;
}

// Sampling reads the purge channel's on-state; He Saver uses its own read. A failed read gives
// nullopt.
std::optional<bool> DirectCommands::ReadExtraValve() {
    float state = 0;
    const int status = layout_.extra == ExtraValve::Sampling
                           ? commands_.Read(gc_, ChannelOp::ReadOnState, side_,
                                            static_cast<int>(InletChannel::Purge), state)
                           : ReadHeSaverValve(gc_, side_, state);
    if (status != 0)
        return std::nullopt;
    return state != 0;
}

int DirectCommands::WriteExtraValve(bool open) {
    const double state = open ? 1 : 0;
    return layout_.extra == ExtraValve::Sampling
               ? commands_.Write(gc_, ChannelOp::WriteOnState, side_, static_cast<int>(InletChannel::Purge), state)
               : WriteHeSaverValve(gc_, side_, state);
}

// Reads the state before writing its opposite. If the write fails, it reads again, so the label
// shows what the module really holds.
void DirectCommands::ToggleExtraValve() {
    if (layout_.extra == ExtraValve::None)
        return;
    Run([this] {
        const std::optional<bool> open = ReadExtraValve();
        // Without the present state there is no opposite to write.
        if (!open) {
            extraOpen_ = std::nullopt;
            SetStatus(std::string(layout_.extraFrame) + ": the module did not answer.", false);
            return;
        }
        if (WriteExtraValve(!*open) == 0) {
            extraOpen_ = !*open;
            return;
        }
        extraOpen_ = ReadExtraValve();
        SetStatus(std::string(layout_.extraFrame) + ": the module did not confirm the setting.", false);
    });
}

std::string DirectCommands::ExtraLabel() const {
    if (!extraOpen_)
        return layout_.extraLabel;
    return std::string(layout_.extraLabel) + (*extraOpen_ ? "On" : "Off");
}

// The button offers the opposite of the state shown. An unknown state offers "On".
std::string DirectCommands::ExtraCaption() const { return extraOpen_.value_or(false) ? "Off" : "On"; }

// callsBack is the opposite of plainQuestions, so only PTV asks with plain boxes.
bool DirectCommands::AskReset(const std::string& text, Buttons buttons) {
    Message message{text, session_.TitleText, buttons};
    message.callsBack = !layout_.plainQuestions;
    return session_.op.Ask(message) == Reply::Ok;
}

// Removes the hourglass while a question is open. The upload is repeated until it succeeds or the
// operator declines to retry. Each attempt copies the upload's StatusText into the status line.
void DirectCommands::ResetTables() {
    if (layout_.uploadDefaults == nullptr)
        return;
    Run([this] {
        loop_.Hourglass(false);
        const bool confirmed = AskReset(
            "Are you sure you want to upload the default calibration tables?\r\n"
            "After this, the module needs complete recalibration.",
            Buttons::OkCancel);
        if (!confirmed)
            return;
        for (;;) {
            loop_.Hourglass(true);
            const int status = layout_.uploadDefaults(Context());
            loop_.Hourglass(false);
            SetStatus(session_.StatusText, false);
            if (status == 0)
                break;
            const bool again = AskReset(
                "Sorry an error was encountered while downloading the default calibration tables\r\r"
                "Doyou want to try again?",
                layout_.retryOkOnly ? Buttons::Ok : Buttons::OkCancel);
            if (!again)
                break;
        }
        // The operation restores the pointer it showed.
        loop_.Hourglass(true);
    });
}

// Capturing &a is valid because a lives in the layout's static actions. Hidden actions are
// ignored.
void DirectCommands::Action(int action) {
    if (!ActionShown(action))
        return;
    const DirectAction& a = layout_.actions[static_cast<std::size_t>(action)];
    Run([this, &a] { a.run(Context(), a.argument); });
}

}  // namespace benchcal
