/*
 * Runs the modules window. ModulesAvailable probes the instrument at each position, keeps
 * per-position state (shown, present, kind, name, serial), decides which commands are visible and
 * enabled, and launches the procedures that ModuleProcedures stores by family, task and kind. The
 * Session is the shared state: busy flags, selected side and kinds, retry count and status text
 * are written here before a procedure runs. Each state change calls Changed so the window can
 * redraw. KeepAlive separately sends a read whenever the instrument has been idle too long.
 */
#include "modules/modules_available.h"

#include "auxiliary/ExtPressureModule.h"
#include "auxiliary/ExtTempFunctions.h"
#include "auxiliary/GCAOIGlb.h"
#include "core/services.h"
#include "core/session.h"
#include "inlets/GCInjGlb.h"
#include "inlets/default_tables.h"
#include "protocol/module_serial.h"
#include "protocol/channel_command.h"
#include "protocol/encoding.h"
#include "protocol/identification.h"
#include "procedures/run_record.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

// Silent positions cost every retry of a transaction; the scan keeps the
// budget small and the session works with the larger one afterwards.
constexpr int kScanRetryCount = 2;
constexpr int kSessionRetryCount = 7;

constexpr const char* kInitializing = "....initializing";
constexpr const char* kEmptyName = "- Empty -";

constexpr int kDetFid = 1;
constexpr int kDetNpd = 4;

constexpr const char* kLoadText =
    "Please make sure the Inlet Pressure is\n\nat least 600 kPa\n\n\nPlease press OK when ready.";

constexpr const char* kOffsetWarning =
    "\n\nThis Detector does not permit to read reliably its internal temperature.\n"
    "It is not suggested to calibrate the offset for this detector,\n"
    "however if absolutely needed it can be done at ambient temperature.\n\n"
    "This will require to cool down completely the detector and enter\n"
    "when required the measured ambient temperature.\n\n"
    "Press OK to confirm or Cancel to quit Offset Calibration.";

constexpr const char* kKeepAliveRead = "~23~70~02~18~03~50";  // oven control state
// The timer fires every 30 s, but a read goes out only when at least 20 s have passed since the
// last transaction.
constexpr int kKeepAliveIntervalMs = 30000;
constexpr double kKeepAliveIdleSeconds = 20;

// Maps a menu command to the task looked up in ModuleProcedures. EditSerial falls to ShowAD here,
// but Command returns for EditSerial before any lookup.
ModuleTask TaskOf(ModuleCommand command) {
    switch (command) {
    case ModuleCommand::Validate: return ModuleTask::Validate;
    case ModuleCommand::Calibrate: return ModuleTask::Calibrate;
    case ModuleCommand::Manual: return ModuleTask::Manual;
    default: return ModuleTask::ShowAD;
    }
}

// Calibrate is offered to detectors, inlets and aux pressure only, and ShowAD to detectors only.
// Every other command is offered to every family.
bool Offers(ModuleFamily family, ModuleCommand command) {
    switch (command) {
    case ModuleCommand::Calibrate:
        return family == ModuleFamily::Detector || family == ModuleFamily::Inlet ||
               family == ModuleFamily::AuxPressure;
    case ModuleCommand::ShowAD: return family == ModuleFamily::Detector;
    default: return true;
    }
}

ModulePosition InletOfItem(int item) { return item == 2 ? ModulePosition::BackInj : ModulePosition::FrontInj; }
ModulePosition DetectorOfItem(int item) { return item == 4 ? ModulePosition::BackDet : ModulePosition::FrontDet; }
// Offset-menu items: 1 is the front inlet, 2 the back inlet, 3 the front detector and 4 the back
// detector.
ModulePosition PositionOfItem(int item) { return item <= 2 ? InletOfItem(item) : DetectorOfItem(item); }

const char* AuxiliaryName(ModuleFamily family) {
    switch (family) {
    case ModuleFamily::AuxPressure: return "Aux Pressure";
    case ModuleFamily::AuxTemperature: return "Aux Temperature";
    default: return "AOI";
    }
}

}  // namespace

