/*
 * Shows the detector direct-command and A/D monitor windows, and registers both as module
 * procedures. Each registration pairs a procedure with a predicate. The procedure asks the gc
 * callback for the instrument only when it runs, and does nothing while there is none. The
 * predicate offers it only for kinds that have a direct layout or an A/D monitor kind. Both
 * windows run modally through exec.
 */
#include "ui/detector_windows.h"

#include "core/session.h"
#include "detectors/ad_monitor.h"
#include "detectors/direct_commands.h"
#include "modules/modules_available.h"
#include "ui/direct_window.h"
#include "ui/frmADFreqShow.h"
#include "ui/gui_operator.h"

#include <array>
#include <memory>

namespace benchcal {

void ShowDetectorDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                                LinearTableSource& defaultTables, int kind, QWidget* parent) {
    const DirectLayout* layout = DetectorDirectLayout(kind);
    // A kind without a direct layout shows nothing.
    if (layout == nullptr)
        return;
    DirectWindow window(session, gc, ports, defaultTables, *layout, session.CurrentSide, parent);
    window.exec();
}

void AddDetectorWindows(ModuleProcedures& procedures, Session& session, std::function<Instrument*()> gc,
                        MeterPorts& ports, LinearTableSource& defaultTables) {
    procedures.Add(
        ModuleFamily::Detector, ModuleTask::Manual,
        [&session, gc, &ports, &defaultTables](const ModuleSelection& selection) {
            if (Instrument* instrument = gc())
                ShowDetectorDirectCommands(session, *instrument, ports, defaultTables, selection.kind,
                                           DialogParent());
        },
        [](int kind) { return DetectorDirectLayout(kind) != nullptr; });
    // Two memories, one for each position index 0 and 1, are shared by every later opening of the
    // monitor, so what they hold survives closing the window. The shared_ptr keeps them alive
    // inside the copied lambda.
    auto memories = std::make_shared<std::array<AdMonitorMemory, 2>>();
    procedures.Add(
        ModuleFamily::Detector, ModuleTask::ShowAD,
        [&session, gc, &ports, memories](const ModuleSelection& selection) {
            Instrument* instrument = gc();
            // Only indexes 0 and 1 have a memory, so any other index shows nothing.
            if (instrument == nullptr || selection.index < 0 || selection.index > 1)
                return;
            frmADFreqShow window(session, *instrument, ports, selection.kind, selection.index,
                                 (*memories)[static_cast<std::size_t>(selection.index)], DialogParent());
            window.exec();
        },
        [](int kind) { return AdMonitorKindOf(kind) != nullptr; });
}

}  // namespace benchcal
