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

using Row = DirectRow;
using Values = std::array<int, kDirectRowValues>;

constexpr Values kSslPressure{0, 10, 20, 50, 100, 250, 500, 1000};
constexpr Values kSslSplit{0, 5, 10, 50, 100, 250, 500, 1250};
constexpr Values kSslPurge{0, 1, 2, 5, 10, 20, 25, 50};
constexpr Values kSslTemperature{0, 50, 100, 150, 200, 250, 300, 400};

constexpr Row Pressure(Values values) { return {InletChannel::Pressure, "Pressure", values, true}; }
constexpr Row Split() { return {InletChannel::Split, "Split Flow", kSslSplit, true}; }
constexpr Row Purge(bool shown) { return {InletChannel::Purge, "Purge Flow", kSslPurge, shown}; }
constexpr Row Temperature(Values values) { return {InletChannel::Heater, "Temperature", values, true}; }

constexpr DirectValve kCarrierIn{kCarrierInOutput, "Solenoid valve for Carrier Helium IN", true};
constexpr DirectValve kN2In{kMakeupInOutput, "Solenoid valve for N2 IN", false};
constexpr DirectValve kPurgeOut{kPurgeOutOutput, "Solenoid valve for Purge OUT", true};
constexpr DirectValve kSplitOut{kSplitOutOutput, "Solenoid valve for Split OUT", true};
constexpr DirectValve kFlowMeter{kFlowMeterOutput, "Solenoid valve for J&W flow meter", false};
constexpr DirectValve kExhaust{kExhaustOutput, "Solenoid valve to Exhaust", true};

constexpr std::array<DirectValve, 5> kJigValves{kCarrierIn, kPurgeOut, kSplitOut, kFlowMeter, kExhaust};
constexpr std::array<DirectValve, 6> kHeSaverValves{kCarrierIn, kN2In, kPurgeOut, kSplitOut, kFlowMeter, kExhaust};

const DirectLayout kSsl{inlet_kind::kSsl,
                        "SSL Direct commands",
                        {Pressure(kSslPressure), Split(), Purge(true), Temperature(kSslTemperature)},
                        kJigValves,
                        ExtraValve::None,
                        "",
                        "",
                        false};
const DirectLayout kPtv{inlet_kind::kPtv,
                        "PTV Direct commands",
                        {Pressure(kSslPressure), Split(), Purge(true), Temperature(kSslTemperature)},
                        kJigValves,
                        ExtraValve::None,
                        "",
                        "",
                        true};
const DirectLayout kGsv{inlet_kind::kGsv,
                        "GSV Direct commands",
                        {Pressure({0, 10, 50, 100, 150, 200, 250, 400}), Split(), Purge(false),
                         Temperature({0, 30, 40, 50, 80, 100, 120, 150})},
                        kJigValves,
                        ExtraValve::Sampling,
                        "Gas Sampling valve",
                        "GSV sampling valve is: ",
                        false};
const DirectLayout kHeSaver{inlet_kind::kHeSaver,
                            "He Saver Direct commands",
                            {Pressure({0, 10, 50, 100, 150, 200, 250, 1000}), Split(), Purge(true),
                             Temperature(kSslTemperature)},
                            kHeSaverValves,
                            ExtraValve::HeSaver,
                            "He Saver valve",
                            "He Saver valve is: ",
                            false};

// The module lines' texts, in line order (the heater's "º" in single-byte text).
constexpr std::array<const char*, kDirectRows> kModuleLineTexts{"P Set kPa:", "Split Set ml/min:",
                                                                "Purge Set ml/min:", "T Set \xBA" "C:"};
constexpr int kPressureMeterLine = 4;
constexpr int kFlowMeterLine = 5;

// Module reads that find nobody, one after another, before the instrument
// counts as gone: one miss may be a disturbed frame.
constexpr int kLinkLostAfterFailedReads = 2;

constexpr double kParamA = 0.1;
constexpr double kParamB = 1.0;