void ModuleProcedures::Add(ModuleFamily family, ModuleTask task, Run run, Handles handles) {
    entries_.emplace(std::make_pair(family, task), Entry{std::move(handles), std::move(run)});
}

// Walks the entries stored under the family and task and returns the run of the first one whose
// handles predicate accepts the kind. An entry without a predicate serves every kind. Returns
// nullptr when no entry fits.
const ModuleProcedures::Run* ModuleProcedures::Find(ModuleFamily family, ModuleTask task, int kind) const {
    const auto [first, last] = entries_.equal_range({family, task});
    for (auto it = first; it != last; ++it)
        if (!it->second.handles || it->second.handles(kind))
            return &it->second.run;
    return nullptr;
}

void AddCatalogueProcedures(ModuleProcedures& procedures, Session& session, std::function<Instrument*()> gc,
                            MeterPorts& ports, workbook::frmExcelGasTables& book, ReportSink& report,
                            RunRecorder* recorder) {
    for (const CatalogueEntry& entry : ProcedureCatalogue()) {
        // Captures session, ports, book, report and the catalogue entry by reference, so they must
        // outlive the registered procedures. gc is called only when the run starts, and a null
        // instrument skips the run silently.
        const auto run = [&session, gc, &ports, &book, &report, &entry, recorder](const ModuleSelection& selection) {
            Instrument* instrument = gc();
            if (instrument == nullptr)
                return;
            RunRecorded(entry,
                        {.session = session, .gc = *instrument, .ports = ports, .book = book, .report = report,
                         .index = selection.index, .kind = selection.kind, .serial = selection.serial,
                         .startTime = selection.startTime},
                        {PositionName(selection.position), recorder});
        };
        procedures.Add(entry.family, entry.task, run, entry.serves);
    }
}

ModulesAvailable::ModulesAvailable(Session& session, Instrument& gc, const ModuleProcedures& procedures,
                                   TaskChooser& tasks, LinearTableSource& defaultTables)
    : session_(session), gc_(gc), procedures_(procedures), tasks_(tasks), defaultTables_(defaultTables) {
    // Only detector and inlet positions start shown. Auxiliary positions become shown once
    // ScanAuxiliary finds them, and stay shown after that.
    for (ModulePosition position : kAllPositions) {
        const ModuleFamily family = FamilyOf(position);
        Mutable(position).shown = family == ModuleFamily::Detector || family == ModuleFamily::Inlet;
    }
}

PositionState& ModulesAvailable::Mutable(ModulePosition position) {
    return states_[static_cast<std::size_t>(position)];
}

const PositionState& ModulesAvailable::State(ModulePosition position) const {
    return states_[static_cast<std::size_t>(position)];
}

void ModulesAvailable::Changed() {
    if (onChanged_)
        onChanged_();
}

void ModulesAvailable::ShowLoadMessage() {
    Message message{kLoadText, "GC modules calibration", Buttons::Ok, Icon::None};
    message.callsBack = true;
    session_.op.Ask(message);
}

void ModulesAvailable::Scan() {
    // Uses a retry budget of 2 so empty positions fail fast, then restores 7 for the procedures.
    // Detectors are probed first, then inlets, then all auxiliary positions in one pass.
    session_.RetryCount = kScanRetryCount;
    session_.StatusText = "Reading module(s) type....";
    Changed();
    ScanDetector(ModulePosition::FrontDet);
    ScanDetector(ModulePosition::BackDet);
    ScanInlet(ModulePosition::FrontInj);
    ScanInlet(ModulePosition::BackInj);
    ScanAuxiliary();
    session_.RetryCount = kSessionRetryCount;
    session_.StatusText = "";
    Changed();
}

