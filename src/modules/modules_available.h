#pragma once
// What the modules window does, without the window: the scan of every
// position with its serial-number prompts, which commands each position
// offers, the busy rules, the task selection, "Edit S/N", the offset menus,
// Escape and Done, and the keep-alive of the link. The window (and the
// command-line runner) show its state and forward clicks to it.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/clock.h"
#include "modules/module_positions.h"

namespace benchcal {

struct Session;
class Instrument;
class LinearTableSource;
class MeterPorts;
class ReportSink;
class RunRecorder;

namespace workbook {
class frmExcelGasTables;
}

// The position a command was started for, as the procedures receive it.
struct ModuleSelection {
    ModulePosition position = ModulePosition::FrontDet;
    ModuleFamily family = ModuleFamily::Detector;
    int kind = 0;
    int index = 0;           // side, or module index
    std::string serial;      // for the family's report record
    double startTime = 0;    // seconds of the day
};

// The procedures this build has, by family, task and kind. A command whose
// procedure is missing is offered disabled.
class ModuleProcedures {
public:
    using Run = std::function<void(const ModuleSelection&)>;
    using Handles = std::function<bool(int kind)>;

    // handles empty: every kind of the family.
    void Add(ModuleFamily family, ModuleTask task, Run run, Handles handles = {});
    void SetOvenOffset(std::function<void()> run) { ovenOffset_ = std::move(run); }

    const Run* Find(ModuleFamily family, ModuleTask task, int kind) const;
    const std::function<void()>* OvenOffset() const { return ovenOffset_ ? &ovenOffset_ : nullptr; }

private:
    struct Entry {
        Handles handles;
        Run run;
    };
    std::multimap<std::pair<ModuleFamily, ModuleTask>, Entry> entries_;
    std::function<void()> ovenOffset_;
};

// Registers every procedure of the catalogue: the window starts them with
// the program's instrument (nothing starts while there is none), bench
// ports, gas set-point workbook and report sink; each run is recorded when
// a recorder is given.
void AddCatalogueProcedures(ModuleProcedures& procedures, Session& session, std::function<Instrument*()> gc,
                            MeterPorts& ports, workbook::frmExcelGasTables& book, ReportSink& report,
                            RunRecorder* recorder = nullptr);

// Asks which tasks to perform: the ticks start as given and are changed in
// place; false when the operator cancelled.
class TaskChooser {
public:
    virtual ~TaskChooser() = default;
    virtual bool Choose(const TaskBoxes& boxes, TaskTicks& ticks) = 0;
};

enum class ModuleCommand { Validate, Calibrate, EditSerial, Manual, ShowAD };

struct CommandState {
    bool visible = false;
    bool enabled = false;
    std::string toolTip;  // why a visible command is disabled
};

struct PositionState {
    bool shown = false;    // the frame (auxiliary modules and AOI start hidden)
    bool present = false;  // a module answered
    int kind = 0;
    std::string name = "Unknown";
    std::string serial;
};

// Items of the "Inj/Det" menu: 1 front and 2 back inlet, 3 front and 4 back
// detector temperature offset.
inline constexpr int kOffsetItems = 4;

inline constexpr const char* kNotAvailableTip = "Not available yet: this build has no procedure for it.";
inline constexpr const char* kBusyTip = "A procedure is running: wait for it to end, or stop it with Escape.";

class ModulesAvailable {
public:
    // Stops and restarts the window's status pump while a module's own
    // window runs.
    using PumpControl = std::function<void(bool running)>;

    ModulesAvailable(Session& session, Instrument& gc, const ModuleProcedures& procedures,
                     TaskChooser& tasks, LinearTableSource& defaultTables);

    void SetPumpControl(PumpControl control) { pumpControl_ = std::move(control); }
    // Shows the busy pointer (true) or the normal one (false) around the
    // module exchanges the operator waits for.
    using PointerControl = std::function<void(bool busy)>;
    void SetPointerControl(PointerControl control) { pointerControl_ = std::move(control); }
    // Called whenever the shown state may have changed.
    void SetOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

    // The message shown when the window loads.
    void ShowLoadMessage();
    // Every position in turn, asking for missing serial numbers when the
    // factory meters are used; RetryCount is 2 meanwhile and 7 afterwards.
    void Scan();
    // Kind and serial number of one position, without prompts.
    void Identify(ModulePosition position);

    const PositionState& State(ModulePosition position) const;
    CommandState Command(ModulePosition position, ModuleCommand command) const;
    CommandState OffsetMenu(int item) const;
    CommandState OvenOffsetMenu() const;
    bool Busy() const;
    bool DoneEnabled() const { return !Busy(); }

    void Calibrate(ModulePosition position);
    void Validate(ModulePosition position);
    void Manual(ModulePosition position);
    void ShowAD(ModulePosition position);
    // Asks for the serial number until a valid one is written or the
    // operator cancels.
    void EditSerial(ModulePosition position);
    // Checks and writes one serial number (the "Edit S/N" checks).
    struct SerialResult {
        enum Outcome { Written, Refused, Failed } outcome = Written;
        std::string message;  // the refusal, or why the write failed
    };
    SerialResult ApplySerial(ModulePosition position, const std::string& text);
    void TemperatureOffset(int item);
    void OvenOffset();

    // Escape: asks whether to stop while a procedure runs.
    void Escape();
    // "Done": true when the operator confirms quitting.
    bool ConfirmDone();

private:
    PositionState& Mutable(ModulePosition position);
    void ShowBusyPointer(bool busy);
    void Changed();
    void ScanDetector(ModulePosition position);
    void ScanInlet(ModulePosition position);
    void ScanAuxiliary();
    // Asks for a missing serial number during the scan; false on Cancel.
    bool AskSerial(ModulePosition position, std::string& text);
    bool IdentifyDetector(ModulePosition position);
    bool IdentifyInlet(ModulePosition position);
    int WriteSerial(ModulePosition position, std::string text);
    void SetKind(ModulePosition position, int kind, const std::string& name);
    const ModuleProcedures::Run* ProcedureFor(ModulePosition position, ModuleTask task) const;
    ModuleSelection SelectionFor(ModulePosition position);
    void Select(ModulePosition position);
    bool ChooseTasks(ModulePosition position);

    Session& session_;
    Instrument& gc_;
    const ModuleProcedures& procedures_;
    TaskChooser& tasks_;
    LinearTableSource& defaultTables_;
    PumpControl pumpControl_;
    PointerControl pointerControl_;
    std::function<void()> onChanged_;
    std::array<PositionState, kModulePositions> states_;
};

// The link's keep-alive: every 30 s, when no transaction was made for 20 s
// or more, one harmless read keeps the instrument's session open.
class KeepAlive {
public:
    KeepAlive(Session& session, Instrument& gc);
    void Start();
    void Stop();
    void Tick();

private:
    Session& session_;
    Instrument& gc_;
    std::unique_ptr<Clock::Timer> timer_;
    bool ticking_ = false;
};

}  // namespace benchcal