// The first tick's jig set-up, in the order it is switched.
struct JigStep {
    int output;
    bool on;
};
constexpr std::array<JigStep, 8> kJigSetUp{{{0, true}, {1, false}, {2, false}, {3, false},
                                            {5, true}, {4, true}, {6, false}, {7, true}}};

constexpr std::array<InletChannel, 4> kParamChannels{InletChannel::Split, InletChannel::Purge,
                                                     InletChannel::Heater, InletChannel::Pressure};

}  // namespace

const char* const kDirectLinkLostText =
    "The instrument does not answer any more: the connection is lost.\r"
    "The direct commands window closes; the session can be ended from the main window.";

const DirectLayout& DirectLayoutFor(int kind) {
    switch (kind) {
    case inlet_kind::kPtv: return kPtv;
    case inlet_kind::kGsv: return kGsv;
    case inlet_kind::kHeSaver: return kHeSaver;
    default: return kSsl;
    }
}

// One command or tick: nothing else starts meanwhile, and the refresh
// period starts again when it ends, so that a slow tick is not followed at
// once by the next. A command also keeps the window from being used.
class InletDirectCommands::Operation {
public:
    Operation(InletDirectCommands& owner, bool command) : owner_(owner), command_(command) {
        owner_.running_ = true;
        owner_.StopTimer();
        if (command_) {
            Call(owner_.hooks_.hourglass, true);
            Call(owner_.hooks_.enable, false);
        }
    }
    ~Operation() {
        if (command_) {
            Call(owner_.hooks_.enable, true);
            Call(owner_.hooks_.hourglass, false);
        }
        if (!owner_.closed_)
            owner_.StartTimer();
        owner_.running_ = false;
        owner_.Changed();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    static void Call(const std::function<void(bool)>& hook, bool on) {
        if (hook)
            hook(on);
    }
    InletDirectCommands& owner_;
    bool command_;
};

InletDirectCommands::InletDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                                         LinearTableSource& defaultTables, int kind, int side)
    : session_(session),
      gc_(gc),
      ports_(ports),
      defaultTables_(defaultTables),
      layout_(DirectLayoutFor(kind)),
      family_(InletFamilyOfKind(layout_.kind)),
      side_(side),
      today_([] { return QDate::currentDate(); }) {
    lines_.fill(kEmptyLine);
    for (const DirectValve& valve : layout_.valves)
        jig_[static_cast<std::size_t>(valve.output)] = valve.onAtStart;
}

InletDirectCommands::~InletDirectCommands() = default;

bool InletDirectCommands::FactoryBench() const { return session_.UseFactoryMeters; }

bool InletDirectCommands::LineShown(int line) const {
    if (line >= kPressureMeterLine)
        return FactoryBench();
    return layout_.rows[static_cast<std::size_t>(line)].shown;
}

void InletDirectCommands::Start() {
    firstTick_ = true;
    closed_ = false;
    StartTimer();
}

void InletDirectCommands::Stop() {
    closed_ = true;
    pending_ = nullptr;
    StopTimer();
}

void InletDirectCommands::StartTimer() {
    if (!timer_)
        timer_ = session_.clock.StartTimer(kDirectTickMs, [this] { Tick(); });
}

void InletDirectCommands::StopTimer() { timer_.reset(); }

void InletDirectCommands::Changed() {
    if (hooks_.changed)
        hooks_.changed();
}

void InletDirectCommands::Tick() {
    if (running_ || closed_)
        return;
    if (!session_.CommOpen) {
        LoseLink();
        return;
    }
    {
        Operation tick(*this, false);
        if (firstTick_) {
            if (hooks_.hourglass)
                hooks_.hourglass(true);
            SetUp();
            if (hooks_.hourglass)
                hooks_.hourglass(false);
            firstTick_ = false;
        }
        marked_ = -1;
        const int line = next_;
        if (LineShown(line)) {
            if (RefreshLine(line))
                marked_ = line;
        }
        UpdateTimeLine();
        next_ = (line + 1) % kReadoutLines;
    }
    if (failedModuleReads_ >= kLinkLostAfterFailedReads) {
        LoseLink();
        return;
    }
    Finish();
}