// Kind 0 means the position is empty. The kind is mirrored into the session's detector fields for
// detector positions and into the inlet fields otherwise; the callers here pass only detector and
// inlet positions.
void ModulesAvailable::SetKind(ModulePosition position, int kind, const std::string& name) {
    PositionState& state = Mutable(position);
    state.kind = kind;
    state.name = name;
    state.present = kind != 0;
    const bool back = IndexOf(position) == 1;
    if (FamilyOf(position) == ModuleFamily::Detector)
        (back ? session_.BackDetKind : session_.FrontDetKind) = kind;
    else
        (back ? session_.BackInletKind : session_.FrontInletKind) = kind;
    Changed();
}

// Cancel leaves the stored serial unchanged and returns false. An accepted reply is stored as
// typed, untrimmed and unchecked, before the caller writes it to the module.
bool ModulesAvailable::AskSerial(ModulePosition position, std::string& text) {
    const ValueReply reply = session_.op.EnterValue(SerialNumberRequest(position, State(position).serial));
    if (!reply.accepted)
        return false;
    text = reply.text;
    Mutable(position).serial = text;
    Changed();
    return true;
}

// A detector that is found has its serial read from the module, and an empty position clears the
// serial. Returns whether a detector is present.
bool ModulesAvailable::IdentifyDetector(ModulePosition position) {
    const int side = IndexOf(position);
    const int kind = ProbeDetectorKind(gc_, side);
    SetKind(position, kind, DetectorKindName(kind));
    Mutable(position).serial = kind != 0 ? ReadDetectorSerial(gc_, side, kind) : "";
    Changed();
    return kind != 0;
}

// Reads the type twice: first with an empty serial to learn the probed kind, then with the
// module's serial to settle the final kind.
bool ModulesAvailable::IdentifyInlet(ModulePosition position) {
    const int side = IndexOf(position);
    const int probed = ReadInletType(gc_, side, "");
    SetKind(position, probed, InletTypeName(probed));
    if (probed == inlet_kind::kNone) {
        Mutable(position).serial = "";
        return false;
    }
    // The probed kind picks the address the serial number is read at; the
    // serial number then tells SSL, He saver and GSV apart.
    const std::string serial = ReadInletSerialNumber(gc_, side, probed);
    Mutable(position).serial = serial;
    const int kind = ReadInletType(gc_, side, serial);
    SetKind(position, kind, InletTypeName(kind));
    return kind != inlet_kind::kNone;
}

void ModulesAvailable::Identify(ModulePosition position) {
    switch (FamilyOf(position)) {
    case ModuleFamily::Detector: IdentifyDetector(position); break;
    case ModuleFamily::Inlet: IdentifyInlet(position); break;
    // Auxiliary positions are rescanned together, because each probe reports both indexes at once.
    default: ScanAuxiliary(); break;
    }
}

void ModulesAvailable::ScanDetector(ModulePosition position) {
    const int side = IndexOf(position);
    // A failed write asks again from the probe on; Cancel ends the position.
    while (IdentifyDetector(position)) {
        // A module that already has a serial ends the loop. When UseFactoryMeters is off, a
        // missing serial is left empty and the operator is not asked. A write returning 0 ends the
        // loop; any other result probes and asks again.
        if (!State(position).serial.empty() || !session_.UseFactoryMeters)
            return;
        std::string text;
        if (!AskSerial(position, text))
            return;
        if (WriteDetectorSerial(gc_, text, side, State(position).kind) == 0)
            return;
    }
}

void ModulesAvailable::ScanInlet(ModulePosition position) {
    const int side = IndexOf(position);
    while (IdentifyInlet(position)) {
        if (!State(position).serial.empty() || !session_.UseFactoryMeters)
            return;
        std::string text;
        if (!AskSerial(position, text))
            return;
        // A nonzero write result probes the position again and asks for the serial once more.
        if (WriteInletSerialNumber(gc_, text, side, State(position).kind) != 0)
            continue;
        // The new serial number may name another kind than the probe
        // assumed; the default tables must be the module's own.
        const int kind = ReadInletType(gc_, side, text);
        SetKind(position, kind, InletTypeName(kind));
        // Only SSL and PTV kinds get default tables uploaded; any other kind is finished once its
        // serial is written.
        if (kind != inlet_kind::kSsl && kind != inlet_kind::kPtv)
            return;
        // CurrentSide is set before the upload. A failed upload repeats the whole sequence from
        // the probe.
        session_.CurrentSide = side;
        if (UploadInletDefaultTables(gc_, kind, side, defaultTables_) == 0)
            return;
    }
}

// Presence is read per index (0 or 1), and the AOI counts as present only when its probe returns
// exactly 1. Absent positions get kind 0 and "- Empty -" but keep their last serial. Present ones
// get kind 1 and a fresh serial read.
void ModulesAvailable::ScanAuxiliary() {
    const auto pressure = ProbeAuxPressureModules(gc_);
    const auto temperature = ProbeAuxTemperatureModules(gc_);
    const bool aoi = ProbeAoi(gc_) == 1;
    for (ModulePosition position : kAllPositions) {
        const ModuleFamily family = FamilyOf(position);
        const auto index = static_cast<std::size_t>(IndexOf(position));
        bool present = false;
        if (family == ModuleFamily::AuxPressure)
            present = pressure[index];
        else if (family == ModuleFamily::AuxTemperature)
            present = temperature[index];
        else if (family == ModuleFamily::Aoi)
            present = aoi;
        else
            continue;
        PositionState& state = Mutable(position);
        state.shown = state.shown || present;
        state.present = present;
        state.kind = present ? 1 : 0;
        state.name = present ? AuxiliaryName(family) : kEmptyName;
        if (!present)
            continue;
        if (family == ModuleFamily::AuxPressure)
            state.serial = ReadAuxPressureSerialNumber(gc_, static_cast<int>(index));
        else if (family == ModuleFamily::AuxTemperature)
            state.serial = ReadAuxTemperatureSerialNumber(gc_, static_cast<int>(index));
        else
            state.serial = ReadAoiSerialNumber(gc_);
    }
    Changed();
}

const ModuleProcedures::Run* ModulesAvailable::ProcedureFor(ModulePosition position, ModuleTask task) const {
    return procedures_.Find(FamilyOf(position), task, State(position).kind);
}

bool ModulesAvailable::Busy() const { return session_.CalibrationBusy || session_.ValidationBusy; }

// Detector and inlet positions show EditSerial and ShowAD only in FactoryMode. Auxiliary positions
// always show EditSerial, but it is enabled only in FactoryMode. Worked case: in factory mode,
// EditSerial on a shown but absent inlet is visible and disabled.
CommandState ModulesAvailable::Command(ModulePosition position, ModuleCommand command) const {
    const ModuleFamily family = FamilyOf(position);
    const PositionState& state = State(position);
    const bool mainPosition = family == ModuleFamily::Detector || family == ModuleFamily::Inlet;
    CommandState result;
    result.visible = state.shown && Offers(family, command);
    if ((command == ModuleCommand::EditSerial || command == ModuleCommand::ShowAD) && mainPosition)
        result.visible = result.visible && session_.FactoryMode;
    result.enabled = result.visible && state.present;
    if (command == ModuleCommand::EditSerial) {
        if (!mainPosition)
            result.enabled = result.enabled && session_.FactoryMode;
        // Only the inlet serial numbers may be corrected while a procedure runs.
        if (result.enabled && Busy() && family != ModuleFamily::Inlet) {
            result.enabled = false;
            result.toolTip = kBusyTip;
        }
        return result;
    }
    // Every command other than EditSerial needs a procedure for the position's current kind. Busy
    // is checked only afterwards, so the not-available tip wins when both apply.
    if (result.enabled && ProcedureFor(position, TaskOf(command)) == nullptr) {
        result.enabled = false;
        result.toolTip = kNotAvailableTip;
    }
    // One procedure at a time: a click elsewhere would only be ignored.
    if (result.enabled && Busy()) {
        result.enabled = false;
        result.toolTip = kBusyTip;
    }
    return result;
}