void InletDirectCommands::SetUp() {
    if (FactoryBench()) {
        // One failure is reported by the relay box already; the rest would
        // only repeat it.
        for (const JigStep& step : kJigSetUp)
            if (!SetJigOutput(session_, ports_, step.output, step.on))
                break;
        ShowJigOutputs();
    }
    for (InletChannel channel : kParamChannels) {
        InletWrite(gc_, family_, ChannelOp::WriteParamA, channel, side_, kParamA);
        InletWrite(gc_, family_, ChannelOp::WriteParamB, channel, side_, kParamB);
    }
    if (layout_.extra != ExtraValve::None)
        extraOpen_ = ReadExtraValve();
}

bool InletDirectCommands::RefreshLine(int line) {
    return line < kPressureMeterLine ? RefreshModuleLine(line) : RefreshMeterLine(line);
}

bool InletDirectCommands::RefreshModuleLine(int line) {
    const InletChannel channel = layout_.rows[static_cast<std::size_t>(line)].channel;
    float on = 0;
    float setpoint = 0;
    float actual = 0;
    bool read = InletRead(gc_, family_, ChannelOp::ReadOnState, channel, side_, on) == 0;
    if (read && on != 0)
        read = InletRead(gc_, family_, ChannelOp::ReadSetpoint, channel, side_, setpoint) == 0;
    if (read)
        read = InletRead(gc_, family_, ChannelOp::ReadActual, channel, side_, actual) == 0;
    failedModuleReads_ = read ? 0 : failedModuleReads_ + 1;
    if (!read)
        return false;
    lines_[static_cast<std::size_t>(line)] = std::string(kModuleLineTexts[static_cast<std::size_t>(line)]) +
                                             Str(on != 0 ? setpoint : 0.0f) + " Act:" + Str(actual);
    return true;
}

bool InletDirectCommands::RefreshMeterLine(int line) {
    double value = 0;
    if (line == kPressureMeterLine) {
        if (!ReadPressure(session_, ports_, value))
            return false;
        lines_[static_cast<std::size_t>(line)] = "P ext ref. kPa:" + Str(value);
    } else {
        if (!ReadFlow(session_, ports_, value))
            return false;
        lines_[static_cast<std::size_t>(line)] = "F ext ref. ml/min:" + Str(value);
    }
    return true;
}

void InletDirectCommands::UpdateTimeLine() {
    const int ms = static_cast<int>(session_.clock.SecondsOfDay() * 1000.0);
    const QString time = QTime::fromMSecsSinceStartOfDay(ms).toString(QStringLiteral("HH:mm:ss"));
    timeLine_ = time.toStdString() + " " + FormatDate(today_(), "dd/mmm/yyyy");
}

void InletDirectCommands::Finish() {
    if (closeRequested_) {
        closeRequested_ = false;
        Stop();
        if (hooks_.close)
            hooks_.close();
        return;
    }
    if (pending_) {
        auto command = std::move(pending_);
        pending_ = nullptr;
        command();
    }
}

void InletDirectCommands::LoseLink() {
    linkLost_ = true;
    Stop();
    Changed();
    session_.op.Ask({kDirectLinkLostText, session_.ModeTitle, Buttons::Ok, Icon::Critical});
    if (hooks_.close)
        hooks_.close();
}

void InletDirectCommands::RequestClose() {
    if (running_) {
        closeRequested_ = true;
        return;
    }
    Stop();
    if (hooks_.close)
        hooks_.close();
}

void InletDirectCommands::Run(std::function<void()> command) {
    if (closed_ || closeRequested_)
        return;
    // A click that arrives while a tick waits on the module runs after the
    // tick: two exchanges must never interleave on the link.
    if (running_) {
        if (!pending_)
            pending_ = std::move(command);
        return;
    }
    {
        Operation operation(*this, true);
        command();
    }
    Finish();
}