CommandState ModulesAvailable::OffsetMenu(int item) const {
    CommandState result;
    // Items outside 1..kOffsetItems get a default CommandState.
    if (item < 1 || item > kOffsetItems)
        return result;
    const ModulePosition position = PositionOfItem(item);
    result.visible = true;
    // Busy is folded into enabled before the lookup, so a busy session shows no tip here.
    result.enabled = State(position).present && !Busy();
    if (result.enabled && ProcedureFor(position, ModuleTask::TemperatureOffset) == nullptr) {
        result.enabled = false;
        result.toolTip = kNotAvailableTip;
    }
    return result;
}

// Enabled only when UseFactoryMeters is off and an oven-offset procedure is registered.
CommandState ModulesAvailable::OvenOffsetMenu() const {
    CommandState result;
    result.visible = true;
    result.enabled = !session_.UseFactoryMeters;
    if (result.enabled && procedures_.OvenOffset() == nullptr) {
        result.enabled = false;
        result.toolTip = kNotAvailableTip;
    }
    return result;
}

void ModulesAvailable::Select(ModulePosition position) {
    const ModuleFamily family = FamilyOf(position);
    const int index = IndexOf(position);
    // The AOI exists once and addresses no position.
    if (family == ModuleFamily::AuxTemperature)
        session_.AuxTSecond = index == 1;
    else if (family != ModuleFamily::Aoi)
        session_.CurrentSide = index;
    if (family == ModuleFamily::Detector)
        session_.SelectedDetKind = State(position).kind;
    if (family == ModuleFamily::Inlet)
        session_.SelectedInletKind = State(position).kind;
}

// Built just before each run, so the serial is trimmed and the start time is the current seconds
// of the day.
ModuleSelection ModulesAvailable::SelectionFor(ModulePosition position) {
    ModuleSelection selection;
    selection.position = position;
    selection.family = FamilyOf(position);
    selection.kind = State(position).kind;
    selection.index = IndexOf(position);
    selection.serial = TrimBlanks(State(position).serial);
    selection.startTime = session_.clock.SecondsOfDay();
    return selection;
}

// Boxes come from the catalogue's calibrate entry when it supplies a builder. Otherwise detectors
// use their profile and every other position uses the aux-pressure boxes. Ticks are written back
// even when the operator does not confirm, with !chosen passed to WriteBackTicks.
bool ModulesAvailable::ChooseTasks(ModulePosition position) {
    const int kind = State(position).kind;
    const CatalogueEntry* entry = FindProcedure(FamilyOf(position), ModuleTask::Calibrate, kind);
    TaskBoxes boxes;
    if (entry != nullptr && entry->boxes != nullptr)
        boxes = entry->boxes(kind, session_.UseFactoryMeters);
    else if (FamilyOf(position) == ModuleFamily::Detector)
        boxes = TaskBoxesForDetector(kind, session_.UseFactoryMeters);
    else
        boxes = TaskBoxesForAuxPressure();
    TaskTicks ticks = InitialTicks(session_, boxes);
    const bool chosen = tasks_.Choose(boxes, ticks);
    WriteBackTicks(session_, boxes, ticks, !chosen);
    return chosen;
}

// The Offers check keeps aux temperature and AOI out even when a calibrate procedure is registered
// for them. The busy flag is raised before the task choice, so Command disables the other buttons
// meanwhile. A declined choice restores the previous status text.
void ModulesAvailable::Calibrate(ModulePosition position) {
    const ModuleProcedures::Run* run = ProcedureFor(position, ModuleTask::Calibrate);
    if (Busy() || run == nullptr || !Offers(FamilyOf(position), ModuleCommand::Calibrate))
        return;
    session_.CalibrationBusy = true;
    session_.EscPressed = false;
    Select(position);
    const std::string before = session_.StatusText;
    session_.StatusText = kInitializing;
    Changed();
    if (ChooseTasks(position))
        (*run)(SelectionFor(position));
    else
        session_.StatusText = before;
    session_.CalibrationBusy = false;
    Changed();
}

// Unlike Calibrate, there is no task choice. An AOI run keeps whatever status text was shown
// before.
void ModulesAvailable::Validate(ModulePosition position) {
    const ModuleProcedures::Run* run = ProcedureFor(position, ModuleTask::Validate);
    if (Busy() || run == nullptr)
        return;
    session_.ValidationBusy = true;
    session_.EscPressed = false;
    Select(position);
    if (FamilyOf(position) != ModuleFamily::Aoi)
        session_.StatusText = kInitializing;
    Changed();
    (*run)(SelectionFor(position));
    session_.ValidationBusy = false;
    Changed();
}

// Manual raises no busy flag. For families other than detectors, the status pump is paused around
// the run and the busy pointer is shown. The pointer is cleared afterwards for every family.
void ModulesAvailable::Manual(ModulePosition position) {
    const ModuleProcedures::Run* run = ProcedureFor(position, ModuleTask::Manual);
    if (Busy() || run == nullptr)
        return;
    // A module's direct-command window talks to the module itself; the
    // status pump would only fight it for the status line.
    const bool pausePump = FamilyOf(position) != ModuleFamily::Detector;
    if (pausePump) {
        ShowBusyPointer(true);
        if (pumpControl_)
            pumpControl_(false);
    }
    Select(position);
    if (pausePump)
        session_.StatusText = "";
    (*run)(SelectionFor(position));
    if (pausePump && pumpControl_)
        pumpControl_(true);
    ShowBusyPointer(false);
    Changed();
}

// ShowAD raises no busy flag, and only detector positions reach their run.
void ModulesAvailable::ShowAD(ModulePosition position) {
    const ModuleProcedures::Run* run = ProcedureFor(position, ModuleTask::ShowAD);
    if (Busy() || run == nullptr || FamilyOf(position) != ModuleFamily::Detector)
        return;
    Select(position);
    (*run)(SelectionFor(position));
    Changed();
}

// Returns the module's write result, where 0 is read as confirmed by ApplySerial. -1 comes back
// only for a family outside the switch.
int ModulesAvailable::WriteSerial(ModulePosition position, std::string text) {
    const int index = IndexOf(position);
    const int kind = State(position).kind;
    switch (FamilyOf(position)) {
    case ModuleFamily::Detector: return WriteDetectorSerial(gc_, text, index, kind);
    case ModuleFamily::Inlet: return WriteInletSerialNumber(gc_, text, index, kind);
    case ModuleFamily::AuxPressure: return WriteAuxPressureSerialNumber(gc_, text, index);
    case ModuleFamily::AuxTemperature: return WriteAuxTemperatureSerialNumber(gc_, text, index);
    case ModuleFamily::Aoi: return WriteAoiSerialNumber(gc_, text);
    }
    return -1;
}

// Trims the text and checks it against the family pattern. The serial is stored locally before the
// write, and for inlets the kind is re-read because the serial decides between SSL, He saver and
// GSV. A failed write still leaves the new serial and kind in the state.
ModulesAvailable::SerialResult ModulesAvailable::ApplySerial(ModulePosition position, const std::string& text) {
    const std::string trimmed = TrimBlanks(text);
    if (auto refusal = CheckSerialNumber(FamilyOf(position), trimmed))
        return {SerialResult::Refused, *refusal};
    Mutable(position).serial = trimmed;
    Changed();
    ShowBusyPointer(true);
    if (FamilyOf(position) == ModuleFamily::Inlet) {
        const int kind = ReadInletType(gc_, IndexOf(position), trimmed);
        SetKind(position, kind, InletTypeName(kind));
    }
    const bool written = WriteSerial(position, trimmed) == 0;
    ShowBusyPointer(false);
    if (!written)
        return {SerialResult::Failed, "The module did not confirm the serial number."};
    return {};
}

void ModulesAvailable::ShowBusyPointer(bool busy) {
    if (pointerControl_)
        pointerControl_(busy);
}