void InletDirectCommands::ChannelButton(int row, int index) {
    if (row < 0 || row >= kDirectRows || index < 0 || index >= kDirectRowValues)
        return;
    const DirectRow& r = layout_.rows[static_cast<std::size_t>(row)];
    if (!r.shown)
        return;
    const int value = r.values[static_cast<std::size_t>(index)];
    Run([this, channel = r.channel, value] {
        if (value == 0) {
            InletWrite(gc_, family_, ChannelOp::WriteOnState, channel, side_, 0);
            return;
        }
        InletWrite(gc_, family_, ChannelOp::WriteOnState, channel, side_, 1);
        InletWrite(gc_, family_, ChannelOp::WriteSetpoint, channel, side_, value);
    });
}

void InletDirectCommands::ValveButton(int output, bool on) {
    if (!FactoryBench() || output < 0 || output >= kJigOutputCount)
        return;
    Run([this, output, on] {
        SetJigOutput(session_, ports_, output, on);
        ShowJigOutputs();
    });
}

void InletDirectCommands::ShowJigOutputs() {
    // The pairs show what the relay box confirmed.
    for (int output = 0; output < kJigOutputCount; ++output)
        jig_[static_cast<std::size_t>(output)] = (session_.JigOutputs >> output) & 1;
}

std::optional<bool> InletDirectCommands::ReadExtraValve() {
    float state = 0;
    const int status = layout_.extra == ExtraValve::Sampling
                           ? InletRead(gc_, family_, ChannelOp::ReadOnState, InletChannel::Purge, side_, state)
                           : ReadHeSaverValve(gc_, side_, state);
    if (status != 0)
        return std::nullopt;
    return state != 0;
}

int InletDirectCommands::WriteExtraValve(bool open) {
    const double state = open ? 1 : 0;
    return layout_.extra == ExtraValve::Sampling
               ? InletWrite(gc_, family_, ChannelOp::WriteOnState, InletChannel::Purge, side_, state)
               : WriteHeSaverValve(gc_, side_, state);
}

void InletDirectCommands::ToggleExtraValve() {
    if (layout_.extra == ExtraValve::None)
        return;
    Run([this] {
        const std::optional<bool> open = ReadExtraValve();
        // Without the present state there is no opposite to write.
        if (!open) {
            extraOpen_ = std::nullopt;
            return;
        }
        extraOpen_ = WriteExtraValve(!*open) == 0 ? !*open : ReadExtraValve();
    });
}

std::string InletDirectCommands::ExtraLabel() const {
    if (!extraOpen_)
        return layout_.extraLabel;
    return std::string(layout_.extraLabel) + (*extraOpen_ ? "On" : "Off");
}

std::string InletDirectCommands::ExtraCaption() const { return extraOpen_.value_or(false) ? "Off" : "On"; }

bool InletDirectCommands::AskReset(const std::string& text) {
    Message message{text, session_.TitleText, Buttons::OkCancel};
    message.callsBack = !layout_.plainQuestions;
    return session_.op.Ask(message) == Reply::Ok;
}

void InletDirectCommands::ResetTables() {
    Run([this] {
        if (hooks_.hourglass)
            hooks_.hourglass(false);
        const bool confirmed = AskReset(
            "Are you sure you want to upload the default calibration tables?\r\n"
            "After this, the module needs complete recalibration.");
        if (!confirmed)
            return;
        for (;;) {
            if (hooks_.hourglass)
                hooks_.hourglass(true);
            const int status = UploadInletDefaultTables(gc_, layout_.kind, side_, defaultTables_);
            if (hooks_.hourglass)
                hooks_.hourglass(false);
            if (status == 0)
                break;
            const bool again = AskReset(
                "Sorry an error was encountered while downloading the default calibration tables\r\r"
                "Doyou want to try again?");
            if (!again)
                break;
        }
        // The operation restores the pointer it showed.
        if (hooks_.hourglass)
            hooks_.hourglass(true);
    });
}

}  // namespace benchcal