void ModulesAvailable::EditSerial(ModulePosition position) {
    // The inlet serial numbers may be corrected while a procedure runs.
    if (Busy() && FamilyOf(position) != ModuleFamily::Inlet)
        return;
    // Loops until the write is confirmed or the operator cancels. A refusal shows its message,
    // then asks again; a failed write asks again without a message.
    for (;;) {
        const ValueReply reply =
            session_.op.EnterValue(SerialNumberRequest(position, TrimBlanks(State(position).serial)));
        if (!reply.accepted)
            return;
        const SerialResult result = ApplySerial(position, reply.text);
        if (result.outcome == SerialResult::Written)
            return;
        if (result.outcome == SerialResult::Refused)
            session_.op.Ask({result.message, session_.ModeTitle, Buttons::Ok, Icon::Critical});
    }
}

// Items 2 and 4 are back positions, so CurrentSide becomes 1, while items 1 and 3 give 0. Both
// selected kinds are cleared first, then only the chosen family's kind is set. Detector kinds
// other than kDetFid and kDetNpd need the operator's OK on the warning. Cancel skips the run but
// still clears the busy flag.
void ModulesAvailable::TemperatureOffset(int item) {
    if (Busy() || item < 1 || item > kOffsetItems)
        return;
    session_.CalibrationBusy = true;
    session_.EscPressed = false;
    session_.CurrentSide = item == 2 || item == 4 ? 1 : 0;
    session_.SelectedDetKind = 0;
    session_.SelectedInletKind = 0;
    Changed();
    const ModulePosition position = PositionOfItem(item);
    const int kind = State(position).kind;
    const ModuleProcedures::Run* run = ProcedureFor(position, ModuleTask::TemperatureOffset);
    bool start = run != nullptr;
    if (FamilyOf(position) == ModuleFamily::Inlet) {
        session_.SelectedInletKind = kind;
    } else {
        session_.SelectedDetKind = kind;
        if (start && kind != kDetFid && kind != kDetNpd) {
            const std::string text = "You ask the Temperature Offset Calibration for:\n\n" + PositionName(position) +
                                     " : " + DetectorKindName(kind) + kOffsetWarning;
            start = session_.op.Ask({text, session_.ModeTitle, Buttons::OkCancel, Icon::Information}) == Reply::Ok;
        }
    }
    if (start)
        (*run)(SelectionFor(position));
    session_.CalibrationBusy = false;
    Changed();
}

// Runs with no module selection; the oven-offset procedure takes no arguments.
void ModulesAvailable::OvenOffset() {
    const auto* run = procedures_.OvenOffset();
    if (Busy() || run == nullptr)
        return;
    session_.CalibrationBusy = true;
    session_.EscPressed = false;
    Changed();
    (*run)();
    session_.CalibrationBusy = false;
    Changed();
}

void ModulesAvailable::Escape() { ConfirmEscape(session_); }

// While a procedure runs, quitting is refused without asking.
bool ModulesAvailable::ConfirmDone() {
    if (Busy())
        return false;
    return session_.op.Ask({"Do you really want to quit?", session_.ModeTitle, Buttons::OkCancel,
                            Icon::Question}) == Reply::Ok;
}

KeepAlive::KeepAlive(Session& session, Instrument& gc) : session_(session), gc_(gc) {}

void KeepAlive::Start() {
    timer_ = session_.clock.StartTimer(kKeepAliveIntervalMs, [this] { Tick(); });
}

void KeepAlive::Stop() { timer_.reset(); }

// Worked case: with the last transaction at 1000 s, a tick at 1015 s sends nothing (15 < 20), and
// a tick at 1030 s sends the read.
void KeepAlive::Tick() {
    // The transaction lets events run; a tick called meanwhile adds nothing.
    if (ticking_)
        return;
    // A negative difference (the day turned) counts as a recent transaction.
    if (session_.clock.SecondsOfDay() - session_.LastTxTime < kKeepAliveIdleSeconds)
        return;
    ticking_ = true;
    // The value read into state is not used afterwards; only the transaction matters.
    float state = 0;
    Query(gc_, kKeepAliveRead, reply_format::kDigits, {}, state);
    ticking_ = false;
}

}  // namespace benchcal
